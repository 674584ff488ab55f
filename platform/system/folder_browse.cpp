#include "platform/system/system.h"

#include <objbase.h>
#include <shlobj.h>

#include <cwchar>

namespace {

// Long enough for a folder deep in a tree; SHGetPathFromIDListEx fills it.
constexpr DWORD kFolderBufferChars = 32768;

// The chosen folder's path, however long; empty for a shell item that has
// no file-system path.
std::wstring FolderPathOf(PCIDLIST_ABSOLUTE item) {
    std::wstring path(kFolderBufferChars, L'\0');
    if (!SHGetPathFromIDListEx(item, &path[0], kFolderBufferChars, GPFIDL_DEFAULT) || path[0] == L'\0') {
        // Systems without the long form give at most MAX_PATH characters.
        path.assign(MAX_PATH, L'\0');
        if (!SHGetPathFromIDListW(item, &path[0])) return std::wstring();
    }
    path.resize(wcslen(path.c_str()));
    return path;
}

}  // namespace

std::wstring BrowseForFolder(HWND owner, const wchar_t* title, UINT flags) {
    // The new dialog style needs OLE on this thread.
    HRESULT ole = OleInitialize(nullptr);
    BROWSEINFOW browse{};
    browse.hwndOwner = owner;
    browse.lpszTitle = title;
    browse.ulFlags = flags;
    PIDLIST_ABSOLUTE item = SHBrowseForFolderW(&browse);
    std::wstring folder;
    if (item != nullptr) {
        folder = FolderPathOf(item);
        CoTaskMemFree(item);
    }
    if (SUCCEEDED(ole)) OleUninitialize();
    return folder;
}
