// Dialog 600: one global hotkey, its action and its key combination.
#include <windows.h>
#include <commctrl.h>

#include "options/hotkeys.h"
#include "resources/dialog_ids.h"

namespace {

// The request of the dialog that is open; dialogs of this kind are modal
// and never nested.
HotkeyEditRequest* g_Request = nullptr;

// The hotkey control keeps its modifiers as HOTKEYF_* in the high byte;
// Win has no counterpart there.
WORD ToHotkeyControl(uint32_t modifiers, uint32_t virtualKey) {
    BYTE flags = 0;
    if (modifiers & MOD_SHIFT) flags |= HOTKEYF_SHIFT;
    if (modifiers & MOD_CONTROL) flags |= HOTKEYF_CONTROL;
    if (modifiers & MOD_ALT) flags |= HOTKEYF_ALT;
    return MAKEWORD(static_cast<BYTE>(virtualKey), flags);
}

uint32_t FromHotkeyFlags(BYTE flags) {
    uint32_t modifiers = 0;
    if (flags & HOTKEYF_SHIFT) modifiers |= MOD_SHIFT;
    if (flags & HOTKEYF_CONTROL) modifiers |= MOD_CONTROL;
    if (flags & HOTKEYF_ALT) modifiers |= MOD_ALT;
    return modifiers;
}

void InitDialog(HWND dialog, HotkeyEditRequest* request) {
    g_Request = request;
    HWND actions = GetDlgItem(dialog, IDC_HOTKEY_ACTION);
    for (const HotkeyAction& action : HotkeyActionTable) {
        SendMessageW(actions, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(action.label));
    }
    // A row outside the table selects the first, so OK never hands back a
    // row that names no action.
    int row = request != nullptr ? request->actionIndex : 0;
    if (row < 0 || row >= HotkeyActionCount) row = 0;
    SendMessageW(actions, CB_SETCURSEL, row, 0);
    if (request != nullptr && request->virtualKey != 0) {
        SendDlgItemMessageW(dialog, IDC_HOTKEY_KEY, HKM_SETHOTKEY,
                            ToHotkeyControl(request->modifiers, request->virtualKey), 0);
    }
    SetWindowTextW(dialog, request != nullptr && request->isEdit ? L"Edit Global Hotkey" : L"Add Global Hotkey");
}

void Confirm(HWND dialog) {
    if (g_Request == nullptr) {
        EndDialog(dialog, IDCANCEL);
        return;
    }
    LRESULT row = SendDlgItemMessageW(dialog, IDC_HOTKEY_ACTION, CB_GETCURSEL, 0, 0);
    g_Request->actionIndex = static_cast<int32_t>(row);
    WORD value = static_cast<WORD>(SendDlgItemMessageW(dialog, IDC_HOTKEY_KEY, HKM_GETHOTKEY, 0, 0));
    g_Request->virtualKey = LOBYTE(value);
    g_Request->modifiers = FromHotkeyFlags(HIBYTE(value));
    if (g_Request->virtualKey == 0) {
        MessageBoxW(dialog, L"Please enter a hotkey.", L"Error", MB_ICONWARNING);
        return;
    }
    if (g_Request->modifiers == 0) {
        MessageBoxW(dialog, L"Global hotkeys require at least one modifier key (Ctrl, Alt, or Shift).", L"Error",
                    MB_ICONWARNING);
        return;
    }
    EndDialog(dialog, IDOK);
}

}  // namespace

INT_PTR CALLBACK HotkeyDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: InitDialog(dialog, reinterpret_cast<HotkeyEditRequest*>(lParam)); return TRUE;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK: Confirm(dialog); return TRUE;
                case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
                default: return FALSE;
            }
        case WM_DESTROY: g_Request = nullptr; return FALSE;
        default: return FALSE;
    }
}
