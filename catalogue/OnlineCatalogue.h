#pragma once
#include <optional>
#include <string>
#include <vector>

#include "catalogue/Catalogue.h"
#include "net/HttpFetcher.h"
#include "trust/MinisignFormat.h"

// The catalogue as the tool has it after looking online: the fetched one
// when it may be believed, else the cached one when that still checks,
// else none. The cache (in `cacheFolder`) keeps the last catalogue
// believed, its signature and its ETag / Last-Modified.
struct CatalogueState {
    std::optional<Catalogue> catalogue;
    std::string baseUrl;     // the URL the catalogue's relative URLs are taken against
    bool fromCache = false;  // what the server said could not be used, or it said "not modified"
    std::string problem;     // why the fetched one was not taken (a refusal or a failed fetch); empty when it was
};

inline constexpr std::uint64_t MaxSignatureBytes = 4096;

// Fetches `url` (with its signature, `url` + ".minisig") through `fetcher`,
// checks it with `trusted` against the cached one, caches what it takes.
CatalogueState RefreshCatalogue(HttpFetcher& fetcher, const std::vector<MinisignPublicKey>& trusted,
                                const std::string& url, const std::string& cacheFolder);

// A release's file, fetched and checked: its size and SHA-256 as the
// catalogue says, a header for the release's product and version, and a
// valid signature by a trusted key. Only then is it kept, with its
// signature, in the cache folder; a file that fails is not kept.
struct DownloadResult {
    bool ok = false;
    std::string firmwarePath;   // the verified .dat in the cache
    std::string signaturePath;  // its .minisig beside it
    std::string problem;        // why not, for the user
    bool refused = false;       // a file came but was not the release's (cut off, larger, hash, header, signature)
};

DownloadResult DownloadRelease(HttpFetcher& fetcher, const std::vector<MinisignPublicKey>& trusted,
                               const std::string& baseUrl, const Release& release, const std::string& cacheFolder);
