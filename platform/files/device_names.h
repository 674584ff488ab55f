// The names Windows resolves to a device in any folder (CON, NUL, COM1, ...),
// so that a name the program makes or is given never opens one. Plain code,
// free of any platform header.
#pragma once

#include <string>

// True when component (one file name, without folder) names a device:
// CON, PRN, AUX, NUL, COM1-9, LPT1-9, CONIN$ or CONOUT$ in any case, with or
// without an extension, trailing blanks and dots or a stream colon.
bool IsReservedDeviceName(const std::wstring& component);
