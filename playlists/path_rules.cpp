/*
 * Path tests and rewriting for playlist entries, worked out on the strings. PlaylistPlaceOf splits
 * a playlist's path into its folder and its root (a drive or \\server\share). ResolvePlaylistEntry
 * uses that place to turn an entry into a full path, collapsing '.' and '..' only when the
 * playlist was named in long form. The extension and device tests decide which paths the scanners
 * and readers keep.
 */
#include "playlists/playlists.h"

#include <cwctype>
#include <vector>

#include "platform/files/device_names.h"

namespace {

// Both slashes count as separators in every test here.
bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Lowers each UTF-16 unit on its own; used for the extension comparisons.
std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

bool IsAsciiLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }

// False when text is shorter than prefix; an empty prefix matches any text.
bool StartsWithNoCase(const std::wstring& text, const wchar_t* prefix) {
    size_t i = 0;
    for (; prefix[i] != 0; ++i)
        if (i >= text.size() || std::towlower(text[i]) != std::towlower(prefix[i])) return false;
    return true;
}

// The plain form of a long-form drive or UNC path (\\?\D:\x gives D:\x,
// \\?\UNC\server\share\x gives \\server\share\x); empty for any other.
std::wstring PlainFormOf(const std::wstring& path) {
    if (StartsWithNoCase(path, L"\\\\?\\UNC\\")) return L"\\\\" + path.substr(8);
    // Needs a letter, a colon and a separator after \\?\; \\?\D: with nothing after it gives
    // empty.
    if (StartsWithNoCase(path, L"\\\\?\\") && path.size() >= 7 && IsAsciiLetter(path[4]) && path[5] == L':' &&
        IsSeparator(path[6]))
        return path.substr(4);
    return std::wstring();
}

// root followed by the rest of path, its '.' and empty components dropped
// and each '..' taking back the component before it, never the root.
std::wstring Normalized(const std::wstring& root, const std::wstring& path) {
    // With root C: and path C:\a\.\b\..\c, the components a and c remain, giving C:\a\c; looping
    // while at is at most the size reads the last component, and a trailing separator only adds an
    // empty one that is skipped.
    std::vector<std::wstring> components;
    size_t at = root.size();
    while (at <= path.size()) {
        size_t end = at;
        while (end < path.size() && !IsSeparator(path[end])) ++end;
        const std::wstring component = path.substr(at, end - at);
        if (component == L"..") {
            if (!components.empty()) components.pop_back();
        } else if (!component.empty() && component != L".") {
            components.push_back(component);
        }
        at = end + 1;
    }
    std::wstring out = root;
    for (const std::wstring& component : components) out += L"\\" + component;
    // When every component was taken back, the root gets a separator, C: giving C:\, so the result
    // is never drive-relative.
    return components.empty() ? out + L"\\" : out;
}

}  // namespace

// normalize is set only for a long-form playlist path; folder and root then come from its plain
// form.
PlaylistPlace PlaylistPlaceOf(const std::wstring& playlist) {
    PlaylistPlace place;
    std::wstring path = PlainFormOf(playlist);
    place.normalize = !path.empty();
    if (path.empty()) path = playlist;
    size_t separator = path.find_last_of(L"\\/");
    if (separator != std::wstring::npos) place.folder = path.substr(0, separator + 1);
    // A drive root is the two units such as C:, with no separator, so an entry \x becomes C:\x.
    if (path.size() >= 2 && path[1] == L':' && IsAsciiLetter(path[0])) {
        place.root = path.substr(0, 2);
    } else if (path.size() > 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        // \\server\share: up to the separator after the share's name.
        size_t server = path.find_first_of(L"\\/", 2);
        size_t share = server == std::wstring::npos ? std::wstring::npos : path.find_first_of(L"\\/", server + 1);
        // server > 2 refuses an empty server name such as \\\x; \\server\share with nothing after
        // the share is its own root; \\server alone gets no root.
        if (server != std::wstring::npos && server > 2)
            place.root = share == std::wstring::npos ? path : path.substr(0, share);
    }
    return place;
}

std::wstring ResolvePlaylistEntry(const PlaylistPlace& place, const std::wstring& entry) {
    if (entry.empty()) return entry;
    // Any entry of three or more units with a colon second, C:\x or C:x, is returned as it is.
    if (entry.size() >= 3 && entry[1] == L':') return entry;
    if (!IsSeparator(entry[0])) {
        const std::wstring joined = place.folder + entry;
        // Normalizing only a path that starts with the root keeps '..' from climbing above it:
        // playlist \\?\D:\lists\p.m3u and entry ..\a.mp3 join to D:\lists\..\a.mp3 and give
        // D:\a.mp3.
        const bool underRoot = !place.root.empty() && joined.compare(0, place.root.size(), place.root) == 0;
        return place.normalize && underRoot ? Normalized(place.root, joined) : joined;
    }
    // \\server\share\x is used as it is; \x takes the playlist's drive or
    // share, as it would in the folder the playlist was made in.
    if (entry.size() >= 2 && IsSeparator(entry[1])) return entry;
    // With no root (a relative playlist path) this is the entry unchanged.
    return place.root + entry;
}

std::wstring ExtensionOf(const std::wstring& path) {
    // The extension keeps its dot and is taken from the last dot anywhere in the path.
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
    // Only the last component goes to IsReservedDeviceName.
    size_t separator = path.find_last_of(L"\\/");
    std::wstring last = separator == std::wstring::npos ? path : path.substr(separator + 1);
    // A drive-relative name such as C:CON.
    if (separator == std::wstring::npos && last.size() >= 2 && IsAsciiLetter(last[0]) && last[1] == L':')
        last = last.substr(2);
    return !last.empty() && IsReservedDeviceName(last);
}

std::wstring JoinPath(const std::wstring& folder, const std::wstring& name) {
    // A folder already ending in a separator, such as C:\, gets no second one; an empty folder
    // gives \name.
    if (!folder.empty() && IsSeparator(folder.back())) return folder + name;
    return folder + L"\\" + name;
}
