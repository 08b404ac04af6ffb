// HTTPS with libcurl. The proxy comes from https_proxy / no_proxy, as
// libcurl reads them by default; nothing but https is spoken, also after
// a redirect, and every response is bounded in size and in time.
#include <curl/curl.h>
#include <mutex>

#include "net/SystemHttpFetcher.h"

namespace {

struct Transfer {
    const FetchRequest* request = nullptr;
    FetchResult* result = nullptr;
    bool overflow = false;
};

// libcurl calls it at least once a second, also while nothing arrives.
int CheckCancelled(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto& transfer = *static_cast<Transfer*>(context);
    return transfer.request->cancelled != nullptr && transfer.request->cancelled->load() ? 1 : 0;
}

std::size_t TakeBody(char* data, std::size_t size, std::size_t count, void* context)
{
    auto& transfer = *static_cast<Transfer*>(context);
    const std::size_t bytes = size * count;
    if (transfer.result->body.size() + bytes > transfer.request->maxBytes) {
        transfer.overflow = true;
        return 0;  // ends the transfer with CURLE_WRITE_ERROR
    }
    transfer.result->body.append(data, bytes);
    return bytes;
}

// "Name: value\r\n" -> value, when the line is that header (any case).
bool HeaderValue(std::string_view line, std::string_view name, std::string& value)
{
    if (line.size() <= name.size() || line[name.size()] != ':') return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(line[i])) != std::tolower(static_cast<unsigned char>(name[i])))
            return false;
    std::string_view rest = line.substr(name.size() + 1);
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    while (!rest.empty() && (rest.back() == '\r' || rest.back() == '\n' || rest.back() == ' ')) rest.remove_suffix(1);
    value = std::string(rest);
    return true;
}

std::size_t TakeHeader(char* data, std::size_t size, std::size_t count, void* context)
{
    auto& result = *static_cast<Transfer*>(context)->result;
    const std::string_view line(data, size * count);
    if (line.substr(0, 5) == "HTTP/") {  // a new response (after a redirect): its own headers only
        result.etag.clear();
        result.lastModified.clear();
    }
    if (!HeaderValue(line, "ETag", result.etag)) HeaderValue(line, "Last-Modified", result.lastModified);
    return size * count;
}

class CurlFetcher : public HttpFetcher {
public:
    CurlFetcher(std::string userAgent, const FetchLimits& limits, std::string extraCaFile)
        : m_userAgent(std::move(userAgent)), m_limits(limits), m_extraCaFile(std::move(extraCaFile))
    {
        static std::once_flag once;
        std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    }

    FetchResult Get(const FetchRequest& request) override
    {
        FetchResult result;
        if (request.url.rfind("https://", 0) != 0) {
            result.status = FetchStatus::Refused;
            result.message = "not an https URL";
            return result;
        }
        CURL* curl = curl_easy_init();
        if (curl == nullptr) {
            result.message = "libcurl could not start a transfer";
            return result;
        }
        curl_slist* headers = nullptr;
        if (!request.ifNoneMatch.empty()) headers = curl_slist_append(headers, ("If-None-Match: " + request.ifNoneMatch).c_str());
        if (!request.ifModifiedSince.empty())
            headers = curl_slist_append(headers, ("If-Modified-Since: " + request.ifModifiedSince).c_str());
        Transfer transfer{&request, &result, false};
        Configure(curl, request, headers, transfer);
        char errorText[CURL_ERROR_SIZE] = {};
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
        const CURLcode code = curl_easy_perform(curl);
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        result.httpStatus = status;
        Judge(code, errorText, transfer);
        curl_slist_free_all(headers);
        curl_easy_cleanup(curl);
        return result;
    }

private:
    void Configure(CURL* curl, const FetchRequest& request, curl_slist* headers, Transfer& transfer) const
    {
        curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_USERAGENT, m_userAgent.c_str());
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, m_limits.connectSeconds);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, m_limits.totalSeconds);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, m_limits.stallSeconds);
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBytes));
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, TakeBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, TakeHeader);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
        if (!m_extraCaFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, m_extraCaFile.c_str());
        if (request.cancelled != nullptr) {
            curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
            curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, CheckCancelled);
            curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
        }
    }

    static void Judge(CURLcode code, const char* errorText, const Transfer& transfer)
    {
        FetchResult& result = *transfer.result;
        result.message = errorText[0] != '\0' ? errorText : curl_easy_strerror(code);
        if (code == CURLE_OK) {
            result.status = result.httpStatus == 200   ? FetchStatus::Ok
                            : result.httpStatus == 304 ? FetchStatus::NotModified
                                                       : FetchStatus::HttpError;
            result.message.clear();
        } else if (code == CURLE_FILESIZE_EXCEEDED || (code == CURLE_WRITE_ERROR && transfer.overflow)) {
            result.status = FetchStatus::TooLarge;
        } else if (code == CURLE_PARTIAL_FILE) {
            result.status = FetchStatus::CutOff;
        } else if (code == CURLE_OPERATION_TIMEDOUT) {
            result.status = FetchStatus::TimedOut;
        } else if (code == CURLE_UNSUPPORTED_PROTOCOL) {
            result.status = FetchStatus::Refused;
            result.message = "a redirect away from https (" + result.message + ")";
        } else {
            result.status = FetchStatus::Failed;
        }
        if (result.status != FetchStatus::Ok) result.body.clear();
    }

    std::string m_userAgent;
    FetchLimits m_limits;
    std::string m_extraCaFile;
};

}  // namespace

std::unique_ptr<HttpFetcher> MakeSystemHttpFetcher(const std::string& userAgent, const FetchLimits& limits,
                                                   const std::string& extraCaFile)
{
    return std::make_unique<CurlFetcher>(userAgent, limits, extraCaFile);
}
