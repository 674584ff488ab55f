// The JSON escapes of a text, for the fuzz targets of the JSON readers: a
// text written with every character escaped must read back as the text,
// with what the decoder gives for what cannot be carried.
#pragma once

#include <cstdio>
#include <string>

// Every code unit as \uXXXX, the quote and the backslash in their short form.
inline std::wstring JsonEscaped(const std::wstring& text) {
    std::wstring out;
    for (wchar_t c : text) {
        if (c == L'"' || c == L'\\') {
            out += L'\\';
            out += c;
            continue;
        }
        wchar_t unit[8];
        std::swprintf(unit, 8, L"\\u%04X", static_cast<unsigned>(c) & 0xFFFF);
        out += unit;
    }
    return out;
}

// What decoding JsonEscaped(text) of a text of 16-bit units gives: a pair
// of surrogates is its character, a lone one U+FFFD, a control character a
// blank.
inline std::wstring JsonDecodedForm(const std::wstring& text) {
    std::wstring out;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned c = static_cast<unsigned>(text[i]) & 0xFFFF;
        const bool high = c >= 0xD800 && c < 0xDC00;
        if (high && i + 1 < text.size() && (text[i + 1] & 0xFFFF) >= 0xDC00 && (text[i + 1] & 0xFFFF) < 0xE000) {
            const unsigned low = static_cast<unsigned>(text[++i]) & 0xFFFF;
            if (sizeof(wchar_t) == 2) {
                out += static_cast<wchar_t>(c);
                out += static_cast<wchar_t>(low);
            } else {
                out += static_cast<wchar_t>(0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
            }
        } else if (c >= 0xD800 && c < 0xE000) {
            out += L'\xFFFD';
        } else {
            out += c < 0x20 ? L' ' : static_cast<wchar_t>(c);
        }
    }
    return out;
}
