// HTTPS with WinHTTP. The proxy is the user's (WinHttpGetIEProxyConfigForCurrentUser:
// a named proxy with its bypass list, or automatic detection / a PAC file,
// answered by WinHttpGetProxyForUrl); only https is spoken, a redirect to
// http is not followed, and every response is bounded in size and time.
#include <windows.h>
#include <winhttp.h>

#include <chrono>
#include <memory>
#include <vector>

#include "net/SystemHttpFetcher.h"
#include "system/win32/WideText.h"

namespace {

struct InternetHandle {
    HINTERNET handle = nullptr;
    explicit InternetHandle(HINTERNET h) : handle(h) {}
    ~InternetHandle()
    {
        if (handle != nullptr) WinHttpCloseHandle(handle);
    }
    InternetHandle(const InternetHandle&) = delete;
    InternetHandle& operator=(const InternetHandle&) = delete;
};

std::string Header(HINTERNET request, DWORD which)
{
    wchar_t value[1024] = {};
    DWORD size = sizeof value - sizeof(wchar_t);
    if (!WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, value, &size, WINHTTP_NO_HEADER_INDEX))
        return {};
    return Utf8FromWide(value);
}

FetchResult Outcome(FetchStatus status, std::string message)
{
    FetchResult result;
    result.status = status;
    result.message = std::move(message);
    return result;
}

FetchResult FromError(DWORD error)
{
    switch (error) {
    case ERROR_WINHTTP_TIMEOUT:
    case WSAETIMEDOUT:  // what wine's WinHTTP reports for a response that does not come
        return Outcome(FetchStatus::TimedOut, "timed out");
    case ERROR_WINHTTP_REDIRECT_FAILED: return Outcome(FetchStatus::Refused, "a redirect away from https");
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
        return Outcome(FetchStatus::Failed, "no secure connection (the server's certificate is not trusted for its name)");
    default: break;
    }
    return Outcome(FetchStatus::Failed, "WinHTTP error " + std::to_string(error));
}

class WinHttpFetcher : public HttpFetcher {
public:
    WinHttpFetcher(const std::string& userAgent, const FetchLimits& limits) : m_limits(limits)
    {
        // A manual proxy alone is the session's; automatic detection or a
        // PAC file is asked per URL (ApplyProxy), the manual one after it.
        WINHTTP_CURRENT_USER_IE_PROXY_CONFIG user{};
        const bool haveUser = WinHttpGetIEProxyConfigForCurrentUser(&user) != FALSE;
        m_automatic = haveUser && (user.fAutoDetect || user.lpszAutoConfigUrl != nullptr);
        const std::wstring agent = WideFromUtf8(userAgent);
        if (haveUser && !m_automatic && user.lpszProxy != nullptr)
            m_session = WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_NAMED_PROXY, user.lpszProxy,
                                    user.lpszProxyBypass != nullptr ? user.lpszProxyBypass : WINHTTP_NO_PROXY_BYPASS, 0);
        else
            m_session = WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                    WINHTTP_NO_PROXY_BYPASS, 0);
        for (LPWSTR text : {user.lpszAutoConfigUrl, user.lpszProxy, user.lpszProxyBypass})
            if (text != nullptr) GlobalFree(text);
        if (m_session == nullptr) return;
        const int connectMs = static_cast<int>(limits.connectSeconds * 1000);
        const int stallMs = static_cast<int>(limits.stallSeconds * 1000);
        WinHttpSetTimeouts(m_session, connectMs, connectMs, stallMs, stallMs);
        // TLS 1.2 and 1.3 (WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3, missing from
        // mingw's header); a system without 1.3 refuses the option and keeps its defaults.
        DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | 0x2000;
        WinHttpSetOption(m_session, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols);
    }
    ~WinHttpFetcher() override
    {
        if (m_session != nullptr) WinHttpCloseHandle(m_session);
    }

    FetchResult Get(const FetchRequest& request) override
    {
        if (m_session == nullptr) return Outcome(FetchStatus::Failed, "WinHTTP could not start");
        if (request.url.rfind("https://", 0) != 0) return Outcome(FetchStatus::Refused, "not an https URL");
        std::wstring url = WideFromUtf8(request.url);
        URL_COMPONENTS parts{};
        parts.dwStructSize = sizeof parts;
        parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = static_cast<DWORD>(-1);
        if (!WinHttpCrackUrl(url.c_str(), 0, 0, &parts) || parts.nScheme != INTERNET_SCHEME_HTTPS)
            return Outcome(FetchStatus::Refused, "not an https URL");
        const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
        const std::wstring path = std::wstring(parts.lpszUrlPath, parts.dwUrlPathLength) +
                                  std::wstring(parts.lpszExtraInfo, parts.dwExtraInfoLength);
        InternetHandle connection(WinHttpConnect(m_session, host.c_str(), parts.nPort, 0));
        if (connection.handle == nullptr) return FromError(GetLastError());
        InternetHandle handle(WinHttpOpenRequest(connection.handle, L"GET", path.empty() ? L"/" : path.c_str(), nullptr,
                                                 WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE));
        if (handle.handle == nullptr) return FromError(GetLastError());
        Prepare(handle.handle, url, request);
        return Exchange(handle.handle, request);
    }

