// Playlist files from disk: the bytes are read here and handed to the plain
// readers of playlist_text.cpp; their entries are decoded and resolved
// against the playlist's place.
#include <windows.h>

#include <climits>
#include <cwctype>

#include "core/text_utils.h"
#include "platform/files/long_path.h"
#include "playlists/playlist_text.h"
#include "playlists/playlists.h"

namespace {

// An entry is kept as a decoded URL, expanded in place by ScanFolderRecursive when it is a folder,
// or else kept as its resolved path even when nothing exists there.
void AppendEntry(const PlaylistPlace& place, const std::string& text, std::vector<std::wstring>& out) {
    const std::wstring decoded = DecodeEntryText(text);
    // Lines that decode to nothing add no entry.
    if (decoded.empty()) return;
    if (IsUrl(decoded)) {
        out.push_back(decoded);
        return;
    }
    // A playlist may name anything; it never makes the player touch a
    // device, not even to ask for its attributes, as written or resolved.
    if (IsDevicePath(decoded)) return;
    std::wstring entry = ResolvePlaylistEntry(place, decoded);
    if (IsDevicePath(entry)) return;
    DWORD attributes = GetFileAttributesW(LongPathForm(entry).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        ScanFolderRecursive(entry, out, 0);
    } else {
        out.push_back(std::move(entry));
    }
}

}  // namespace

bool ReadWholeFile(const std::wstring& path, std::string* bytes) {
    // Sharing write access lets the file be read while another program has it open for writing.
    HANDLE file = CreateFileW(LongPathForm(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size;
    // Only disk files under 2 GiB are read: a pipe or character device fails GetFileType, and the
    // size bound keeps the cast of the remaining count to DWORD in range.
    bool ok = GetFileSizeEx(file, &size) && GetFileType(file) == FILE_TYPE_DISK &&
              static_cast<unsigned long long>(size.QuadPart) < (1ull << 31);
    if (ok) {
        bytes->assign(static_cast<size_t>(size.QuadPart), '\0');
        size_t done = 0;
        while (ok && done < bytes->size()) {
            DWORD got = 0;
            // A read giving zero bytes before the size is reached, as when the file shrank, ends
            // with false.
            ok = ReadFile(file, &(*bytes)[done], static_cast<DWORD>(bytes->size() - done), &got, nullptr) && got > 0;
            done += got;
        }
        // bytes keeps only what was read, also on failure.
        bytes->resize(done);
    }
    CloseHandle(file);
    return ok;
}

std::wstring DecodeEntryText(const std::string& text) {
    // Strict UTF-8 first; when that gives empty, as invalid bytes do, the ANSI code page decodes
    // the same bytes.
    std::wstring wide = BytesToWide(CP_UTF8, text.data(), text.size(), MB_ERR_INVALID_CHARS);
    return wide.empty() ? BytesToWide(CP_ACP, text.data(), text.size()) : wide;
}

std::vector<std::wstring> ReadPlaylistFile(const std::wstring& path) {
    std::wstring extension = ExtensionOf(path);
    // A path without an extension gives no entries and no file is opened.
    if (extension.empty()) return {};
    for (wchar_t& c : extension) c = static_cast<wchar_t>(std::towlower(c));
    // Anything but .pls, including .m3u8 or an unrelated extension, is read as M3U.
    return extension == L".pls" ? ReadPlsPlaylist(path) : ReadM3uPlaylist(path);
}

std::vector<std::wstring> ReadM3uPlaylist(const std::wstring& path) {
    std::vector<std::wstring> entries;
    std::string bytes;
    if (!ReadWholeFile(path, &bytes)) return entries;
    // The place comes from the path as given, so a long-form path resolves with normalization.
    const PlaylistPlace place = PlaylistPlaceOf(path);
    for (const std::string& line : ReadM3uLines(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()))
        AppendEntry(place, line, entries);
    return entries;
}

std::vector<std::wstring> ReadPlsPlaylist(const std::wstring& path) {
    std::vector<std::wstring> entries;
    std::string bytes;
    if (!ReadWholeFile(path, &bytes)) return entries;
    const PlaylistPlace place = PlaylistPlaceOf(path);
    for (const std::string& value :
         ReadPlsFileValues(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()))
        AppendEntry(place, value, entries);
    return entries;
}

// A playlist path adds its entries, none when it cannot be read; any other path is added without a
// check that it exists.
void AppendPathEntries(const std::wstring& path, std::vector<std::wstring>& list) {
    if (IsPlaylistFile(path)) {
        std::vector<std::wstring> entries = ReadPlaylistFile(path);
        list.insert(list.end(), entries.begin(), entries.end());
    } else {
        list.push_back(path);
    }
}

std::wstring ExtractStreamUrlFromPlaylistText(const std::string& body) {
    return Utf8ToWide(FindStreamUrlInPlaylistBody(body.data(), body.size()));
}

std::wstring StreamUrlOfDownloadedPlaylist(const std::wstring& url, const std::string& body) {
    // An HLS body is itself the stream, so the downloaded URL is kept; any other body gives the
    // URL found inside it.
    if (IsHlsPlaylistBody(body.data(), body.size())) return url;
    return ExtractStreamUrlFromPlaylistText(body);
}
