// The Jump to Time dialog (660) and its command.
#include <windows.h>

#include <cmath>
#include <cwchar>
#include <cwctype>
#include <string>

#include "app/shell.h"
#include "app/shell_dialogs.h"
#include "playback/transport.h"
#include "resources/dialog_ids.h"

namespace {

// Characters read of the field.
constexpr int kTimeChars = 64;

// One "%d" field at pos: blanks skipped, an optional sign, at least one
// digit. Kept as a double, so no number of the field wraps.
bool ReadNumber(const wchar_t* text, size_t length, size_t& pos, double& value) {
    size_t at = pos;
    while (at < length && text[at] != L'\0' && iswspace(text[at])) ++at;
    bool negative = false;
    if (at < length && (text[at] == L'+' || text[at] == L'-')) {
        negative = text[at] == L'-';
        ++at;
    }
    size_t digits = 0;
    double magnitude = 0.0;
    while (at < length && text[at] >= L'0' && text[at] <= L'9') {
        magnitude = magnitude * 10.0 + (text[at] - L'0');
        ++at;
        ++digits;
    }
    if (digits == 0) return false;
    value = negative ? -magnitude : magnitude;
    pos = at;
    return true;
}

bool ReadColon(const wchar_t* text, size_t length, size_t& pos) {
    if (pos >= length || text[pos] != L':') return false;
    ++pos;
    return true;
}

// How many of count colon-separated numbers are read from the start.
int ReadClock(const wchar_t* text, size_t length, int count, double* parts) {
    size_t pos = 0;
    for (int i = 0; i < count; ++i) {
        if (i > 0 && !ReadColon(text, length, pos)) return i;
        if (!ReadNumber(text, length, pos, parts[i])) return i;
    }
    return count;
}

void FillWithPosition(HWND dialog) {
    HWND field = GetDlgItem(dialog, IDC_JUMP_TIME);
    SetWindowTextW(field, FormatDuration(GetPositionSeconds()).c_str());
    SendMessageW(field, EM_SETSEL, 0, -1);
    SetFocus(field);
}

}  // namespace

double ParseJumpTime(const wchar_t* text, size_t length) {
    if (text == nullptr) return -1.0;
    length = wcsnlen(text, length);
    double parts[3] = {};
    if (ReadClock(text, length, 3, parts) == 3) return parts[0] * 3600.0 + parts[1] * 60.0 + parts[2];
    if (ReadClock(text, length, 2, parts) == 2) return parts[0] * 60.0 + parts[1];
    // A plain number, as "%lf" reads it; the copy ends the text at length.
    std::wstring copy(text, length);
    const wchar_t* start = copy.c_str();
    wchar_t* end = nullptr;
    double seconds = wcstod(start, &end);
    if (end == start || !std::isfinite(seconds)) return -1.0;
    return seconds;
}

INT_PTR CALLBACK JumpToTimeDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG: FillWithPosition(dialog); return FALSE;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK: {
                    wchar_t text[kTimeChars] = {};
                    int length = GetDlgItemTextW(dialog, IDC_JUMP_TIME, text, kTimeChars);
                    g_Shell.JumpTimeSeconds = ParseJumpTime(text, length > 0 ? static_cast<size_t>(length) : 0);
                    EndDialog(dialog, IDOK);
                    return TRUE;
                }
                case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
                default: return FALSE;
            }
        default: return FALSE;
    }
}

void JumpToTimeCommand() {
    g_Shell.JumpTimeSeconds = -1.0;
    INT_PTR result = DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_JUMP_TO_TIME), g_Shell.MainWindow,
                                     JumpToTimeDialogProc, 0);
    // SeekTo holds the time within the track.
    if (result == IDOK && g_Shell.JumpTimeSeconds >= 0.0) SeekTo(g_Shell.JumpTimeSeconds);
}
