// The Bookmarks dialog: a filter combo, the list of bookmarks and a Close
// button. The list is subclassed so that Enter, Delete and Escape reach it
// rather than the dialog manager.
#include "storage/bookmarks.h"

#include "core/core.h"
#include "platform/system/system.h"
#include "playback/playlist.h"

namespace {

// These match the order of the CB_ADDSTRING calls in InitDialog, so a combo index is a filter.
constexpr int kFilterCurrentFile = 0;
constexpr int kFilterAll = 1;

bool IsValidIndex(int index) { return index >= 0 && static_cast<size_t>(index) < g_Playlist.entries.size(); }

// The selected line when it names a shown bookmark; -1 otherwise.
int SelectedBookmark(HWND list) {
    const LRESULT selection = SendMessageW(list, LB_GETCURSEL, 0, 0);
    // LB_ERR (-1) when nothing is selected fails the first test.
    if (selection < 0 || static_cast<size_t>(selection) >= g_Bookmarks.ShownBookmarks.size()) return -1;
    return static_cast<int>(selection);
}

// GoToBookmark may refill the playlist and the bookmark lists hold copies,
// so the jump gets a copy of its own.
void JumpAndClose(HWND dialog, int line) {
    const Bookmark bookmark = g_Bookmarks.ShownBookmarks[static_cast<size_t>(line)];
    GoToBookmark(bookmark);
    EndDialog(dialog, IDOK);
}

void DeleteLine(HWND list, int line) {
    // The database goes first. When its delete fails, the lists and the list box stay as they
    // were.
    const int32_t id = g_Bookmarks.ShownBookmarks[static_cast<size_t>(line)].id;
    if (!DeleteBookmark(id)) return;
    g_Bookmarks.ShownBookmarks.erase(g_Bookmarks.ShownBookmarks.begin() + line);
    // Only the first bookmark with that id is removed from AllBookmarks.
    for (auto it = g_Bookmarks.AllBookmarks.begin(); it != g_Bookmarks.AllBookmarks.end(); ++it) {
        if (it->id == id) {
            g_Bookmarks.AllBookmarks.erase(it);
            break;
        }
    }
    SendMessageW(list, LB_DELETESTRING, static_cast<WPARAM>(line), 0);
    const int remaining = static_cast<int>(g_Bookmarks.ShownBookmarks.size());
    if (remaining > 0)
        SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(line < remaining ? line : remaining - 1), 0);
    SpeakText("Bookmark removed");
}

void InitDialog(HWND dialog) {
    // The filter path is fixed when the dialog opens. With no valid current entry it is empty, and
    // "All bookmarks" is preselected.
    g_Bookmarks.BookmarkFilterPath =
        IsValidIndex(g_Playlist.currentIndex) ? g_Playlist.entries[g_Playlist.currentIndex] : std::wstring();
    g_Bookmarks.AllBookmarks = GetBookmarks();
    g_Bookmarks.ShownBookmarks.clear();

    HWND filter = GetDlgItem(dialog, IDC_BOOKMARK_FILTER);
    SendMessageW(filter, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"Current file"));
    SendMessageW(filter, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"All bookmarks"));
    SendMessageW(filter, CB_SETCURSEL, g_Bookmarks.BookmarkFilterPath.empty() ? kFilterAll : kFilterCurrentFile, 0);

    HWND list = GetDlgItem(dialog, IDC_BOOKMARK_LIST);
    // The old procedure is kept so that BookmarkListProc can forward to it and WM_DESTROY can put
    // it back.
    g_Bookmarks.PreviousListProc =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(BookmarkListProc)));
    FillBookmarkList(dialog);
    SetFocus(list);
}

}  // namespace

void ShowBookmarksDialog() {
    DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_BOOKMARKS), g_Shell.MainWindow, BookmarksDialogProc,
                    0);
}

void FillBookmarkList(HWND dialog) {
    HWND list = GetDlgItem(dialog, IDC_BOOKMARK_LIST);
    // With "Current file" chosen and an empty filter path, only bookmarks with an empty path would
    // match.
    const LRESULT filter = SendDlgItemMessageW(dialog, IDC_BOOKMARK_FILTER, CB_GETCURSEL, 0, 0);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    g_Bookmarks.ShownBookmarks.clear();
    for (const Bookmark& bookmark : g_Bookmarks.AllBookmarks) {
        if (filter != kFilterAll && !SamePathIgnoringAsciiCase(bookmark.path, g_Bookmarks.BookmarkFilterPath)) continue;
        g_Bookmarks.ShownBookmarks.push_back(bookmark);
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(bookmark.displayText.c_str()));
    }
    // The first line is selected so that Enter and Delete act at once.
    if (!g_Bookmarks.ShownBookmarks.empty()) SendMessageW(list, LB_SETCURSEL, 0, 0);
}

INT_PTR CALLBACK BookmarksDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: InitDialog(dialog); return FALSE;  // the focus stays on the list
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            const int code = HIWORD(wParam);
            // Reached from the Close button or from the dialog manager's cancel.
            if (id == IDCANCEL) {
                EndDialog(dialog, IDCANCEL);
                return TRUE;
            }
            if (id == IDC_BOOKMARK_LIST && code == LBN_DBLCLK) {
                const int line = SelectedBookmark(GetDlgItem(dialog, IDC_BOOKMARK_LIST));
                if (line >= 0) JumpAndClose(dialog, line);
                return TRUE;
            }
            if (id == IDC_BOOKMARK_FILTER && code == CBN_SELCHANGE) {
                FillBookmarkList(dialog);
                // Picking a filter moves the focus back to the list.
                SetFocus(GetDlgItem(dialog, IDC_BOOKMARK_LIST));
                return TRUE;
            }
            return FALSE;
        }
        case WM_DESTROY:
            // Restores the list's own procedure before the list is destroyed.
            if (g_Bookmarks.PreviousListProc != nullptr) {
                SetWindowLongPtrW(GetDlgItem(dialog, IDC_BOOKMARK_LIST), GWLP_WNDPROC,
                                  reinterpret_cast<LONG_PTR>(g_Bookmarks.PreviousListProc));
            }
            return FALSE;
        default: return FALSE;
    }
}

LRESULT CALLBACK BookmarkListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_GETDLGCODE:
            // DLGC_WANTALLKEYS keeps the dialog manager from handling Enter and Escape itself, so
            // they arrive here as WM_KEYDOWN.
            if (AsksForKey(lParam, {VK_RETURN, VK_ESCAPE})) return DLGC_WANTALLKEYS;
            break;
        case WM_KEYDOWN: {
            // The list's parent is the dialog, which EndDialog needs.
            HWND dialog = GetParent(list);
            if (wParam == VK_RETURN) {
                const int line = SelectedBookmark(list);
                if (line >= 0) JumpAndClose(dialog, line);
                return 0;
            }
            if (wParam == VK_DELETE) {
                const int line = SelectedBookmark(list);
                if (line >= 0) DeleteLine(list, line);
                return 0;
            }
            if (wParam == VK_ESCAPE) {
                EndDialog(dialog, IDCANCEL);
                return 0;
            }
            break;
        }
        default: break;
    }
    // Every message not handled above goes to the list's saved procedure.
    return CallWindowProcW(g_Bookmarks.PreviousListProc, list, message, wParam, lParam);
}
