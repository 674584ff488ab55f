// The Playlist Manager (Ctrl+P): a modal dialog with one extended-selection
// list of the numbered entries. Every change goes straight into the
// playlist, the current index follows the entry that plays, and the list is
// refilled so that line i stands for entry i. A stale list (a hotkey or a
// scheduled event changed the playlist meanwhile) never makes an action
// reach past the playlist: every index is tested against it.
#include <windows.h>

#include <algorithm>
#include <new>

#include "core/core.h"
#include "playback/transport.h"
#include "playlists/playlists.h"
#include "resources/dialog_ids.h"

namespace {

// The dialog, its list and the list's own procedure, valid while the dialog
// is open.
HWND PlaylistManagerDialog = nullptr;
HWND PlaylistManagerList = nullptr;
WNDPROC PlaylistListOldProc = nullptr;

// A line shows at most this many characters.
constexpr size_t kMaxLineChars = 511;

int EntryCount() { return static_cast<int>(g_Playlist.entries.size()); }

bool IsEntry(int index) { return index >= 0 && index < EntryCount(); }

// Empties the list and fills it from the playlist, "N. name" per entry;
// selectIndex, when it is an entry, becomes the only selected item and the
// focused one.
void FillPlaylistList(HWND list, int selectIndex) {
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (int i = 0; i < EntryCount(); ++i) {
        std::wstring line = std::to_wstring(i + 1) + L". " + GetFileNameFromPath(g_Playlist.entries[i]);
        if (line.size() > kMaxLineChars) line.resize(kMaxLineChars);
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    }
    if (IsEntry(selectIndex)) {
        SendMessageW(list, LB_SETSEL, TRUE, selectIndex);
        SendMessageW(list, LB_SETCARETINDEX, selectIndex, FALSE);
    }
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

// The selected items' indices, ascending.
std::vector<int> GetListBoxSelection(HWND list) {
    LRESULT count = SendMessageW(list, LB_GETSELCOUNT, 0, 0);
    if (count <= 0) return {};
    std::vector<int> selection(static_cast<size_t>(count));
    LRESULT got =
        SendMessageW(list, LB_GETSELITEMS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(selection.data()));
    selection.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return selection;
}

void PlayAndClose(int index) {
    PlayTrack(index);
    EndDialog(PlaylistManagerDialog, 1);
}

void RemoveSelected(HWND list, const std::vector<int>& selection) {
    int removed = 0;
    for (auto it = selection.rbegin(); it != selection.rend(); ++it) {
        int index = *it;
        if (!IsEntry(index)) continue;
        g_Playlist.entries.erase(g_Playlist.entries.begin() + index);
        ++removed;
        // Removing the entry that plays does not stop it; it is just no
        // longer in the list.
        if (index < g_Playlist.currentIndex) {
            --g_Playlist.currentIndex;
        } else if (index == g_Playlist.currentIndex) {
            g_Playlist.currentIndex = -1;
        }
    }
    int first = selection.front();
    FillPlaylistList(list, first < EntryCount() ? first : EntryCount() - 1);
    // What was really removed: a stale list may name indices past the end.
    SpeakString(std::to_string(removed) + " removed");
}

// Swaps entries a and b and keeps the current index on the same entry.
void SwapEntries(int a, int b) {
    std::swap(g_Playlist.entries[a], g_Playlist.entries[b]);
    if (g_Playlist.currentIndex == a) {
        g_Playlist.currentIndex = b;
    } else if (g_Playlist.currentIndex == b) {
        g_Playlist.currentIndex = a;
    }
}

void MoveSelected(HWND list, const std::vector<int>& selection, int step) {
    if (step < 0) {
        for (int index : selection) SwapEntries(index, index - 1);
    } else {
        for (auto it = selection.rbegin(); it != selection.rend(); ++it) SwapEntries(*it, *it + 1);
    }
    FillPlaylistList(list, selection.front() + step);
    for (int index : selection) SendMessageW(list, LB_SETSEL, TRUE, index + step);
}

void PasteAfter(HWND list, int focused) {
    try {
        std::vector<std::wstring> items = GetClipboardItems();
        if (items.empty()) return;
        int at = IsEntry(focused) ? focused + 1 : EntryCount();
        g_Playlist.entries.insert(g_Playlist.entries.begin() + at, items.begin(), items.end());
        if (g_Playlist.currentIndex >= at) g_Playlist.currentIndex += static_cast<int>(items.size());
        FillPlaylistList(list, at);
        SpeakString(std::to_string(items.size()) + " files pasted");
    } catch (const std::bad_alloc&) {
        // Out of memory: the paste ends; the playlist is as before or whole.
    }
}

bool ControlDown() { return (GetKeyState(VK_CONTROL) & 0x8000) != 0; }

LRESULT CALLBACK PlaylistListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_GETDLGCODE: {
            // Enter and Escape reach the list, not the dialog manager.
            const MSG* key = reinterpret_cast<const MSG*>(lParam);
            if (key != nullptr && (key->wParam == VK_RETURN || key->wParam == VK_ESCAPE)) return DLGC_WANTALLKEYS;
            break;
        }
        case WM_KEYDOWN: {
            int focused = static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0));
            bool control = ControlDown();
            if (wParam == VK_ESCAPE) {
                EndDialog(PlaylistManagerDialog, 2);
                return 0;
            }
            if (wParam == VK_RETURN && IsEntry(focused)) {
                PlayAndClose(focused);
                return 0;
            }
            if (wParam == VK_DELETE) {
                std::vector<int> selection = GetListBoxSelection(list);
                if (!selection.empty()) {
                    RemoveSelected(list, selection);
                    return 0;
                }
            }
            if (control && wParam == 'A') {
                SendMessageW(list, LB_SETSEL, TRUE, -1);
                return 0;
            }
            if (control && wParam == 'V') {
                PasteAfter(list, focused);
                return 0;
            }
            break;
        }
        case WM_SYSKEYDOWN: {
            std::vector<int> selection = GetListBoxSelection(list);
            if (selection.empty()) break;
            if (wParam == VK_UP && selection.front() > 0 && selection.back() < EntryCount()) {
                MoveSelected(list, selection, -1);
                return 0;
            }
            if (wParam == VK_DOWN && selection.back() < EntryCount() - 1) {
                MoveSelected(list, selection, +1);
                return 0;
            }
            break;
        }
        default: break;
    }
    return CallWindowProcW(PlaylistListOldProc, list, message, wParam, lParam);
}

