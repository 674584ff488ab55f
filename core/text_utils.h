// Small text conversions the whole program shares: clock texts, file names
// of paths and URLs, URL detection, and (from the platform layer) the bridge
// between UTF-8 texts (tags, speech, database) and wide texts (paths, window
// texts).
#pragma once

#include <string>

// Utf8ToWide, WideToUtf8 and the other conversions.
#include "platform/system/system.h"

// Seconds as "m:ss", or "h:mm:ss" from one hour up. Fractions are dropped;
// negative and NaN values give "0:00", values past the largest 32-bit second
// count are clamped to it.
std::wstring FormatDuration(double seconds);

// The text after the last '\' or '/' of a path or URL; the whole text when it
// has neither, empty when it ends with a separator.
std::wstring GetFileNameFromPath(const std::wstring& path);

// True when text begins with http://, https:// or ftp://, in any case.
bool IsUrl(const std::wstring& text);
