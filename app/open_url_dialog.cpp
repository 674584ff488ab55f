// The Open URL dialog (650) and its command.
#include <windows.h>

#include <cwchar>

#include "app/shell.h"
#include "app/shell_dialogs.h"
#include "platform/system/system.h"
#include "playback/playlist.h"
#include "playback/transport.h"
#include "resources/dialog_ids.h"

std::wstring ClipboardAddress(const wchar_t* text, size_t units) {
    if (text == nullptr) return std::wstring();
    size_t length = 0;
    while (length < units && text[length] != L'\0' && text[length] != L'\r' && text[length] != L'\n') ++length;
    std::wstring line(text, length);
    if (_wcsnicmp(line.c_str(), L"http://", 7) == 0 || _wcsnicmp(line.c_str(), L"https://", 8) == 0) return line;
    return std::wstring();
}

namespace {

// The clipboard's text as an address, read within the size of its block;
// empty when the clipboard cannot be opened or holds no such text.
std::wstring AddressOnClipboard(HWND owner) {
    if (!OpenClipboard(owner)) return std::wstring();
    std::wstring address;
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    if (data != nullptr) {
        SIZE_T bytes = GlobalSize(data);
        const auto* text = static_cast<const wchar_t*>(GlobalLock(data));
        if (text != nullptr) {
            address = ClipboardAddress(text, bytes / sizeof(wchar_t));
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return address;
}

}  // namespace

INT_PTR CALLBACK OpenUrlDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG: {
            HWND field = GetDlgItem(dialog, IDC_OPEN_URL_ADDRESS);
            std::wstring address = AddressOnClipboard(dialog);
            if (!address.empty()) {
                SetWindowTextW(field, address.c_str());
                SendMessageW(field, EM_SETSEL, 0, -1);
            }
            SetFocus(field);
            return FALSE;
        }
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK:
                    // Taken as typed: whether it is a stream or a path is
                    // decided when the entry is opened.
                    g_Shell.OpenUrlText = ControlText(GetDlgItem(dialog, IDC_OPEN_URL_ADDRESS));
                    EndDialog(dialog, IDOK);
                    return TRUE;
                case IDCANCEL:
                    g_Shell.OpenUrlText.clear();
                    EndDialog(dialog, IDCANCEL);
                    return TRUE;
                default: return FALSE;
            }
        default: return FALSE;
    }
}

void OpenUrlCommand() {
    g_Shell.OpenUrlText.clear();
    INT_PTR result = DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_OPEN_URL), g_Shell.MainWindow,
                                     OpenUrlDialogProc, 0);
    if (result != IDOK || g_Shell.OpenUrlText.empty()) return;
    ReplacePlaylistAndPlay({g_Shell.OpenUrlText}, 0);
}
