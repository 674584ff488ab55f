#include "platform/system/system.h"

namespace {

// The longest path Windows hands out, with the "\\?\" form.
constexpr size_t kLongestPath = 32768;

}  // namespace

std::wstring ModulePath(HMODULE module) {
    // GetModuleFileNameW truncates silently when the buffer is short, so the
    // buffer grows until the whole path fits: a program in a deep folder
    // must still find the files beside it.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetModuleFileNameW(module, &path[0], static_cast<DWORD>(path.size()));
        if (length == 0) return std::wstring();
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        if (path.size() >= kLongestPath) return std::wstring();
        path.resize(path.size() * 2);
    }
}

std::wstring FolderOfPath(const std::wstring& path) {
    size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator + 1);
}

std::wstring ProgramFolder() { return FolderOfPath(ModulePath(nullptr)); }

std::wstring PathForShortPathApis(const std::wstring& path) {
    if (path.size() < MAX_PATH) return path;
    std::wstring folder = FolderOfPath(path);
    if (folder.empty()) return path;
    // The "\\?\" form lets GetShortPathNameW read a folder this long.
    std::wstring longForm = folder.compare(0, 4, L"\\\\?\\") == 0 ? folder : L"\\\\?\\" + folder;
    DWORD needed = GetShortPathNameW(longForm.c_str(), nullptr, 0);
    if (needed == 0) return path;
    std::wstring shortFolder(needed, L'\0');
    DWORD length = GetShortPathNameW(longForm.c_str(), &shortFolder[0], needed);
    if (length == 0 || length >= needed) return path;
    shortFolder.resize(length);
    if (shortFolder.compare(0, 4, L"\\\\?\\") == 0) shortFolder.erase(0, 4);
    std::wstring shortPath = shortFolder + path.substr(folder.size());
    return shortPath.size() < MAX_PATH ? shortPath : path;
}
