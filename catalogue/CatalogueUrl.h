#pragma once
#include <string>
#include <string_view>

// The URL forms a catalogue may hold and the tool may fetch.

// An absolute URL the tool fetches: "https://" then a host, an optional
// port and a path, in printable ASCII without blanks, quotes, backslashes
// or a fragment; no user name or password in it.
bool IsHttpsUrl(std::string_view url);

// A relative reference a catalogue may give for a file beside it: a path of
// letters, digits and "-._~%/+", that does not start with "/" and holds no
// "." or ".." segment.
bool IsRelativeFileUrl(std::string_view url);

// `reference` (an https URL, or a relative one as above) taken against the
// catalogue's own https URL `base`: the base up to its last "/", then the
// reference. Empty when either is not of its form.
std::string ResolveUrl(std::string_view base, std::string_view reference);
