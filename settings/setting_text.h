// Number texts of the settings file: the decimal reader, the percent and the
// fixed-point writer, all independent of the C locale so a comma locale cannot change
// what the file holds.
#pragma once

#include <cstddef>
#include <string>

// Reads the decimal number at the start of text[0, length): leading blanks
// are skipped, then an optional sign, digits with an optional fraction and an
// optional exponent; reading stops at the first character that cannot continue
// the number. False when nothing converts or the value is not finite.
bool ParseDecimalPrefix(const wchar_t* text, size_t length, double& value);
// The same over narrow (ASCII or UTF-8) text; *used, when given, is the
// number of characters the number took, blanks included.
bool ParseDecimalPrefix(const char* text, size_t length, double& value, size_t* used = nullptr);

// A fraction as whole percent: fraction x 100 + 0.5 in single precision,
// truncated toward zero (0 for NaN). The one rounding of every percent the
// program writes, speaks or shows: the settings file's percent keys, the
// spoken volume, the volume parameter's text and the status bar.
int PercentOf(float fraction);

// The value with the given number of decimals, like "%.*f".
std::wstring FormatFixed(float value, int decimals);
std::wstring FormatFixed(double value, int decimals);
