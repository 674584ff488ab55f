#include "playback/playlist_state.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <map>
#include <string>
#include <vector>

#include "platform/files/long_path.h"
#include "playback/open.h"
#include "playback/playback_state.h"
#include "playback/playlist.h"
#include "playback/transport.h"
#include "settings/setting_text.h"
#include "settings/settings.h"
#include "settings/settings_reader.h"
#include "settings/settings_writer.h"

namespace {

const wchar_t* const kPlaylistSection = L"Playlist";
const wchar_t* const kStateSection = L"State";

bool IsValidIndex(int index) { return index >= 0 && static_cast<size_t>(index) < g_Playlist.entries.size(); }

std::wstring TrackKey(size_t index) { return L"Track" + std::to_wstring(index); }

void WriteState(const wchar_t* key, const std::wstring& value) {
    WriteSettingsValue(kStateSection, key, value);
}

// The number n of TrackN in "TrackN=value", -1 for any other line. Keys
// are matched as the profile reader matches them: blanks around the name
// dropped, letters in any case, n written as Track<n> writes it.
int TrackNumberOf(const wchar_t* line) {
    while (*line == L' ' || *line == L'\t') ++line;
    if (_wcsnicmp(line, L"Track", 5) != 0) return -1;
    const wchar_t* digits = line + 5;
    const wchar_t* end = digits;
    while (*end >= L'0' && *end <= L'9') ++end;
    const size_t count = static_cast<size_t>(end - digits);
    if (count == 0 || count > 9 || (count > 1 && *digits == L'0')) return -1;
    const wchar_t* rest = end;
    while (*rest == L' ' || *rest == L'\t') ++rest;
    if (*rest != L'=') return -1;
    return static_cast<int>(std::wcstol(digits, nullptr, 10));
}

// The numbers of the TrackN keys [Playlist] holds, ascending, each once.
// The restore reads only these: a TrackCount far beyond them (a corrupt
// 2000000000) would otherwise be read key by key for minutes.
std::vector<int> HeldTrackNumbers() {
    std::vector<int> numbers;
    for (const std::wstring& line : ReadSettingsSectionLines(kPlaylistSection)) {
        const int number = TrackNumberOf(line.c_str());
        if (number >= 0) numbers.push_back(number);
    }
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

// LastPosition as written ('.' whatever the locale); 0 for anything that is
// not a finite number.
double ReadLastPosition() {
    const std::wstring text = ReadSettingsText(kStateSection, L"LastPosition", L"0");
    double value = 0.0;
    if (!ParseDecimalPrefix(text.data(), text.size(), value)) return 0.0;
    return value;
}

// The keys of the whole [Playlist] section: Track0, Track1, ...
std::vector<std::pair<std::wstring, std::wstring>> PlaylistSectionKeys() {
    std::vector<std::pair<std::wstring, std::wstring>> keys;
    keys.reserve(g_Playlist.entries.size());
    for (size_t i = 0; i < g_Playlist.entries.size(); ++i) keys.emplace_back(TrackKey(i), g_Playlist.entries[i]);
    return keys;
}

}  // namespace

void SavePlaylistState() {
    PrepareSettingsFileForWriting();
    SettingsWriteBatch batch;
    if (!g_Settings.RememberState) {
        WriteSettingsSection(kPlaylistSection, {});
        WriteState(L"LastFile", L"");
        WriteState(L"LastPosition", L"0");
        WriteState(L"TrackCount", L"0");
        WriteState(L"CurrentTrack", L"0");
        return;
    }
    WriteState(L"TrackCount", std::to_wstring(g_Playlist.entries.size()));
    // One write for the whole section, which it replaces, so it never holds
    // more keys than this playlist.
    WriteSettingsSection(kPlaylistSection, PlaylistSectionKeys());
    WriteState(L"CurrentTrack", std::to_wstring(g_Playlist.currentIndex));
    if (IsValidIndex(g_Playlist.currentIndex)) {
        WriteState(L"LastFile", g_Playlist.entries[g_Playlist.currentIndex]);
        // The position of a stream opened beside the playlist is not the
        // entry's.
        WriteState(L"LastPosition", g_Playback.OpenedForCurrentEntry ? FormatFixed(GetPositionSeconds(), 2) : L"0");
    } else {
        WriteState(L"LastFile", L"");
        WriteState(L"LastPosition", L"0");
    }
}

void KeepPlaylistStateCurrent() {
    if (g_Settings.RememberState) SavePlaylistState();
}

void RestorePlaylistState() {
    if (!g_Settings.RememberState) return;
    // Each section read once, not once per entry.
    SettingsReadBatch reads;
    const int trackCount = static_cast<int>(ReadSettingsInt(kStateSection, L"TrackCount", 0));
    const int currentTrack = static_cast<int>(ReadSettingsInt(kStateSection, L"CurrentTrack", 0));
    g_Playlist.entries.clear();
    g_Playlist.currentIndex = -1;

    // Where each saved entry that survived landed in the rebuilt list.
    std::map<int, int> rebuiltIndex;
    for (const int number : HeldTrackNumbers()) {
        if (number >= trackCount) break;
        const std::wstring entry =
            ReadSettingsText(kPlaylistSection, TrackKey(static_cast<size_t>(number)).c_str(), L"");
        if (!PathExists(entry)) continue;
        rebuiltIndex[number] = static_cast<int>(g_Playlist.entries.size());
        g_Playlist.entries.push_back(entry);
    }

    const std::wstring lastFile = ReadSettingsText(kStateSection, L"LastFile", L"");
    // LastPosition belongs to LastFile: it is applied only when LastFile is
    // the entry that opens.
    bool seek = false;
    int chosen = -1;
    if (!g_Playlist.entries.empty()) {
        // The saved current entry when it survived as LastFile (a list may
        // hold a file twice), else the first entry that is LastFile.
        const auto current = rebuiltIndex.find(currentTrack);
        if (current != rebuiltIndex.end() && !lastFile.empty() &&
            g_Playlist.entries[static_cast<size_t>(current->second)] == lastFile) {
            chosen = current->second;
        }
        for (size_t i = 0; chosen < 0 && !lastFile.empty() && i < g_Playlist.entries.size(); ++i) {
            if (g_Playlist.entries[i] == lastFile) chosen = static_cast<int>(i);
        }
        seek = chosen >= 0;
        // LastFile is gone: CurrentTrack counted over the entries that
        // survived, from the start.
        if (chosen < 0) chosen = IsValidIndex(currentTrack) ? currentTrack : 0;
    } else {
        if (!PathExists(lastFile)) return;
        g_Playlist.entries.push_back(lastFile);
        chosen = 0;
        seek = true;
    }
    g_Playlist.currentIndex = chosen;

    // Opened directly: nothing is stored for a previous entry, the track is
    // not announced, and a failing entry is not replaced by the next one.
    const std::wstring entry = g_Playlist.entries[static_cast<size_t>(chosen)];
    if (!OpenAndPlay(entry)) return;
    g_Playback.OpenedForCurrentEntry = true;
    if (!seek) return;
    const double position = ReadLastPosition();
    if (position > 0.0) SeekTo(position);
}
