// The Options dialog (500): thirteen pages under one tab control. A page is
// only the set of controls shown while its tab is selected; every control
// exists for the dialog's whole life, so OK reads every page, visited or
// not, and applies them in one fixed order before it saves the settings.
// Cancel reads nothing. GUI thread only; the dialog is modal.
#pragma once

#include <windows.h>

// One page: its tab text and the ids of the controls, labels included, it
// shows while selected.
struct OptionsPage {
    const wchar_t* tabText;
    const int* controls;
    int controlCount;
};

constexpr int OptionsPageCount = 13;
extern const OptionsPage OptionsPageTable[OptionsPageCount];

// Ctrl+,: runs the dialog on the main window; its result is not used.
void ShowOptionsDialog();
INT_PTR CALLBACK OptionsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Shows the controls of page and hides those of every other page.
void ShowOptionsPage(HWND dialog, int page);
