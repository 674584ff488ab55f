/*
 * Converts the settings file's numbers without the C locale. ParseDecimal copies the longest
 * decimal prefix of wide or narrow text into an ASCII string and hands it to std::from_chars.
 * PercentOf rounds a fraction to whole percent and saturates at the int limits. FormatFixed writes
 * fixed-point text through std::to_chars, and the float overload widens its value and calls the
 * double one.
 */
#include "settings/setting_text.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <string>

namespace {

template <typename Char>
bool IsDigit(Char c) {
    return c >= Char('0') && c <= Char('9');
}

template <typename Char>
bool ParseDecimal(const Char* text, size_t length, double& value, size_t* used) {
    size_t i = 0;
    while (i < length && (text[i] == L' ' || text[i] == L'\t')) ++i;

    // Copy the longest prefix that forms a decimal number, as ASCII.
    std::string number;
    // A '+' is consumed but not copied, since from_chars rejects a leading plus sign.
    if (i < length && (text[i] == L'+' || text[i] == L'-')) {
        if (text[i] == L'-') number += '-';
        ++i;
    }
    size_t digits = 0;
    while (i < length && IsDigit(text[i])) {
        number += char(text[i++]);
        ++digits;
    }
    if (i < length && text[i] == L'.') {
        size_t dot = i++;
        size_t fraction = 0;
        std::string part = ".";
        while (i < length && IsDigit(text[i])) {
            part += char(text[i++]);
            ++fraction;
        }
        if (fraction > 0) number += part;
        else if (digits == 0) i = dot;  // a lone "." is not a number
    }
    // Fails when no digit was copied, as for "-" or " ."; ".5" passes.
    if (digits == 0 && number.find('.') == std::string::npos) return false;
    // An exponent counts only with digits: "2e" and "2e+" read as 2, with the reading stopping at
    // the 'e'.
    if (i < length && (text[i] == L'e' || text[i] == L'E')) {
        size_t j = i + 1;
        std::string exponent = "e";
        if (j < length && (text[j] == L'+' || text[j] == L'-')) exponent += char(text[j++]);
        size_t expDigits = 0;
        while (j < length && IsDigit(text[j])) {
            exponent += char(text[j++]);
            ++expDigits;
        }
        if (expDigits > 0) {
            number += exponent;
            i = j;
        }
    }

    double parsed = 0;
    const char* first = number.data();
    const char* last = first + number.size();
    auto result = std::from_chars(first, last, parsed, std::chars_format::general);
    // Out-of-range text such as "1e999" makes from_chars report an error, so it gives false as
    // well.
    if (result.ec != std::errc() || !std::isfinite(parsed)) return false;
    value = parsed;
    // The count includes the skipped blanks and any sign.
    if (used) *used = i;
    return true;
}

}  // namespace

bool ParseDecimalPrefix(const wchar_t* text, size_t length, double& value) {
    return ParseDecimal(text, length, value, nullptr);
}

bool ParseDecimalPrefix(const char* text, size_t length, double& value, size_t* used) {
    return ParseDecimal(text, length, value, used);
}

int PercentOf(float fraction) {
    float scaled = fraction * 100.0f + 0.5f;
    // NaN fails both comparisons, and only NaN differs from itself, so it gives 0. Clamping keeps
    // the cast in range: 0.125 gives 13.0 and so 13.
    if (!(scaled > float(INT_MIN))) return scaled != scaled ? 0 : INT_MIN;
    if (!(scaled < float(INT_MAX))) return INT_MAX;
    return static_cast<int>(scaled);
}

std::wstring FormatFixed(float value, int decimals) {
    // A float widens to the same value, so both give the same text.
    return FormatFixed(static_cast<double>(value), decimals);
}

std::wstring FormatFixed(double value, int decimals) {
    // Fixed text of the largest double has 309 integer digits; when the digits with the requested
    // decimals do not fit, to_chars reports an error and "0" is returned.
    char buffer[400];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc()) return L"0";
    return std::wstring(buffer, result.ptr);
}
