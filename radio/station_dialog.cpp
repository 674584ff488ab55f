// The Add Radio Station dialog: a name and a stream URL typed by hand,
// checked for being there and stored as a favourite. The URL's form is not
// checked; it plays or fails when it is played.
#include "radio/radio_dialog.h"

#include "core/core.h"
#include "platform/system/system.h"
#include "resources/dialog_ids.h"

namespace {

constexpr size_t kMaxNameChars = 255;
const wchar_t kCaption[] = L"Add Station";

// A box about the field id, which then has the focus again.
void Refuse(HWND dialog, const wchar_t* text, UINT icon, int id) {
    MessageBoxW(dialog, text, kCaption, MB_OK | icon);
    SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, id)), TRUE);
}

void StoreStation(HWND dialog) {
    // A name of blanks is a name. The URL is read whole, so a long one is
    // never stored cut.
    const std::wstring name = ControlText(GetDlgItem(dialog, IDC_STATION_NAME)).substr(0, kMaxNameChars);
    const std::wstring url = ControlText(GetDlgItem(dialog, IDC_STATION_URL));
    if (name.empty()) {
        Refuse(dialog, L"Please enter a station name.", MB_ICONWARNING, IDC_STATION_NAME);
        return;
    }
    if (url.empty()) {
        Refuse(dialog, L"Please enter a stream URL.", MB_ICONWARNING, IDC_STATION_URL);
        return;
    }
    if (AddRadioFavorite(name, url) < 0) {
        MessageBoxW(dialog, L"Failed to add station.", kCaption, MB_OK | MB_ICONERROR);
        return;
    }
    EndDialog(dialog, 1);
}

}  // namespace

INT_PTR CALLBACK AddStationDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            const wchar_t* initialUrl = reinterpret_cast<const wchar_t*>(lParam);
            if (initialUrl != nullptr && *initialUrl != L'\0') SetDlgItemTextW(dialog, IDC_STATION_URL, initialUrl);
            SetFocus(GetDlgItem(dialog, IDC_STATION_NAME));
            return FALSE;  // the focus is set
        }
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK) {
                StoreStation(dialog);
                return TRUE;
            }
            if (LOWORD(wParam) == IDCANCEL) {
                EndDialog(dialog, 2);
                return TRUE;
            }
            return FALSE;
        default: return FALSE;
    }
}
