// Drives the system dialogs and the Playlist Manager of a running Corvanta
// from the test process, as a user's typing and keys would.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// The first dialog ("#32770") of the process whose caption is caption (any
// caption when empty) that appears within the time limit; null otherwise.
HWND WaitForDialog(DWORD processId, const std::wstring& caption = std::wstring(), DWORD timeoutMs = 20000);

// Types text into the file-name box of the Open dialog and presses Open.
bool TypeIntoOpenDialog(HWND dialog, const std::wstring& text);

// Opens the player's Open URL dialog from its main window, types text (an
// address or a path) and presses OK.
bool OpenThroughOpenUrlDialog(HWND window, DWORD processId, const std::wstring& text);

// Opens the folder dialog's tree down to folder (a drive path), selects it
// and presses OK. Item texts are read through memory of process.
bool ChooseInFolderDialog(HANDLE process, HWND dialog, const std::wstring& folder);

// The lines of a list box, read with LB_GETTEXT.
std::vector<std::wstring> ListLines(HWND list);
// The selected items' indices, ascending, and the focused item.
std::vector<int> ListSelection(HWND list);
int ListFocus(HWND list);
// Selects exactly these items and puts the focus on the first, after the
// keys already posted to the list; returns once the list shows it.
bool SelectItems(HWND list, const std::vector<int>& items);

// A key as the list receives it: WM_KEYDOWN, or WM_SYSKEYDOWN with Alt.
bool PostKey(HWND list, WORD key, bool alt = false);
// Ctrl with a key as real keyboard input to the focused list: the list
// reads the Control key's state, which only real input sets.
bool PressCtrlKey(HWND dialog, HWND list, WORD key);
// The keys pressed in order and let go in reverse order, as real keyboard
// input to target, focused in the foreground dialog.
bool PressKeys(HWND dialog, HWND target, const std::vector<WORD>& keys);

// A list item chosen as the user chooses it: the combo box's selection and
// its CBN_SELCHANGE to the dialog.
bool PickListItem(HWND dialog, int control, int item);
// A check box set as a click sets it: its state and its BN_CLICKED.
bool SetCheckBox(HWND dialog, int control, bool checked);

// Holds the clipboard for one test from its first copy to its last paste.
// Tests that run side by side under one Wine server share one clipboard, so
// a test that copies takes a lease first; the next waits until it is freed
// (or its holder ended).
class ClipboardLease {
public:
    ClipboardLease();
    ~ClipboardLease();
    ClipboardLease(const ClipboardLease&) = delete;
    ClipboardLease& operator=(const ClipboardLease&) = delete;
    // False when another test held the clipboard past the time limit.
    bool Held() const { return held_; }

private:
    HANDLE mutex_ = nullptr;
    bool held_ = false;
};

// Puts text, or a file list (with a text beside it when text is not
// empty), on the clipboard.
bool PutTextOnClipboard(const std::wstring& text);
bool PutFilesOnClipboard(const std::vector<std::wstring>& paths, const std::wstring& text = std::wstring());
