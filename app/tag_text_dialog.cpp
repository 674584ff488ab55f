// The read-only viewer of one information text (910).
#include <windows.h>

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

INT_PTR CALLBACK TagTextDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG: {
            SetWindowTextW(dialog, g_Shell.TagDialogCaption.c_str());
            HWND field = GetDlgItem(dialog, IDC_TAG_TEXT);
            // A multi-line edit breaks lines only at CR LF.
            SetWindowTextW(field, WithCrLfLineBreaks(g_Shell.TagDialogText).c_str());
            SendMessageW(field, EM_SETSEL, 0, -1);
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
        default:
            return FALSE;
    }
}

void ShowTagTextDialog(const std::wstring& caption, const std::wstring& text) {
    g_Shell.TagDialogCaption = caption;
    g_Shell.TagDialogText = text;
    DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_TAG_TEXT), g_Shell.MainWindow,
                    TagTextDialogProc, 0);
}
