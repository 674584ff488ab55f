// Number texts of the settings file: the decimal reader and the fixed-point
// writer, both independent of the C locale so a comma locale cannot change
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

// The value with the given number of decimals, like "%.*f".
std::wstring FormatFixed(float value, int decimals);
std::wstring FormatFixed(double value, int decimals);
