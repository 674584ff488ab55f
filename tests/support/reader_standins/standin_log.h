// The log every COM stand-in writes: "<name>" beside the program that
// loaded it (not beside the library), so each program under test has its
// own log even when several load the same registered library. One UTF-8
// line per call; a line feed or carriage return inside a text is written as
// the two characters \n or \r.
#pragma once

#include <windows.h>

#include <string>

#include "tests/support/log_file.h"

namespace standin {

// The stand-ins are apartment-threaded: calls come one at a time.
inline bool AppendLine(const wchar_t* logName, const std::string& line) {
    return AppendToFile(::ProgramFolder() + logName, line + "\n");
}

}  // namespace standin
