#include "playlists/playlists.h"

#include <cwctype>

#include "platform/files/device_names.h"

namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

bool IsAsciiLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }

}  // namespace

std::wstring ExtensionOf(const std::wstring& path) {
    size_t dot = path.rfind(L'.');
    return dot == std::wstring::npos ? std::wstring() : path.substr(dot);
}

bool IsAudioExtension(const std::wstring& extension) {
    if (extension.empty()) return false;
    const std::wstring lower = Lower(extension);
    for (const wchar_t* row : AudioExtensionTable)
        if (lower == row) return true;
    return false;
}

bool IsPlaylistFile(const std::wstring& path) {
    const std::wstring extension = Lower(ExtensionOf(path));
    return extension == L".m3u" || extension == L".m3u8" || extension == L".pls";
}

bool IsDevicePath(const std::wstring& path) {
    if (path.size() >= 4 && IsSeparator(path[0]) && IsSeparator(path[1]) && (path[2] == L'.' || path[2] == L'?') &&
        IsSeparator(path[3])) {
        // \\?\X:\... is the long form of an ordinary drive path.
        bool drivePath =
            path[2] == L'?' && path.size() >= 7 && IsAsciiLetter(path[4]) && path[5] == L':' && IsSeparator(path[6]);
        if (!drivePath) return true;
    }
    if (path.size() >= 4 && IsSeparator(path[0]) && path[1] == L'?' && path[2] == L'?' && IsSeparator(path[3]))
        return true;
    size_t separator = path.find_last_of(L"\\/");
    std::wstring last = separator == std::wstring::npos ? path : path.substr(separator + 1);
    // A drive-relative name such as C:CON.
    if (separator == std::wstring::npos && last.size() >= 2 && IsAsciiLetter(last[0]) && last[1] == L':')
        last = last.substr(2);
    return !last.empty() && IsReservedDeviceName(last);
}

std::wstring JoinPath(const std::wstring& folder, const std::wstring& name) {
    if (!folder.empty() && IsSeparator(folder.back())) return folder + name;
    return folder + L"\\" + name;
}
