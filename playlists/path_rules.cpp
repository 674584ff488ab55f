#include "playlists/playlists.h"

#include <cwctype>

namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

bool IsAsciiLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }

// COM and LPT take the digits 1-9 and, as Windows reads them, the
// superscript digits one, two and three.
bool IsDevicePortDigit(wchar_t c) { return (c >= L'1' && c <= L'9') || c == 0x00B9 || c == 0x00B2 || c == 0x00B3; }

bool IsReservedDeviceName(const std::wstring& component) {
    // The device name is what comes before an extension or a stream colon,
    // with trailing blanks and dots dropped, as Windows resolves "nul.txt"
    // and "CON ." to the device.
    std::wstring base = component.substr(0, component.find_first_of(L".:"));
    while (!base.empty() && (base.back() == L' ' || base.back() == L'.')) base.pop_back();
    base = Lower(base);
    static const wchar_t* const kNames[] = {L"con", L"prn", L"aux", L"nul", L"conin$", L"conout$"};
    for (const wchar_t* name : kNames)
        if (base == name) return true;
    return base.size() == 4 && (base.compare(0, 3, L"com") == 0 || base.compare(0, 3, L"lpt") == 0) &&
           IsDevicePortDigit(base[3]);
}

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
