/*
 * Converts between UTF-16 and byte code pages through the two Windows conversion calls: each
 * public function screens null, empty or oversized input, then hands a pointer and length to one
 * of two shared helpers. A length of -1 makes the helpers read to the first zero, which is how the
 * zero-terminated forms stop there.
 */
#include "platform/system/system.h"

#include <climits>

namespace {

// Both directions ask for the length first, then convert; a length that does
// not fit an int is refused rather than cut.
std::wstring ToWide(UINT codePage, const char* bytes, int length, DWORD flags = 0) {
    int needed = MultiByteToWideChar(codePage, flags, bytes, length, nullptr, 0);
    // The call gives zero on failure, including bytes refused under MB_ERR_INVALID_CHARS, and that
    // becomes an empty result.
    if (needed <= 0) return std::wstring();
    std::wstring result(static_cast<size_t>(needed), L'\0');
    int written = MultiByteToWideChar(codePage, flags, bytes, length, &result[0], needed);
    if (written <= 0) return std::wstring();
    result.resize(static_cast<size_t>(written));
    // A length of -1 counts the terminating zero too.
    if (length < 0 && !result.empty()) result.pop_back();
    return result;
}

std::string FromWide(UINT codePage, const wchar_t* text, int length) {
    int needed = WideCharToMultiByte(codePage, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) return std::string();
    std::string result(static_cast<size_t>(needed), '\0');
    int written = WideCharToMultiByte(codePage, 0, text, length, &result[0], needed, nullptr, nullptr);
    if (written <= 0) return std::string();
    result.resize(static_cast<size_t>(written));
    if (length < 0 && !result.empty()) result.pop_back();
    return result;
}

}  // namespace

std::wstring Utf8ToWide(const std::string& text) {
    // A leading zero would convert to just the terminator; returning early gives the same empty
    // result without the calls.
    if (text.empty() || text[0] == '\0') return std::wstring();
    return ToWide(CP_UTF8, text.c_str(), -1);
}

std::string WideToUtf8(const std::wstring& text) {
    if (text.empty() || text[0] == L'\0') return std::string();
    return FromWide(CP_UTF8, text.c_str(), -1);
}

std::wstring AnsiToWide(const char* text) {
    if (text == nullptr || *text == '\0') return std::wstring();
    return ToWide(CP_ACP, text, -1);
}

std::string WideToAnsi(const wchar_t* text) {
    if (text == nullptr || *text == L'\0') return std::string();
    return FromWide(CP_ACP, text, -1);
}

std::wstring BytesToWide(UINT codePage, const char* bytes, size_t length, DWORD flags) {
    if (bytes == nullptr || length == 0 || length > static_cast<size_t>(INT_MAX)) return std::wstring();
    // With an explicit length no terminator is counted, so nothing is popped and embedded zeros
    // come through.
    return ToWide(codePage, bytes, static_cast<int>(length), flags);
}

std::string WideToBytes(UINT codePage, const wchar_t* text, size_t length) {
    if (text == nullptr || length == 0 || length > static_cast<size_t>(INT_MAX)) return std::string();
    return FromWide(codePage, text, static_cast<int>(length));
}
