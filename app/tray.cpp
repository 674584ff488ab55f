// The tray icon and its menu.
#include "app/tray.h"

#include "app/shell.h"

namespace {

constexpr UINT kTrayIconId = 1;

// Adds the icon; TrayIconShown tells afterwards whether the notification
// area took it.
void AddTrayIcon(HWND window) {
    NOTIFYICONDATAW& data = g_Shell.TrayIconData;
    data = NOTIFYICONDATAW{};
    data.cbSize = sizeof(data);
    data.hWnd = window;
    data.uID = kTrayIconId;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = WM_USER_TRAY;
    data.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    lstrcpynW(data.szTip, AppTitle, static_cast<int>(sizeof(data.szTip) / sizeof(data.szTip[0])));
    g_Shell.TrayIconShown = Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
}

}  // namespace

void HideToTray(HWND window) {
    if (!g_Shell.TrayIconShown) AddTrayIcon(window);
    ShowWindow(window, SW_HIDE);
}

void RemoveTrayIcon() {
    if (!g_Shell.TrayIconShown) return;
    Shell_NotifyIconW(NIM_DELETE, &g_Shell.TrayIconData);
    g_Shell.TrayIconShown = false;
}

void RestoreFromTray(HWND window) {
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
}

HMENU CreateTrayMenu() {
    HMENU menu = CreatePopupMenu();
    if (menu == nullptr) return nullptr;
    AppendMenuW(menu, MF_STRING, CMD_RESTORE_WINDOW, L"&Restore");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, CMD_PLAY_PAUSE, L"&Play/Pause");
    AppendMenuW(menu, MF_STRING, CMD_STOP, L"&Stop");
    // V, not R: Restore has R, and a key two items share only moves
    // between them.
    AppendMenuW(menu, MF_STRING, CMD_PREVIOUS, L"Pre&vious");
    AppendMenuW(menu, MF_STRING, CMD_NEXT, L"&Next");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, CMD_TRAY_EXIT, L"E&xit");
    return menu;
}

void ShowTrayMenu(HWND window) {
    POINT cursor{};
    GetCursorPos(&cursor);
    HMENU menu = CreateTrayMenu();
    if (menu == nullptr) return;
    // In front, so the menu closes when the user clicks elsewhere.
    SetForegroundWindow(window);
    TrackPopupMenu(menu, TPM_RIGHTBUTTON, cursor.x, cursor.y, 0, window, nullptr);
    // Lets the menu close properly the next time it is opened.
    PostMessageW(window, WM_NULL, 0, 0);
    DestroyMenu(menu);
}

void ToggleWindowVisibility(HWND window) {
    if (IsWindowVisible(window)) {
        HideToTray(window);
    } else {
        RestoreFromTray(window);
    }
}

void HandleTrayMessage(HWND window, LPARAM mouseMessage) {
    switch (static_cast<UINT>(mouseMessage)) {
        case WM_LBUTTONDBLCLK: RestoreFromTray(window); break;
        case WM_RBUTTONUP: ShowTrayMenu(window); break;
        default: break;
    }
}

bool IsTaskbarCreatedMessage(UINT message) {
    static const UINT taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
    return taskbarCreated != 0 && message == taskbarCreated;
}

void HandleTaskbarCreated(HWND window) {
    // The new notification area knows nothing of the old icon. A window that
    // hid while there was none gets its icon now too.
    if (g_Shell.TrayIconShown || !IsWindowVisible(window)) AddTrayIcon(window);
}
