// The plain text side of the radio subsystem: scanners over the directories'
// answers, the answer readers and the URL rules. Free of windows.h.
#include "radio/radio.h"

#include <cwctype>

namespace {

wchar_t Lower(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

bool StartsWithNoCase(const std::wstring& text, const wchar_t* prefix) {
    size_t i = 0;
    for (; prefix[i]; ++i)
        if (i >= text.size() || Lower(text[i]) != prefix[i]) return false;
    return true;
}

bool EndsWith(const std::wstring& text, const std::wstring& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

bool IsPlaylistUrl(const std::wstring& url) {
    std::wstring lower;
    for (wchar_t c : url) {
        if (c == L'?') break;
        lower += Lower(c);
    }
    return (lower.size() >= 5 && (EndsWith(lower, L".m3u") || EndsWith(lower, L".pls"))) ||
           (lower.size() >= 6 && EndsWith(lower, L".m3u8"));
}

bool IsWebStreamUrl(const std::wstring& url) {
    if (!StartsWithNoCase(url, L"http://") && !StartsWithNoCase(url, L"https://")) return false;
    for (wchar_t c : url)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}