INT_PTR CALLBACK PlaylistManagerDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            PlaylistManagerDialog = dialog;
            PlaylistManagerList = GetDlgItem(dialog, IDC_PLAYLIST_LIST);
            PlaylistListOldProc = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrW(PlaylistManagerList, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PlaylistListProc)));
            FillPlaylistList(PlaylistManagerList, g_Playlist.currentIndex);
            SetFocus(PlaylistManagerList);
            return FALSE;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDCANCEL) {
                EndDialog(dialog, 2);
                return TRUE;
            }
            if (LOWORD(wParam) == IDC_PLAYLIST_LIST && HIWORD(wParam) == LBN_DBLCLK) {
                int focused = static_cast<int>(SendMessageW(PlaylistManagerList, LB_GETCURSEL, 0, 0));
                if (IsEntry(focused)) PlayAndClose(focused);
                return TRUE;
            }
            return FALSE;
        case WM_CLOSE: EndDialog(dialog, 2); return TRUE;
        case WM_DESTROY:
            if (PlaylistListOldProc != nullptr && PlaylistManagerList != nullptr) {
                SetWindowLongPtrW(PlaylistManagerList, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PlaylistListOldProc));
                PlaylistListOldProc = nullptr;
            }
            PlaylistManagerList = nullptr;
            PlaylistManagerDialog = nullptr;
            return FALSE;
        default: return FALSE;
    }
}

}  // namespace

void ShowPlaylistManagerDialog() {
    DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_PLAYLIST_MANAGER), g_Shell.MainWindow,
                    PlaylistManagerDialogProc, 0);
}
