// The Scheduler dialog (the list of scheduled events, Enter switching one
// on or off, Delete removing it) and the Add Scheduled Event dialog. Both
// only edit the table; the timers carry the events out.
#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "core/core.h"
#include "platform/system/system.h"
#include "playback/playlist.h"
#include "storage/schedule_rules.h"
#include "storage/scheduler.h"

namespace {

// Caption of every message box the Add dialog shows, both when a field is refused and when an add
// fails.
const wchar_t kAddCaption[] = L"Add Schedule";
// Pairs of display text and pattern list, each ended by its own NUL, with the literal's closing
// NUL ending the whole list, as the common open-file dialog expects.
const wchar_t kAudioFilter[] =
    L"All Supported\0*.mp3;*.wav;*.ogg;*.flac;*.m4a;*.wma;*.aac;*.opus;*.aiff;*.ape;*.wv;*.mid;*.midi\0"
    L"All Files (*.*)\0*.*\0";
// The position of a selection in these arrays is the number AcceptAddDialog stores, so reordering
// the texts changes what saved events mean.
const wchar_t* const kActionNames[] = {L"Playback", L"Recording", L"Both"};
// The source selection's index is compared with ScheduleSourceFile to choose between the file
// controls and the station controls.
const wchar_t* const kSourceNames[] = {L"File", L"Radio"};
const wchar_t* const kRepeatNames[] = {L"Once", L"Daily", L"Weekly", L"Weekdays", L"Weekends", L"Monthly"};
const wchar_t* const kStopNames[] = {L"Both", L"Playback only", L"Recording only"};

// Every control of the Scheduler dialog in dialog units (the template's
// client size is 380 by 280): the label stays above its list, the list
// grows with the dialog, the buttons keep their size below it.
const DialogPlace kSchedulerPlaces[] = {
    {IDC_SCHEDULE_LIST_LABEL, 7, 7, -14, 10, PlaceWidthGrows},
    {IDC_SCHEDULE_LIST, 7, 20, -14, -55, PlaceWidthGrows | PlaceHeightGrows},
    {IDC_SCHEDULE_ADD, 7, -28, 50, 14, PlaceFromBottom},
    {IDCANCEL, -57, -20, 50, 14, PlaceFromRight | PlaceFromBottom},
};

// The smallest client area, in dialog units: room for a few lines of the
// list and both buttons side by side.
constexpr LONG kMinimumClientWidth = 160;
constexpr LONG kMinimumClientHeight = 100;

// The selected line when it names a listed event; -1 otherwise.
int SelectedEvent(HWND list) {
    // LB_GETCURSEL gives LB_ERR (-1) when nothing is selected. The upper bound rejects a line that
    // has no matching entry in ScheduledEvents.
    const LRESULT selection = SendMessageW(list, LB_GETCURSEL, 0, 0);
    if (selection < 0 || static_cast<size_t>(selection) >= g_Scheduler.ScheduledEvents.size()) return -1;
    return static_cast<int>(selection);
}

// Flips the stored enabled flag of the selected event, speaks the new state, rebuilds the list
// from the table and reselects the same line, because the reload clears the selection. A failed
// update leaves both the list and the speech untouched.
void ToggleSelectedEvent(HWND dialog) {
    HWND list = GetDlgItem(dialog, IDC_SCHEDULE_LIST);
    const int line = SelectedEvent(list);
    if (line < 0) return;
    // The reference is used only before ReloadScheduleList replaces the vector it points into.
    const ScheduledEvent& event = g_Scheduler.ScheduledEvents[static_cast<size_t>(line)];
    const bool enabled = !event.enabled;
    if (!SetScheduledEventEnabled(event.id, enabled)) return;
    SpeakText(enabled ? "Enabled" : "Disabled");
    ReloadScheduleList(dialog);
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(line), 0);
}

