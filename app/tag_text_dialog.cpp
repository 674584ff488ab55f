// The read-only viewer of one information text (910).
#include <windows.h>
#include <commctrl.h>

#include "app/shell.h"
#include "app/shell_dialogs.h"
#include "resources/dialog_ids.h"

std::wstring WithCrLfLineBreaks(const std::wstring& text) {
    std::wstring result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        wchar_t c = text[i];
        if (c == L'\r') {
            result += L"\r\n";
            if (i + 1 < text.size() && text[i + 1] == L'\n') ++i;
        } else if (c == L'\n') {
            result += L"\r\n";
        } else {
            result += c;
        }
    }
    return result;
}

namespace {

// A multi-line edit asks for every key, Enter included, so Enter would
// never reach the dialog, which has no button to press. The field gives
// Enter up, and the dialog's own handling turns it into IDOK.
LRESULT CALLBACK FieldGivesUpEnter(HWND field, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    if (message == WM_GETDLGCODE && lParam != 0) {
        const MSG* msg = reinterpret_cast<const MSG*>(lParam);
        if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN)
            return DefSubclassProc(field, message, wParam, lParam) & ~DLGC_WANTALLKEYS;
    }
    if (message == WM_NCDESTROY) RemoveWindowSubclass(field, FieldGivesUpEnter, 1);
    return DefSubclassProc(field, message, wParam, lParam);
}

}  // namespace

INT_PTR CALLBACK TagTextDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG: {
            SetWindowTextW(dialog, g_Shell.TagDialogCaption.c_str());
            HWND field = GetDlgItem(dialog, IDC_TAG_TEXT);
            // A multi-line edit breaks lines only at CR LF.
            SetWindowTextW(field, WithCrLfLineBreaks(g_Shell.TagDialogText).c_str());
            SendMessageW(field, EM_SETSEL, 0, -1);
            SetWindowSubclass(field, FieldGivesUpEnter, 1, 0);
            SetFocus(field);
            return FALSE;
        }
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
                EndDialog(dialog, LOWORD(wParam));
                return TRUE;
            }
            return FALSE;
        case WM_KEYDOWN:
            if (wParam == VK_ESCAPE || wParam == VK_RETURN) {
                EndDialog(dialog, IDCANCEL);
                return TRUE;
            }
            return FALSE;
        default: return FALSE;
    }
}

void ShowTagTextDialog(const std::wstring& caption, const std::wstring& text) {
    g_Shell.TagDialogCaption = caption;
    g_Shell.TagDialogText = text;
    DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_TAG_TEXT), g_Shell.MainWindow, TagTextDialogProc,
                    0);
}
