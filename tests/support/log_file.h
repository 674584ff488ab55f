// The logs the test stand-ins and the fixture program write for tests to
// read: one UTF-8 line per call, appended with the file opened and closed
// each time, so a test can read the log while the writer still runs.
#pragma once

#include <windows.h>

#include <string>

#include "platform/system/system.h"

// text in UTF-8 with each line feed or carriage return written as the two
// characters \n or \r, so one call stays one line; a null text is empty.
inline std::string EscapedLogText(const wchar_t* text) {
    std::wstring escaped;
    for (const wchar_t* c = text ? text : L""; *c; ++c) {
        if (*c == L'\n') {
            escaped += L"\\n";
        } else if (*c == L'\r') {
            escaped += L"\\r";
        } else {
            escaped += *c;
        }
    }
    return WideToUtf8(escaped);
}

// Appends data to the file at path, made when missing; false when it could
// not be written whole.
inline bool AppendToFile(const std::wstring& path, const std::string& data) {
    HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD done = 0;
    const bool written =
        WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &done, nullptr) && done == data.size();
    CloseHandle(file);
    return written;
}
