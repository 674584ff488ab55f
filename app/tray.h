// The tray icon: the main window hides into the notification area and comes
// back from it. The icon is added the first time the window hides and stays
// until the program ends, also while the window is shown.
#pragma once

#include <windows.h>

// Adds the icon when it is not there yet, then hides the window. A window
// hides even when no icon could be added; the next hide tries again.
void HideToTray(HWND window);

// Deletes the icon when one was added. Part of the shutdown.
void RemoveTrayIcon();

// Shows the window again and brings it forward; the icon stays.
void RestoreFromTray(HWND window);

// The tray menu's items, built anew each time it is shown; the caller
// destroys it. Null when no menu could be made.
HMENU CreateTrayMenu();

// The tray menu at the mouse position; the chosen item reaches the window as
// an ordinary WM_COMMAND.
void ShowTrayMenu(HWND window);

// Hides a visible window to the tray, restores a hidden one.
void ToggleWindowVisibility(HWND window);

// WM_USER_TRAY: lParam is the mouse message on the icon.
void HandleTrayMessage(HWND window, LPARAM mouseMessage);

// The shell's "TaskbarCreated" message, sent to every top-level window when
// the notification area (re)starts; HandleTaskbarCreated adds the icon again
// when there was one, or when the window hides without one.
bool IsTaskbarCreatedMessage(UINT message);
void HandleTaskbarCreated(HWND window);