void DeleteSelectedEvent(HWND dialog) {
    HWND list = GetDlgItem(dialog, IDC_SCHEDULE_LIST);
    const int line = SelectedEvent(list);
    if (line < 0 || !DeleteScheduledEvent(g_Scheduler.ScheduledEvents[static_cast<size_t>(line)].id)) return;
    SpeakText("Schedule removed");
    ReloadScheduleList(dialog);
    const int remaining = static_cast<int>(g_Scheduler.ScheduledEvents.size());
    if (remaining > 0)
        SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(line < remaining ? line : remaining - 1), 0);
}

// Places each control listed in kSchedulerPlaces for a client area of width by height.
void LayOut(HWND dialog, int width, int height) {
    for (const DialogPlace& place : kSchedulerPlaces) PlaceDialogControl(dialog, place, width, height);
}

// The smallest window for the smallest client area, in this dialog's font.
void LimitTrackSize(HWND dialog, MINMAXINFO* info) {
    // Dialog units become pixels in this dialog's font, then the frame and caption of its styles
    // are added (FALSE means no menu), so the limit covers the whole window.
    RECT size = {0, 0, kMinimumClientWidth, kMinimumClientHeight};
    MapDialogRect(dialog, &size);
    AdjustWindowRectEx(&size, static_cast<DWORD>(GetWindowLongW(dialog, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongW(dialog, GWL_EXSTYLE)));
    info->ptMinTrackSize.x = size.right - size.left;
    info->ptMinTrackSize.y = size.bottom - size.top;
}

// Subclasses the list before filling it and keeps the old procedure in g_Scheduler, so
// ScheduleListProc can hand it on and WM_DESTROY can put it back. The first event is selected only
// when there is one.
void InitSchedulerDialog(HWND dialog) {
    HWND list = GetDlgItem(dialog, IDC_SCHEDULE_LIST);
    g_Scheduler.PreviousListProc =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ScheduleListProc)));
    ReloadScheduleList(dialog);
    SetFocus(list);
    if (!g_Scheduler.ScheduledEvents.empty()) SendMessageW(list, LB_SETCURSEL, 0, 0);
}

// ---- The Add Scheduled Event dialog

template <size_t N>
void FillCombo(HWND dialog, int id, const wchar_t* const (&names)[N]) {
    // N is deduced from the array, so every name is added in order and the first one is selected.
    HWND combo = GetDlgItem(dialog, id);
    for (const wchar_t* name : names) SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
}

// CB_GETCURSEL gives CB_ERR (-1) when nothing is selected, and callers receive that -1 as it is.
int ComboSelection(HWND dialog, int id) {
    return static_cast<int>(SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0));
}

// tm counts years from 1900 and months from 0, while SYSTEMTIME counts months from 1: tm_mon 11
// becomes wMonth 12. Milliseconds stay 0 from the value initialization.
SYSTEMTIME SystemTimeOf(const std::tm& local) {
    SYSTEMTIME time{};
    time.wYear = static_cast<WORD>(local.tm_year + 1900);
    time.wMonth = static_cast<WORD>(local.tm_mon + 1);
    time.wDay = static_cast<WORD>(local.tm_mday);
    time.wDayOfWeek = static_cast<WORD>(local.tm_wday);
    time.wHour = static_cast<WORD>(local.tm_hour);
    time.wMinute = static_cast<WORD>(local.tm_min);
    time.wSecond = static_cast<WORD>(local.tm_sec);
    return time;
}

// The date of picker 887 at the hour and minute of picker 888, as the
// clock converts that local time.
int64_t PickedTime(HWND dialog) {
    SYSTEMTIME date{}, clockTime{};
    SendDlgItemMessageW(dialog, IDC_SCHEDULE_DATE, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&date));
    SendDlgItemMessageW(dialog, IDC_SCHEDULE_TIME, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&clockTime));
    std::tm local{};
    local.tm_year = date.wYear - 1900;
    local.tm_mon = date.wMonth - 1;
    local.tm_mday = date.wDay;
    local.tm_hour = clockTime.wHour;
    local.tm_min = clockTime.wMinute;
    local.tm_sec = 0;
    // tm_isdst -1 marks daylight saving as unknown, the C library's convention for a local time to
    // be worked out. Seconds are zero so the event falls on the picked minute.
    local.tm_isdst = -1;
    return CurrentScheduleClock().FromLocal(local);
}

