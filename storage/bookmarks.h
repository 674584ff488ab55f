// Bookmarks: M stores the position of the current entry, Ctrl+M opens the
// modal Bookmarks dialog that lists the bookmarks of the current file or all
// of them, jumps to one with Enter or a double click and removes one with
// Delete. GUI thread only.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "storage/bookmark_ids.h"
#include "storage/database.h"

// Rebuilt each time the dialog opens; nothing else reads it.
struct BookmarkState {
    // Every bookmark of the database, newest first, as read at the opening.
    std::vector<Bookmark> AllBookmarks;
    // What the list shows, in the same order: line i is element i.
    std::vector<Bookmark> ShownBookmarks;
    // The entry that was current at the opening, or empty.
    std::wstring BookmarkFilterPath;
    // The list's own procedure, while the dialog has replaced it.
    WNDPROC PreviousListProc = nullptr;
};

extern BookmarkState g_Bookmarks;

// The add-bookmark command: the position of the stream that plays the
// current entry, "Bookmark added" when stored. Nothing without a current
// entry, for a stream opened beside the playlist, or when the insert fails.
void AddBookmarkForCurrentEntry();

// The Bookmarks command: runs dialog IDD_BOOKMARKS on the main window.
void ShowBookmarksDialog();

INT_PTR CALLBACK BookmarksDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Replaces the procedure of the list while the dialog exists, so that the
// list claims Enter, Delete and Escape.
LRESULT CALLBACK BookmarkListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam);
// Refills the list and ShownBookmarks from AllBookmarks and the filter.
void FillBookmarkList(HWND dialog);

// Plays the bookmark's entry (the playlist's own when it holds the path,
// else a playlist of that one entry) and seeks to the bookmark, when that
// entry is what plays. A missing local file outside the playlist shows the
// file error box and leaves the playlist as it is.
void GoToBookmark(const Bookmark& bookmark);

// Paths equal when letters A to Z are taken as a to z; every other
// character compares exactly.
bool SamePathIgnoringAsciiCase(const std::wstring& a, const std::wstring& b);
