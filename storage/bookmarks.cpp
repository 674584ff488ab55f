// The add-bookmark command and the jump to a bookmark.
#include "storage/bookmarks.h"

#include "core/core.h"
#include "playback/open.h"
#include "playback/playback_state.h"
#include "playback/playlist.h"
#include "playback/transport.h"
#include "platform/audio/audio_library.h"
#include "platform/files/long_path.h"

BookmarkState g_Bookmarks;

namespace {

bool IsValidIndex(int index) { return index >= 0 && static_cast<size_t>(index) < g_Playlist.entries.size(); }

wchar_t AsciiLower(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

// True when entry index is current and its own stream plays.
bool EntryPlays(int index) { return g_Playlist.currentIndex == index && g_Playback.OpenedForCurrentEntry; }

}  // namespace

bool SamePathIgnoringAsciiCase(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
}

void AddBookmarkForCurrentEntry() {
    if (!IsValidIndex(g_Playlist.currentIndex) || !g_Playback.OpenedForCurrentEntry) return;
    const double position = GetPositionSeconds();
    if (AddBookmark(g_Playlist.entries[g_Playlist.currentIndex], position) >= 0) SpeakText("Bookmark added");
}

void GoToBookmark(const Bookmark& bookmark) {
    int found = -1;
    for (size_t i = 0; i < g_Playlist.entries.size(); ++i) {
        if (SamePathIgnoringAsciiCase(g_Playlist.entries[i], bookmark.path)) {
            found = static_cast<int>(i);
            break;
        }
    }
    if (found < 0) {
        // Replacing the user's playlist by a file that is gone would only
        // lose the playlist.
        if (!IsUrl(bookmark.path) && !PathExists(bookmark.path)) {
            MessageBoxW(g_Shell.MainWindow, FileErrorText(bookmark.path, BASS_ERROR_FILEOPEN).c_str(), AppTitle,
                        MB_ICONERROR);
            return;
        }
        found = 0;
        ReplacePlaylistAndPlay({bookmark.path}, found);
    } else if (!EntryPlays(found)) {
        // The current entry is played again when what plays is not its own
        // stream, so the seek never moves a stream opened beside the
        // playlist.
        PlayTrack(found);
    }
    // With two or more entries a failing one makes PlayTrack move on; the
    // bookmark's position belongs to its own entry only.
    if (EntryPlays(found)) SeekTo(bookmark.positionSeconds);
}
