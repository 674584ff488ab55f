// Conversions of tag text to UTF-8. Pure code over (pointer, length)
// buffers, free of any platform header, so the tag readers that use it can
// be fuzzed natively.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Appends the UTF-8 form of one code point; surrogates and values above
// U+10FFFF become U+FFFD.
void AppendUtf8(std::string& out, uint32_t codePoint);

// ISO-8859-1 bytes (each byte is the code point) to UTF-8.
std::string Latin1ToUtf8(const unsigned char* text, size_t length);

// Windows-1252 bytes to UTF-8 (0x80-0x9F are the code page's punctuation;
// its five unassigned bytes keep their C1 code points, as the platform's
// own conversion does).
std::string Windows1252ToUtf8(const unsigned char* text, size_t length);

// True when the bytes are well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF).
bool IsValidUtf8(const unsigned char* text, size_t length);

// 16-bit units to UTF-8. Pairs of surrogates join; a lone surrogate
// becomes U+FFFD. bigEndian says how each two-byte unit is stored.
// Reads length / 2 units and stops early at a zero unit.
std::string Utf16ToUtf8(const unsigned char* text, size_t length, bool bigEndian);
