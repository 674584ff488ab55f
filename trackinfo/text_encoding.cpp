/*
 * Converts Latin-1, Windows-1252 and UTF-16 bytes to UTF-8 by decoding each unit to a code point.
 * Every code point goes through AppendUtf8, which is the one encoder and replaces invalid values.
 * IsValidUtf8 only checks whether a buffer is already well-formed UTF-8 and converts nothing.
 */
#include "trackinfo/text_encoding.h"

namespace {

// Windows-1252 code points for the bytes 0x80 to 0x9F.
const uint16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

const uint32_t kReplacementCharacter = 0xFFFD;

}  // namespace

void AppendUtf8(std::string& out, uint32_t cp) {
    // For example, 0xD800 becomes U+FFFD and is written as EF BF BD.
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = kReplacementCharacter;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string Latin1ToUtf8(const unsigned char* text, size_t length) {
    std::string out;
    if (!text) return out;
    // The reserve is a lower bound, since each byte at or above 0x80 takes two bytes.
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) AppendUtf8(out, text[i]);
    return out;
}

std::string Windows1252ToUtf8(const unsigned char* text, size_t length) {
    std::string out;
    if (!text) return out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        unsigned char b = text[i];
        // Only 0x80 to 0x9F go through the table; 0x80 becomes U+20AC and takes three bytes.
        AppendUtf8(out, (b >= 0x80 && b <= 0x9F) ? kWindows1252High[b - 0x80] : b);
    }
    return out;
}

bool IsValidUtf8(const unsigned char* text, size_t length) {
    if (!text) return length == 0;
    size_t i = 0;
    while (i < length) {
        unsigned char b = text[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        size_t extra;
        uint32_t cp;
        // Lead bytes C0 and C1 could only start overlong forms, and F5 and above lie beyond
        // U+10FFFF, so both fall to the rejecting branch along with stray continuation bytes.
        if (b >= 0xC2 && b <= 0xDF) {
            extra = 1;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            extra = 2;
            cp = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            extra = 3;
            cp = b & 0x07;
        } else {
            return false;
        }
        // The lead byte needs all its continuation bytes within length; a cut-off sequence is
        // invalid.
        if (length - i <= extra) return false;
        for (size_t k = 1; k <= extra; ++k) {
            unsigned char c = text[i + k];
            if ((c & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        // Overlong forms are rejected: E0 80 80 decodes to 0, which is below 0x800.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000)) return false;
        if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return false;
        i += extra + 1;
    }
    return true;
}

std::string Utf16ToUtf8(const unsigned char* text, size_t length, bool bigEndian) {
    std::string out;
    if (!text) return out;
    // An odd trailing byte is ignored.
    const size_t units = length / 2;
    auto unitAt = [&](size_t k) -> uint32_t {
        const unsigned char* p = text + 2 * k;
        return bigEndian ? (uint32_t(p[0]) << 8) | p[1] : (uint32_t(p[1]) << 8) | p[0];
    };
    for (size_t k = 0; k < units; ++k) {
        uint32_t u = unitAt(k);
        if (u == 0) break;
        // A high surrogate joins with a following low one: D83D then DE00 gives 0x10000 + (0x3D <<
        // 10) + 0x200, which is U+1F600.
        if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units) {
            uint32_t low = unitAt(k + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                ++k;
                continue;
            }
        }
        AppendUtf8(out, u);  // a lone surrogate turns into U+FFFD here
    }
    return out;
}
