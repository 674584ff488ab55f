// The Import button of the Favorites page: the web entries of a PLS or M3U
// file become favourites, named by the playlist's own titles. The file is
// read whole through the playlists' readers, so long entries stay whole and
// a PLS file's text is read as the playlist loader reads it.
#include <windows.h>

#include <cwctype>
#include <string>
#include <vector>

#include "core/core.h"
#include "platform/system/system.h"
#include "playlists/playlist_text.h"
#include "playlists/playlists.h"
#include "radio/radio_dialog.h"

namespace {

const wchar_t kImportFilter[] =
    L"Playlist Files\0*.m3u;*.m3u8;*.pls\0M3U Playlists\0*.m3u;*.m3u8\0PLS Playlists\0*.pls\0All Files (*.*)\0*.*\0";

struct NamedStation {
    std::wstring name;
    std::wstring url;
};

bool StartsWithNoCase(const std::wstring& text, const wchar_t* prefix) {
    for (size_t i = 0; prefix[i] != L'\0'; ++i) {
        if (i >= text.size() || std::towlower(text[i]) != prefix[i]) return false;
    }
    return true;
}

bool IsWebUrl(const std::wstring& text) {
    return StartsWithNoCase(text, L"http://") || StartsWithNoCase(text, L"https://");
}

// File n with Title n; entries that are not web URLs are passed over.
std::vector<NamedStation> PlsStations(const std::string& bytes) {
    std::vector<NamedStation> stations;
    for (const PlsEntry& entry : ReadPlsEntries(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size())) {
        const std::wstring url = DecodeEntryText(entry.file);
        if (!IsWebUrl(url)) continue;
        const std::wstring title = DecodeEntryText(entry.title);
        stations.push_back({title.empty() ? url : title, url});
    }
    return stations;
}

// Each entry line takes the title of the #EXTINF line before it, if any;
// any entry line, web URL or not, uses that title up.
std::vector<NamedStation> M3uStations(const std::string& bytes) {
    std::vector<NamedStation> stations;
    std::wstring title;
    for (const std::string& raw : ReadM3uAllLines(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size())) {
        const std::wstring line = DecodeEntryText(raw);
        if (line.empty()) continue;  // neither UTF-8 nor ANSI text
        if (StartsWithNoCase(line, L"#extinf:")) {
            const size_t comma = line.find(L',', 8);
            if (comma != std::wstring::npos) title = line.substr(comma + 1);
            continue;
        }
        if (line[0] == L'#') continue;
        if (IsWebUrl(line)) stations.push_back({title.empty() ? line : title, line});
        title.clear();
    }
    return stations;
}

bool IsPlsPath(const std::wstring& path) {
    std::wstring extension = ExtensionOf(path);
    for (wchar_t& c : extension) c = static_cast<wchar_t>(std::towlower(c));
    return extension == L".pls";
}

}  // namespace

void ImportFavoritesFromPlaylist(HWND dialog) {
    const std::wstring path = ChooseFileToOpen(dialog, nullptr, kImportFilter);
    if (path.empty()) return;

    std::string bytes;
    int imported = 0;
    if (ReadWholeFile(path, &bytes)) {
        for (const NamedStation& station : IsPlsPath(path) ? PlsStations(bytes) : M3uStations(bytes)) {
            // A failed insert is not counted; the others still go in.
            if (AddRadioFavorite(station.name, station.url) >= 0) ++imported;
        }
    }
    if (imported < 1) {
        SpeakText("No stations found to import");
        return;
    }
    ReloadFavoritesList(dialog);
    SpeakString("Imported " + std::to_string(imported) + " stations");
}