// The minutes typed: digits alone, at most the largest signed 32-bit
// count; 0 for anything else or nothing.
int32_t DurationMinutes(const std::wstring& text) {
    if (text.empty()) return 0;
    // The total is checked after each digit, so the 64-bit value never exceeds ten times INT32_MAX
    // plus 9 and cannot overflow. "90" gives 90; "1.5", "-5" and "3000000000" each give 0.
    int64_t minutes = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') return 0;
        minutes = minutes * 10 + (c - L'0');
        if (minutes > INT32_MAX) return 0;
    }
    return static_cast<int32_t>(minutes);
}

void InitAddDialog(HWND dialog) {
    FillCombo(dialog, IDC_SCHEDULE_ACTION, kActionNames);
    FillCombo(dialog, IDC_SCHEDULE_SOURCE, kSourceNames);
    HWND radio = GetDlgItem(dialog, IDC_SCHEDULE_RADIO);
    for (const RadioFavorite& favorite : GetRadioFavorites()) {
        // Each station's id is stored as item data, so AcceptAddDialog reads the id back from the
        // chosen item rather than from its position. An add that fails (negative result) gets no
        // data.
        const LRESULT item = SendMessageW(radio, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(favorite.name.c_str()));
        if (item >= 0) SendMessageW(radio, CB_SETITEMDATA, static_cast<WPARAM>(item), favorite.id);
    }
    SendMessageW(radio, CB_SETCURSEL, 0, 0);  // nothing when there is none
    FillCombo(dialog, IDC_SCHEDULE_REPEAT, kRepeatNames);
    CheckDlgButton(dialog, IDC_SCHEDULE_ENABLED, BST_CHECKED);
    SetDlgItemTextW(dialog, IDC_SCHEDULE_DURATION, L"0");
    FillCombo(dialog, IDC_SCHEDULE_STOP, kStopNames);

    // An hour from now.
    ScheduleClock& clock = CurrentScheduleClock();
    std::tm local{};
    // Both pickers get the same time: the date picker shows its date and the time picker its clock
    // time. When the conversion fails they keep their own initial value.
    if (clock.ToLocal(clock.Now() + 3600, local)) {
        SYSTEMTIME time = SystemTimeOf(local);
        SendDlgItemMessageW(dialog, IDC_SCHEDULE_DATE, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time));
        SendDlgItemMessageW(dialog, IDC_SCHEDULE_TIME, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time));
    }
    // The file box starts with the playlist's current entry, but only when the index points inside
    // the playlist.
    const int current = g_Playlist.currentIndex;
    if (current >= 0 && static_cast<size_t>(current) < g_Playlist.entries.size())
        SetDlgItemTextW(dialog, IDC_SCHEDULE_FILE, g_Playlist.entries[static_cast<size_t>(current)].c_str());

    // Runs after the source combo is filled, so only the controls of its first choice are shown.
    UpdateScheduleSourceControls(dialog);
    SetFocus(GetDlgItem(dialog, IDC_SCHEDULE_NAME));
}

void BrowseForFile(HWND dialog) {
    // An address is no file name: the dialog would refuse to open at all.
    const std::wstring typed = ControlText(GetDlgItem(dialog, IDC_SCHEDULE_FILE));
    const std::wstring path = ChooseFileToOpen(dialog, L"Select Audio File", kAudioFilter, IsUrl(typed) ? L"" : typed);
    // An empty result, as when the chooser is cancelled, keeps what was typed.
    if (!path.empty()) SetDlgItemTextW(dialog, IDC_SCHEDULE_FILE, path.c_str());
}

