// The main window: its class, its window procedure and the one command
// dispatch of the program.
#pragma once

#include <windows.h>

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Runs one command id from the menu, an accelerator, the tray menu, a global
// hotkey or a callback. Ids outside the command set do nothing.
void DispatchCommand(HWND window, WORD id);

// Sets the check mark of the Shuffle menu item from the Shuffle setting.
void UpdateShuffleMenuCheck(HWND window);
