// Small text conversions the whole program shares: clock texts, file names
// of paths and URLs, and the bridge between UTF-8 texts (tags, speech,
// database) and wide texts (paths, window texts).
#pragma once

#include <string>

// Seconds as "m:ss", or "h:mm:ss" from one hour up. Fractions are dropped;
// negative and NaN values give "0:00", values past the largest 32-bit second
// count are clamped to it.
std::wstring FormatDuration(double seconds);

// The text after the last '\' or '/' of a path or URL; the whole text when it
// has neither, empty when it ends with a separator.
std::wstring GetFileNameFromPath(const std::wstring& path);

// UTF-8 to UTF-16, read up to the first zero byte. Invalid sequences become
// U+FFFD; an empty input or a failed conversion gives an empty result.
std::wstring Utf8ToWide(const std::string& text);

// UTF-16 to UTF-8, read up to the first zero character; empty on failure.
std::string WideToUtf8(const std::wstring& text);

// True when text begins with http://, https:// or ftp://, in any case.
bool IsUrl(const std::wstring& text);
