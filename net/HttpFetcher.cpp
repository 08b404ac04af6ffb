/*
 * Words for both ends of a fetch: the name sent with the request and the line shown for its
 * result. Only HttpError, Refused and Failed draw on other fields of the result.
 */
#include "net/HttpFetcher.h"

std::string UserAgentText(const std::string& toolVersion)
{
    return "corvane-keyboard-update/" + toolVersion;
}

std::string FetchStatusText(const FetchResult& result)
{
    switch (result.status) {
    case FetchStatus::Ok: return "fetched";
    case FetchStatus::NotModified: return "not modified";
    case FetchStatus::HttpError: return "the server answered HTTP status " + std::to_string(result.httpStatus);
    case FetchStatus::TooLarge: return "the server sent more than was announced";
    case FetchStatus::CutOff: return "the connection ended before the whole file had come";
    case FetchStatus::TimedOut: return "the server did not answer in time";
    case FetchStatus::Refused: return "refused: " + result.message;
    // Goes on to the return below, which prefers the fetcher's own message.
    case FetchStatus::Failed: break;
    }
    return result.message.empty() ? "the download failed" : result.message;
}