// Stays in the dialog with a warning on the field concerned.
void Refuse(HWND dialog, const wchar_t* text, int field) {
    MessageBoxW(dialog, text, kAddCaption, MB_ICONWARNING);
    SetFocus(GetDlgItem(dialog, field));
}

// Checks the name, then the station or the file, and stays on the first missing field; the other
// fields are not refused. Only a stored event ends the dialog with 1, which SchedulerDialogProc
// takes as the sign to reload. A failed add reports an error and the dialog stays open.
void AcceptAddDialog(HWND dialog) {
    const std::wstring name = ControlText(GetDlgItem(dialog, IDC_SCHEDULE_NAME));
    // return Refuse(...) compiles because both return void; each check leaves at its own field.
    if (name.empty()) return Refuse(dialog, L"Please enter a name.", IDC_SCHEDULE_NAME);
    const int32_t action = ComboSelection(dialog, IDC_SCHEDULE_ACTION);
    const int32_t sourceType = ComboSelection(dialog, IDC_SCHEDULE_SOURCE);
    std::wstring sourcePath;
    int32_t radioStationId = 0;
    if (sourceType != ScheduleSourceFile) {
        const LRESULT item = SendDlgItemMessageW(dialog, IDC_SCHEDULE_RADIO, CB_GETCURSEL, 0, 0);
        if (item == CB_ERR) return Refuse(dialog, L"Please select a radio station.", IDC_SCHEDULE_RADIO);
        // The item data is the favourite id stored by InitAddDialog. The URL is then looked up by
        // that id among the current favourites.
        radioStationId =
            static_cast<int32_t>(SendDlgItemMessageW(dialog, IDC_SCHEDULE_RADIO, CB_GETITEMDATA, item, 0));
        for (const RadioFavorite& favorite : GetRadioFavorites()) {
            if (favorite.id == radioStationId) sourcePath = favorite.url;
        }
    } else {
        sourcePath = ControlText(GetDlgItem(dialog, IDC_SCHEDULE_FILE));
        if (sourcePath.empty()) return Refuse(dialog, L"Please select a file.", IDC_SCHEDULE_FILE);
    }
    const int64_t scheduledTime = PickedTime(dialog);
    const int32_t repeatType = ComboSelection(dialog, IDC_SCHEDULE_REPEAT);
    const bool enabled = IsDlgButtonChecked(dialog, IDC_SCHEDULE_ENABLED) == BST_CHECKED;
    // Text that is not a plain count of minutes becomes 0 here instead of being refused.
    const int32_t duration = DurationMinutes(ControlText(GetDlgItem(dialog, IDC_SCHEDULE_DURATION)));
    const int32_t stopAction = ComboSelection(dialog, IDC_SCHEDULE_STOP);
    if (AddScheduledEvent(name, action, sourceType, sourcePath, radioStationId, scheduledTime, repeatType, enabled,
                          duration, stopAction) == -1) {
        MessageBoxW(dialog, L"Failed to add scheduled event.", kAddCaption, MB_ICONERROR);
        return;
    }
    EndDialog(dialog, 1);
}

void ShowControl(HWND dialog, int id, bool shown) { ShowWindow(GetDlgItem(dialog, id), shown ? SW_SHOW : SW_HIDE); }

}  // namespace

void ShowSchedulerDialog() {
    // The dialog is modal and owned by the main window; this call returns once the Scheduler
    // dialog ends.
    DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_SCHEDULER), g_Shell.MainWindow, SchedulerDialogProc,
                    0);
}

void ReloadScheduleList(HWND dialog) {
    // The vector and the list are filled in the same order, so a line's index is its event's
    // index; SelectedEvent and both of its callers rely on that. Resetting the content drops any
    // selection.
    g_Scheduler.ScheduledEvents = GetScheduledEvents();
    HWND list = GetDlgItem(dialog, IDC_SCHEDULE_LIST);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (const ScheduledEvent& event : g_Scheduler.ScheduledEvents)
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(event.displayText.c_str()));
}

