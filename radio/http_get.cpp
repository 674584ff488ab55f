#include "platform/net/http_connection.h"
#include "platform/system/system.h"
#include "radio/radio.h"
#include "radio/radio_test.h"

#include <cstring>

namespace {

RadioRequestLimits s_Limits;

constexpr int kReadBlock = 4096;

}  // namespace

void RadioTestSetRequestLimits(const RadioRequestLimits& limits) { s_Limits = limits; }

std::wstring HttpGet(const std::wstring& url, const wchar_t* extraHeaders) {
    HttpOptions options;
    options.agent = "Corvanta/1.0";
    options.timeoutMs = s_Limits.waitMs;
    options.deadlineMs = s_Limits.deadlineMs;
    options.icyMetadata = false;
    options.anyStatus = true;  // a 404 page is a body like any other
    if (extraHeaders) options.extraHeaders = WideToUtf8(extraHeaders);
    // WideToUtf8 stops at a zero character: a URL that holds one is not the
    // URL it seems to be.
    if (url.find(L'\0') != std::wstring::npos) return std::wstring();
    NetError error = NetError::None;
    std::unique_ptr<HttpConnection> http = HttpConnection::Open(WideToUtf8(url), options, &error);
    if (!http) return std::wstring();

    // Reading also ends at the deadline, for a server that never pauses,
    // and at the cap, for one that never ends.
    const ULONGLONG deadline = GetTickCount64() + s_Limits.deadlineMs;
    std::string body;
    uint8_t block[kReadBlock];
    while (body.size() < s_Limits.maxBodyBytes && GetTickCount64() < deadline) {
        int want = static_cast<int>(std::min<size_t>(sizeof(block), s_Limits.maxBodyBytes - body.size()));
        int n = http->Read(block, want);
        if (n <= 0) break;
        const void* zero = std::memchr(block, 0, static_cast<size_t>(n));
        if (zero) {
            body.append(reinterpret_cast<const char*>(block), static_cast<const uint8_t*>(zero) - block);
            break;  // the text ends at its first zero byte
        }
        body.append(reinterpret_cast<const char*>(block), static_cast<size_t>(n));
    }
    return Utf8ToWide(body);
}
