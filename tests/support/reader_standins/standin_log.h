// The log every COM stand-in writes: "<name>" beside the program that
// loaded it (not beside the library), so each program under test has its
// own log even when several load the same registered library. One UTF-8
// line per call; a line feed or carriage return inside a text is written as
// the two characters \n or \r.
#pragma once

#include <windows.h>

#include <string>

namespace standin {

inline std::wstring ProgramFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
        if (length == 0) return std::wstring();
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

inline std::string EscapedUtf8(const wchar_t* text) {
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
    if (escaped.empty()) return std::string();
    int size =
        WideCharToMultiByte(CP_UTF8, 0, escaped.data(), static_cast<int>(escaped.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, escaped.data(), static_cast<int>(escaped.size()), &out[0], size, nullptr, nullptr);
    return out;
}

// Opens, appends and closes, so a test can read the log while the program
// still runs. The stand-ins are apartment-threaded: calls come one at a time.
inline bool AppendLine(const wchar_t* logName, const std::string& line) {
    std::wstring path = ProgramFolder() + logName;
    std::string data = line + "\n";
    HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD done = 0;
    bool written = WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &done, nullptr) && done == data.size();
    CloseHandle(file);
    return written;
}

}  // namespace standin
