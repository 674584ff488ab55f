// The File menu's Open (Ctrl+O) and Add Folder (Ctrl+Shift+O): a system
// dialog, then a new playlist that plays. The new list is built first, so a
// choice that gives no entry leaves the playlist and what plays alone.
#include <windows.h>

#include <commdlg.h>
#include <shlobj.h>

#include <algorithm>

#include "core/core.h"
#include "platform/system/system.h"
#include "playback/transport.h"
#include "playlists/playlists.h"
#include "settings/settings.h"

namespace {

// Room for a multiple selection: the folder, then each name, each ended by
// NUL, the whole by a second NUL.
constexpr DWORD kOpenBufferChars = OpenFileBufferChars;

const wchar_t kOpenFilter[] =
    L"All Supported\0*.mp3;*.wav;*.ogg;*.flac;*.m4a;*.wma;*.aac;*.opus;*.aiff;*.ape;*.wv;*.mid;*.midi;*.dff;"
    L"*.dsf;*.alac;*.m3u;*.m3u8;*.pls\0"
    L"Audio Files\0*.mp3;*.wav;*.ogg;*.flac;*.m4a;*.wma;*.aac;*.opus;*.aiff;*.ape;*.wv;*.mid;*.midi;*.dff;"
    L"*.dsf;*.alac\0"
    L"Playlists\0*.m3u;*.m3u8;*.pls\0"
    L"All Files (*.*)\0*.*\0";

}  // namespace

void OpenFilesCommand() {
    std::vector<wchar_t> buffer(kOpenBufferChars, L'\0');
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = g_Shell.MainWindow;
    dialog.lpstrFilter = kOpenFilter;
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = buffer.data();
    dialog.nMaxFile = kOpenBufferChars;
    dialog.Flags = OFN_EXPLORER | OFN_ALLOWMULTISELECT | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    if (!GetOpenFileNameW(&dialog)) return;
    // The buffer ends with two NULs; the last one is never part of a name.
    buffer.back() = L'\0';

    const std::wstring first(buffer.data());
    const wchar_t* next = buffer.data() + first.size() + 1;
    std::vector<std::wstring> entries;
    int index = 0;
    if (*next != L'\0') {
        // Several files: the folder, then each name in the dialog's order.
        // LoadFolder plays no part.
        for (const wchar_t* name = next; *name != L'\0'; name += wcslen(name) + 1)
            AppendPathEntries(JoinPath(first, name), entries);
    } else if (IsPlaylistFile(first)) {
        entries = ReadPlaylistFile(first);
    } else if (g_Settings.LoadFolder) {
        index = ExpandFileToFolder(first, entries);
    } else {
        entries.push_back(first);
    }
    // An empty or unreadable playlist, or a folder without audio, gives
    // nothing to play: the old list keeps playing, nothing is said.
    if (entries.empty()) return;
    ReplacePlaylistAndPlay(std::move(entries), index);
}

void AddFolderCommand() {
    const std::wstring folder = BrowseForFolder(g_Shell.MainWindow, L"Select folder to add to playlist",
                                                BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE | BIF_NONEWFOLDERBUTTON);
    if (folder.empty()) return;

    std::vector<std::wstring> files;
    ScanFolderRecursive(folder, files, 0);
    // Ordinal order of the full paths' UTF-16 units: B.mp3 before a.mp3, and
    // a sub-folder's files where its name sorts.
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        SpeakText("No audio files found");
        return;
    }
    const size_t count = files.size();
    ReplacePlaylistAndPlay(std::move(files), 0);
    // Spoken after PlayTrack, so it replaces the track announcement.
    SpeakString(std::to_string(count) + " files loaded");
}
