// The main window: its window procedure and the one command table of the
// program.
#pragma once

#include <windows.h>

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// What one command id runs, given the main window.
using CommandHandler = void (*)(HWND window);

// One row of the command table. A row without a handler is a command whose
// owner is not built yet: known, but it does nothing.
struct CommandRow {
    WORD id;
    CommandHandler handler;
};

// The row of a command id; null for an id outside the table.
const CommandRow* FindCommand(WORD id);

// Runs one command id from the menu, an accelerator, the tray menu, a global
// hotkey or a callback, through its row of the command table. Ids outside
// the table, and rows not built yet, do nothing.
void DispatchCommand(HWND window, WORD id);

// Sets the check mark of the Shuffle menu item from the Shuffle setting.
void UpdateShuffleMenuCheck(HWND window);
