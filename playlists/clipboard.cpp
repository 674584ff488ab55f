// Clipboard paste. The clipboard is read into copies and closed at once;
// the folder scans and file tests run afterwards, so another program never
// waits on our disk work and a changing clipboard cannot be read half-way.
#include <windows.h>

#include <shellapi.h>

#include <cstring>

#include "platform/files/long_path.h"
#include "playlists/playlists.h"

namespace {

constexpr UINT kMaxDroppedPathChars = 32767;
const wchar_t* const kTextUrlPrefixes[] = {L"http://", L"https://", L"mms://", L"rtsp://"};

std::vector<std::wstring> CopyDroppedPaths(HDROP drop) {
    std::vector<std::wstring> paths;
    UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        UINT length = DragQueryFileW(drop, i, nullptr, 0);
        if (length == 0 || length > kMaxDroppedPathChars) continue;
        std::wstring path(length + 1, L'\0');
        if (DragQueryFileW(drop, i, &path[0], length + 1) == 0) continue;
        path.resize(wcslen(path.c_str()));
        paths.push_back(std::move(path));
    }
    return paths;
}

// The text of a CF_UNICODETEXT handle, up to its terminator and never past
// the memory the handle holds.
std::wstring CopyText(HANDLE handle) {
    SIZE_T bytes = GlobalSize(handle);
    const wchar_t* text = static_cast<const wchar_t*>(GlobalLock(handle));
    if (text == nullptr) return std::wstring();
    size_t units = bytes / sizeof(wchar_t);
    const wchar_t* end = wmemchr(text, L'\0', units);
    std::wstring copy(text, end != nullptr ? static_cast<size_t>(end - text) : units);
    GlobalUnlock(handle);
    return copy;
}

// Appends an existing audio file, or a folder's audio files. Device paths
// are dropped before any file-system call.
void AppendExisting(const std::wstring& path, std::vector<std::wstring>& out) {
    if (path.empty() || IsDevicePath(path)) return;
    DWORD attributes = GetFileAttributesW(LongPathForm(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        ScanFolderRecursive(path, out, 0);
    } else if (IsAudioExtension(ExtensionOf(path))) {
        out.push_back(path);
    }
}

bool IsTextUrl(const std::wstring& line) {
    for (const wchar_t* prefix : kTextUrlPrefixes)
        if (line.compare(0, wcslen(prefix), prefix) == 0) return true;
    return false;
}

void AppendTextLines(const std::wstring& text, std::vector<std::wstring>& out) {
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find_first_of(L"\r\n", at);
        if (end == std::wstring::npos) end = text.size();
        std::wstring line = text.substr(at, end - at);
        at = text.find_first_not_of(L"\r\n", end);
        if (at == std::wstring::npos) at = text.size();
        size_t first = line.find_first_not_of(L" \t");
        if (first == std::wstring::npos) continue;
        line = line.substr(first, line.find_last_not_of(L" \t") - first + 1);
        if (IsTextUrl(line)) {
            out.push_back(line);
        } else {
            AppendExisting(line, out);
        }
    }
}

}  // namespace

std::vector<std::wstring> GetClipboardItems() {
    std::vector<std::wstring> items;
    if (!OpenClipboard(nullptr)) return items;
    std::vector<std::wstring> dropped;
    bool haveText = false;
    std::wstring text;
    if (HANDLE drop = GetClipboardData(CF_HDROP)) dropped = CopyDroppedPaths(static_cast<HDROP>(drop));
    if (HANDLE unicode = GetClipboardData(CF_UNICODETEXT)) {
        text = CopyText(unicode);
        haveText = true;
    }
    CloseClipboard();

    // Copied playlist files and other non-audio files are skipped.
    for (const std::wstring& path : dropped) AppendExisting(path, items);
    // The text counts only when the file list gave nothing.
    if (items.empty() && haveText) AppendTextLines(text, items);
    return items;
}
