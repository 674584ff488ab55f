#include "platform/files/long_path.h"

#include <windows.h>

namespace {

// Plain calls take up to MAX_PATH characters with the terminator; a folder
// to enumerate also needs room for "\*" and an 8.3 name. Shorter paths stay
// plain, so they keep every rule of plain paths (relative parts, '/').
constexpr size_t kPlainLimit = MAX_PATH - 14;

}  // namespace

std::wstring LongPathForm(const std::wstring& path) {
    if (path.size() < kPlainLimit) return path;
    if (path.compare(0, 4, L"\\\\?\\") == 0) return path;
    // The long form takes no relative parts, "." or "..", and no '/'; the
    // full path resolves them.
    DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return path;
    std::wstring full(needed, L'\0');
    DWORD written = GetFullPathNameW(path.c_str(), needed, &full[0], nullptr);
    if (written == 0 || written >= needed) return path;
    full.resize(written);
    if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\') return L"\\\\?\\" + full;
    if (full.compare(0, 2, L"\\\\") == 0 && full.size() > 2 && full[2] != L'.' && full[2] != L'?')
        return L"\\\\?\\UNC\\" + full.substr(2);
    return path;
}

bool PathExists(const std::wstring& path) {
    return !path.empty() && GetFileAttributesW(LongPathForm(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}
