#include "platform/net/http_connection.h"
#include "platform/system/system.h"
#include "radio/radio.h"
#include "radio/radio_test.h"

namespace {

RadioRequestLimits s_Limits;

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
    return Utf8ToWide(HttpGetBody(WideToUtf8(url), options, s_Limits.maxBodyBytes, &error));
}