INT_PTR CALLBACK SchedulerDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: InitSchedulerDialog(dialog); return FALSE;  // the focus stays on the list
        case WM_SIZE:
            // A minimized window is skipped so the controls are not squeezed to nothing. Otherwise
            // the low and high words carry the new client width and height.
            if (wParam != SIZE_MINIMIZED) LayOut(dialog, LOWORD(lParam), HIWORD(lParam));
            return TRUE;
        case WM_GETMINMAXINFO: LimitTrackSize(dialog, reinterpret_cast<MINMAXINFO*>(lParam)); return TRUE;
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            if (id == IDCANCEL) {
                EndDialog(dialog, IDCANCEL);
                return TRUE;
            }
            if (id == IDC_SCHEDULE_ADD) {
                // Only an Add dialog that ended with 1 reloads the list and announces the
                // addition; a cancelled one leaves the list as it was.
                if (DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_ADD_SCHEDULED_EVENT), dialog,
                                    AddScheduledEventDialogProc, 0) == 1) {
                    ReloadScheduleList(dialog);
                    SpeakText("Schedule added");
                }
                return TRUE;
            }
            // A double-click on the list toggles the selected event.
            if (id == IDC_SCHEDULE_LIST && HIWORD(wParam) == LBN_DBLCLK) {
                ToggleSelectedEvent(dialog);
                return TRUE;
            }
            return FALSE;
        }
        case WM_DESTROY:
            // Puts the list's own procedure back, so the list stops reaching ScheduleListProc once
            // the dialog goes.
            if (g_Scheduler.PreviousListProc != nullptr) {
                SetWindowLongPtrW(GetDlgItem(dialog, IDC_SCHEDULE_LIST), GWLP_WNDPROC,
                                  reinterpret_cast<LONG_PTR>(g_Scheduler.PreviousListProc));
            }
            return FALSE;
        default: return FALSE;
    }
}

LRESULT CALLBACK ScheduleListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
    // HandleDialogListKeys receives the toggle and delete handlers together with the saved
    // procedure, and its result is returned as it is.
    return HandleDialogListKeys(list, message, wParam, lParam, g_Scheduler.PreviousListProc,
                                {ToggleSelectedEvent, DeleteSelectedEvent});
}

INT_PTR CALLBACK AddScheduledEventDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG: InitAddDialog(dialog); return FALSE;  // the focus is on the name
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDC_SCHEDULE_BROWSE: BrowseForFile(dialog); return TRUE;
                case IDC_SCHEDULE_SOURCE:
                    // Other notifications from the source combo are left to the default handling.
                    if (HIWORD(wParam) != CBN_SELCHANGE) return FALSE;
                    UpdateScheduleSourceControls(dialog);
                    return TRUE;
                // AcceptAddDialog ends the dialog only when the event was stored.
                case IDOK: AcceptAddDialog(dialog); return TRUE;
                case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
                default: return FALSE;
            }
        default: return FALSE;
    }
}

void UpdateScheduleSourceControls(HWND dialog) {
    // Exactly one set is shown: the file box, its label and Browse when the source is File,
    // otherwise the station combo and its label.
    const bool file = ComboSelection(dialog, IDC_SCHEDULE_SOURCE) == ScheduleSourceFile;
    ShowControl(dialog, IDC_SCHEDULE_FILE_LABEL, file);
    ShowControl(dialog, IDC_SCHEDULE_FILE, file);
    ShowControl(dialog, IDC_SCHEDULE_BROWSE, file);
    ShowControl(dialog, IDC_SCHEDULE_RADIO_LABEL, !file);
    ShowControl(dialog, IDC_SCHEDULE_RADIO, !file);
}