private:
    // The user's proxy for this URL, and never a step down from https.
    void Prepare(HINTERNET request, const std::wstring& url, const FetchRequest& fetch)
    {
        DWORD redirect = WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP;
        WinHttpSetOption(request, WINHTTP_OPTION_REDIRECT_POLICY, &redirect, sizeof redirect);
        // The wait for the response's headers has a timeout of its own (the
        // session's receive timeout covers the body's reads only).
        DWORD stallMs = static_cast<DWORD>(m_limits.stallSeconds * 1000);
        WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &stallMs, sizeof stallMs);
        ApplyProxy(request, url);
        std::wstring headers;
        if (!fetch.ifNoneMatch.empty()) headers += L"If-None-Match: " + WideFromUtf8(fetch.ifNoneMatch) + L"\r\n";
        if (!fetch.ifModifiedSince.empty())
            headers += L"If-Modified-Since: " + WideFromUtf8(fetch.ifModifiedSince) + L"\r\n";
        if (!headers.empty())
            WinHttpAddRequestHeaders(request, headers.c_str(), static_cast<DWORD>(-1), WINHTTP_ADDREQ_FLAG_ADD);
    }

    void ApplyProxy(HINTERNET request, const std::wstring& url)
    {
        if (!m_automatic) return;  // none, or the session's manual one
        WINHTTP_CURRENT_USER_IE_PROXY_CONFIG user{};
        if (!WinHttpGetIEProxyConfigForCurrentUser(&user)) return;
        WINHTTP_PROXY_INFO info{};
        bool found = false;
        if (user.fAutoDetect || user.lpszAutoConfigUrl != nullptr) {
            WINHTTP_AUTOPROXY_OPTIONS automatic{};
            automatic.dwFlags = user.lpszAutoConfigUrl != nullptr ? WINHTTP_AUTOPROXY_CONFIG_URL : WINHTTP_AUTOPROXY_AUTO_DETECT;
            automatic.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
            automatic.lpszAutoConfigUrl = user.lpszAutoConfigUrl;
            automatic.fAutoLogonIfChallenged = TRUE;
            found = WinHttpGetProxyForUrl(m_session, url.c_str(), &automatic, &info) != FALSE;
        }
        if (!found && user.lpszProxy != nullptr) {
            info.dwAccessType = WINHTTP_ACCESS_TYPE_NAMED_PROXY;
            info.lpszProxy = user.lpszProxy;
            info.lpszProxyBypass = user.lpszProxyBypass;
            WinHttpSetOption(request, WINHTTP_OPTION_PROXY, &info, sizeof info);
        } else if (found) {
            WinHttpSetOption(request, WINHTTP_OPTION_PROXY, &info, sizeof info);
            if (info.lpszProxy != nullptr) GlobalFree(info.lpszProxy);
            if (info.lpszProxyBypass != nullptr) GlobalFree(info.lpszProxyBypass);
        }
        if (user.lpszAutoConfigUrl != nullptr) GlobalFree(user.lpszAutoConfigUrl);
        if (user.lpszProxy != nullptr) GlobalFree(user.lpszProxy);
        if (user.lpszProxyBypass != nullptr) GlobalFree(user.lpszProxyBypass);
    }

    FetchResult Exchange(HINTERNET request, const FetchRequest& fetch)
    {
        const auto start = std::chrono::steady_clock::now();
        if (!WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
            !WinHttpReceiveResponse(request, nullptr))
            return FromError(GetLastError());
        FetchResult result;
        DWORD status = 0, size = sizeof status;
        WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
                            &status, &size, WINHTTP_NO_HEADER_INDEX);
        result.httpStatus = static_cast<long>(status);
        result.etag = Header(request, WINHTTP_QUERY_ETAG);
        result.lastModified = Header(request, WINHTTP_QUERY_LAST_MODIFIED);
        if (status == 304) return result.status = FetchStatus::NotModified, result;
        if (status != 200) return result.status = FetchStatus::HttpError, result;
        const std::string announced = Header(request, WINHTTP_QUERY_CONTENT_LENGTH);
        if (!announced.empty() && std::strtoull(announced.c_str(), nullptr, 10) > fetch.maxBytes)
            return Outcome(FetchStatus::TooLarge, "announced larger than allowed");
        for (;;) {
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(m_limits.totalSeconds))
                return Outcome(FetchStatus::TimedOut, "timed out");
            DWORD available = 0;
            if (!WinHttpQueryDataAvailable(request, &available)) return FromError(GetLastError());
            if (available == 0) break;
            if (result.body.size() + available > fetch.maxBytes)
                return Outcome(FetchStatus::TooLarge, "larger than allowed");
            std::vector<char> chunk(available);
            DWORD read = 0;
            if (!WinHttpReadData(request, chunk.data(), available, &read)) return FromError(GetLastError());
            result.body.append(chunk.data(), read);
        }
        if (!announced.empty() && std::strtoull(announced.c_str(), nullptr, 10) != result.body.size())
            return Outcome(FetchStatus::CutOff, "the connection ended early");
        result.status = FetchStatus::Ok;
        return result;
    }

    FetchLimits m_limits;
    HINTERNET m_session = nullptr;
    bool m_automatic = false;  // the user's settings ask for automatic detection or a PAC file
};

}  // namespace

std::unique_ptr<HttpFetcher> MakeSystemHttpFetcher(const std::string& userAgent, const FetchLimits& limits,
                                                   const std::string&)
{
    // WinHTTP trusts the system's certificate store alone: a test CA goes
    // into the store (of the test's wine prefix), not through here.
    return std::make_unique<WinHttpFetcher>(userAgent, limits);
}
