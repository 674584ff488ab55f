/*
 * Plain string helpers with no state, each computing its result from its argument alone.
 */
#include "core/text_utils.h"

#include <windows.h>

#include <climits>
#include <cmath>
#include <cwchar>

std::wstring FormatDuration(double seconds) {
    // Clamp before converting: a NaN or out-of-range double must never reach
    // the int conversion, whose result would be undefined.
    int s = 0;
    if (std::isnan(seconds) || seconds <= 0.0) {
        s = 0;
    } else if (seconds >= static_cast<double>(INT_MAX)) {
        s = INT_MAX;
    } else {
        s = static_cast<int>(seconds);  // truncates toward zero
    }
    // For example, 3725.9 truncates to 3725, giving hours 1, minutes 2 and seconds 5, so
    // "1:02:05"; 59.9 gives "0:59".
    int hours = s / 3600;
    int minutes = (s % 3600) / 60;
    int secs = s % 60;
    wchar_t buffer[32];
    if (hours >= 1) {
        swprintf(buffer, 32, L"%d:%02d:%02d", hours, minutes, secs);
    } else {
        swprintf(buffer, 32, L"%d:%02d", minutes, secs);
    }
    return buffer;
}

std::wstring GetFileNameFromPath(const std::wstring& path) {
    size_t separator = path.find_last_of(L"\\/");
    if (separator == std::wstring::npos) return path;
    return path.substr(separator + 1);
}

bool IsUrl(const std::wstring& text) {
    static const wchar_t* const kSchemes[] = {L"http://", L"https://", L"ftp://"};
    for (const wchar_t* scheme : kSchemes) {
        size_t length = wcslen(scheme);
        // The length check keeps the case-insensitive compare from reading past a text that is
        // shorter than the scheme.
        if (text.size() >= length && _wcsnicmp(text.c_str(), scheme, length) == 0) return true;
    }
    return false;
}
