/*
 * Shows the system Open dialog for one existing file.
 */
#include "platform/system/system.h"

#include <commdlg.h>

#include <vector>

std::wstring ChooseFileToOpen(HWND owner, const wchar_t* title, const wchar_t* filter, const std::wstring& initial) {
    std::vector<wchar_t> buffer(OpenFileBufferChars, L'\0');
    // An initial path too long for the buffer is left out, and the dialog opens with no name.
    if (initial.size() < buffer.size()) initial.copy(buffer.data(), initial.size());
    OPENFILENAMEW open{};
    open.lStructSize = sizeof open;
    open.hwndOwner = owner;
    open.lpstrFilter = filter;
    open.nFilterIndex = 1;
    open.lpstrFile = buffer.data();
    open.nMaxFile = static_cast<DWORD>(buffer.size());
    open.lpstrTitle = title;
    open.Flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    if (!GetOpenFileNameW(&open)) return std::wstring();
    // Forcing a final zero keeps the copy out inside the buffer.
    buffer.back() = L'\0';
    return buffer.data();
}
