// Playlists and file loading: which files are audio and which are playlist
// files, folder scans, the M3U/M3U8/PLS readers, the stream URL of a
// downloaded playlist, the Open and Add Folder commands, the clipboard and
// the Playlist Manager dialog. Everything runs on the GUI thread and keeps no
// state but the open dialog's. This header needs no platform header, so the
// plain rules (path_rules.cpp) build natively too.
#pragma once

#include <string>
#include <vector>

// ---- Path rules (path_rules.cpp) ----

// The audio extensions, with their dot, in lower case. ".alac" is not one:
// the Open dialog offers it, but a folder scan does not list it.
constexpr const wchar_t* AudioExtensionTable[] = {
    L".mp3",  L".wav", L".ogg", L".flac", L".m4a",  L".wma", L".aac", L".opus",
    L".aiff", L".ape", L".wv",  L".mid",  L".midi", L".dff", L".dsf",
};

// The text from the last '.' of the string to its end, the dot included;
// empty when there is no dot. In a full path a dot in a folder name gives an
// "extension" that holds a separator and matches nothing.
std::wstring ExtensionOf(const std::wstring& path);

// True when extension (with its dot) is a row of AudioExtensionTable, in
// any letter case.
bool IsAudioExtension(const std::wstring& extension);

// True when the path's extension is .m3u, .m3u8 or .pls, in any case.
bool IsPlaylistFile(const std::wstring& path);

// True when a path would make the program open a device rather than a file:
// a path in the \\.\, \\?\ or \??\ namespace (a \\?\X:\ drive path is a
// file), or one whose last component is a reserved device name (CON, PRN,
// AUX, NUL, COM1-9, LPT1-9, CONIN$, CONOUT$), with or without an extension.
// Entries from playlist files and the clipboard are dropped when this holds,
// before any file-system call.
bool IsDevicePath(const std::wstring& path);

// folder, one separator, name: no second '\' when folder already ends with
// '\' or '/', so D:\ and a.mp3 give D:\a.mp3.
std::wstring JoinPath(const std::wstring& folder, const std::wstring& name);

// Where a playlist file sits, for resolving its entries: its folder (up to
// and including its last '\' or '/', empty without one) and its root (the
// drive "D:" or the share "\\server\share", empty for a relative path). A
// playlist named in the long form (\\?\D:\..., \\?\UNC\server\share\...)
// gives the plain folder and root, and its relative entries are normalised,
// since nothing resolves '.', '..' or '/' in a long-form path.
struct PlaylistPlace {
    std::wstring folder;
    std::wstring root;
    bool normalize = false;
};
PlaylistPlace PlaylistPlaceOf(const std::wstring& playlist);

// One entry of a playlist (decoded, not empty, not a URL) made into the path
// the player opens: a drive path ("E:\c.flac") or a UNC path stays as
// written, a rooted one ("\x.mp3") takes the playlist's drive or share, and
// any other is joined to the playlist's folder (and normalised for a
// long-form playlist, never climbing above its drive or share).
std::wstring ResolvePlaylistEntry(const PlaylistPlace& place, const std::wstring& entry);

// ---- Folders (folder_scan.cpp) ----

// Appends every audio file under folder, depth-first in the file system's
// enumeration order, down to 32 levels below it. Links and junctions are
// never followed or listed. Long paths are enumerated through their long
// form; the entries keep the plain form. Callers pass depth 0.
void ScanFolderRecursive(const std::wstring& folder, std::vector<std::wstring>& out, int depth);

// Replaces out with the audio files of the folder that holds file (links to
// files included) and returns file's position among them, 0 when it is not
// there. A file without a folder part, or a folder that cannot be read,
// gives just the file. file must not be an element of out.
int ExpandFileToFolder(const std::wstring& file, std::vector<std::wstring>& out);

// ---- Playlist files (playlist_files.cpp) ----

// The whole file as bytes; false when it cannot be opened or read, or is
// not a disk file below 2 GiB. A bare name is looked up in the current
// folder; long paths are read through their long form.
bool ReadWholeFile(const std::wstring& path, std::string* bytes);
// One entry's bytes as text: UTF-8 when they are valid UTF-8, else the ANSI
// code page; empty when neither decodes.
std::wstring DecodeEntryText(const std::string& text);

// The entries of a playlist file: ".pls" (any case) is read as PLS, any
// other extension as M3U; a path without a '.' gives nothing. Relative
// entries join the playlist's folder, rooted ones ("\x") its drive or share;
// URLs, drive paths and UNC paths stay as written; folders are replaced by
// their audio files; device paths are dropped. Lines are decoded as UTF-8
// when they are valid UTF-8, else in the ANSI code page.
std::vector<std::wstring> ReadPlaylistFile(const std::wstring& path);
std::vector<std::wstring> ReadM3uPlaylist(const std::wstring& path);
std::vector<std::wstring> ReadPlsPlaylist(const std::wstring& path);

// Appends path to list as entries: a playlist file's entries (the playlist
// file itself is never an entry), or the path itself.
void AppendPathEntries(const std::wstring& path, std::vector<std::wstring>& list);

// The http:// or https:// stream URL a downloaded PLS or M3U body (UTF-8)
// names; empty when it names none.
std::wstring ExtractStreamUrlFromPlaylistText(const std::string& body);
// The stream URL of the playlist body (UTF-8) downloaded from url: url
// itself when the body is an HLS playlist, which the audio library's HLS
// opener plays whole (its first line may well be a segment, a few seconds
// long); else ExtractStreamUrlFromPlaylistText(body). Every reader of a
// downloaded playlist goes through here.
std::wstring StreamUrlOfDownloadedPlaylist(const std::wstring& url, const std::string& body);

// ---- Commands and dialogs (open_commands.cpp, clipboard.cpp,
// playlist_manager.cpp) ----

// Ctrl+O: the system's Open dialog; the chosen files (playlist files
// expanded; with LoadFolder and one file, its whole folder) become the
// playlist and the first, or the chosen file, plays. A choice that gives no
// entry changes nothing.
void OpenFilesCommand();

// Ctrl+Shift+O: the folder dialog; the folder's audio files, sorted by
// their full paths, become the playlist and the first plays ("N files
// loaded"); a folder without audio says "No audio files found".
void AddFolderCommand();

// What the user copied, as playlist entries: the audio files and folders
// (scanned) of a copied file list or, when that gives nothing, the lines of
// the copied text that are stream URLs (http, https, mms, rtsp) or existing
// audio files and folders. Empty when nothing qualifies.
std::vector<std::wstring> GetClipboardItems();

// Ctrl+P: the modal Playlist Manager over the whole playlist.
void ShowPlaylistManagerDialog();
