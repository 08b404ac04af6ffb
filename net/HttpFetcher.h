#pragma once
#include <atomic>
#include <cstdint>
#include <string>

// One HTTPS GET of a static file: the seam under the online catalogue.
// net/<platform>/SystemHttpFetcher.cpp is the system's (libcurl on Linux,
// WinHTTP on Windows); tests put a scripted one in its place.

struct FetchRequest {
    std::string url;            // https only
    std::uint64_t maxBytes = 0; // a longer body is refused (announced or received)
    std::string ifNoneMatch;    // the cached copy's ETag, or empty
    std::string ifModifiedSince;  // the cached copy's Last-Modified, or empty
    // When set and it turns true, the fetch ends soon (within about a
    // second) as Failed: the window that wanted it is closing.
    const std::atomic<bool>* cancelled = nullptr;
};

enum class FetchStatus {
    Ok,           // 200: the body is whole
    NotModified,  // 304: the cached copy is current
    HttpError,    // another status (404, 500, ...)
    TooLarge,     // more than maxBytes, announced or received
    CutOff,       // the connection ended before the body it announced was whole
    TimedOut,     // no connection, or the server stalled
    Refused,      // not https, or a redirect away from https
    Failed,       // anything else: name resolution, TLS, connection refused
};

struct FetchResult {
    FetchStatus status = FetchStatus::Failed;
    long httpStatus = 0;
    std::string body;
    std::string etag;
    std::string lastModified;
    std::string message;  // what went wrong, for the user
};

// How long a fetch may take. A server that sends nothing for `stallSeconds`
// is given up; so is any fetch after `totalSeconds`.
struct FetchLimits {
    long connectSeconds = 15;
    long stallSeconds = 20;
    long totalSeconds = 300;
};

class HttpFetcher {
public:
    virtual ~HttpFetcher() = default;
    // Fetches `request.url`, following redirects only to https URLs. The
    // request carries the User-Agent given when the fetcher was made and
    // the two cache headers, nothing else of the user's or the device's.
    virtual FetchResult Get(const FetchRequest& request) = 0;
};

// "corvane-keyboard-update/1.0.0": the tool's version, the one thing of
// this machine a request says.
std::string UserAgentText(const std::string& toolVersion);

// One line for the user: "timed out", "HTTP status 404", ...
std::string FetchStatusText(const FetchResult& result);
