/*
 * Turns a wide search text into a query value, one character at a time: unreserved ASCII letters,
 * digits and marks stay, a blank becomes '+', and any other character becomes the %XX escapes of
 * its UTF-8 bytes, with a high and low surrogate first joined into one code point.
 */
#include "radio/radio.h"
#include "trackinfo/text_encoding.h"

#include <cstdint>

std::wstring UrlEncodeQuery(const std::wstring& text) {
    static const wchar_t kHex[] = L"0123456789ABCDEF";
    std::wstring out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = static_cast<uint32_t>(text[i]);
        if ((c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'-' ||
            c == L'.' || c == L'_' || c == L'~') {
            out += static_cast<wchar_t>(c);
            continue;
        }
        if (c == L' ') {
            out += L'+';
            continue;
        }
        // A surrogate pair is one character.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) {
            uint32_t low = static_cast<uint32_t>(text[i + 1]);
            if (low >= 0xDC00 && low < 0xE000) {
                // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and i
                // skips the low half.
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        std::string bytes;
        AppendUtf8(bytes, c);
        // Each byte gives two upper-case hex digits, high nibble first, so "é" (C3 A9) becomes
        // "%C3%A9".
        for (unsigned char b : bytes) {
            out += L'%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
    return out;
}
