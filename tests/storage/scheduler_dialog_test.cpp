// Dialog 880 from this program's own copy of the resources, run modally on a
// thread of its own with the scheduler's clock injected and a real database
// file, and driven from the test by messages, as the keys and the mouse
// would drive it. Only in process do the pickers take DTM_SETSYSTEMTIME.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cwctype>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/core.h"
#include "playback/playlist.h"
#include "storage/database.h"
#include "storage/scheduler.h"
#include "tests/storage/europe_clock.h"
#include "tests/support/e2e.h"
#include "tests/tempo/audio_fixtures.h"

namespace {

// The dialog of a thread that holds control.
HWND FindDialog(DWORD threadId, int control) {
    // Carries the wanted control id into the enumeration callback and the matching window back
    // out, both through the single LPARAM that EnumThreadWindows passes along.
    struct Search {
        int control;
        HWND found;
    } search{control, nullptr};
    // Walks the thread's top-level windows. The callback skips any that is not of the standard
    // dialog class "#32770" or lacks the control, and returns FALSE at the first match to stop the
    // walk. When nothing matches, found stays nullptr.
    EnumThreadWindows(
        threadId,
        [](HWND window, LPARAM param) -> BOOL {
            auto* search = reinterpret_cast<Search*>(param);
            if (E2eWindowClass(window) != L"#32770" || GetDlgItem(window, search->control) == nullptr) return TRUE;
            search->found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Runs a dialog on its own thread until it ends: the Add Scheduled Event
// dialog unless told otherwise.
struct AddDialogRun {
    // Stays -1 until DialogBoxParamW returns on the dialog thread. Finish reads it only after
    // joining, so the read never races the write.
    INT_PTR result = -1;
    std::thread thread;
    HWND dialog = nullptr;
    // Atomic because the dialog thread writes it while the constructor's wait polls it from the
    // test thread; 0 means the thread has not started yet.
    std::atomic<DWORD> threadId{0};

    // The marker is a control the wanted dialog holds, so FindDialog picks that dialog and no
    // other window of the thread. The default is the date picker of the Add Scheduled Event
    // dialog.
    explicit AddDialogRun(int templateId = IDD_ADD_SCHEDULED_EVENT, DLGPROC procedure = AddScheduledEventDialogProc,
                          int marker = IDC_SCHEDULE_DATE) {
        thread = std::thread([this, templateId, procedure] {
            threadId = GetCurrentThreadId();
            // Blocks this thread in the dialog's own modal loop until the procedure ends it. The
            // template comes from the running executable, the dialog has no owner, and the result
            // is the value the dialog ends with.
            result = DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(templateId), nullptr, procedure, 0);
        });
        // Shown once its WM_INITDIALOG is over and every control exists.
        E2eWaitFor([&] {
            // Assigns dialog inside the predicate, so once the wait succeeds the handle is set for
            // every helper below.
            return threadId != 0 && (dialog = FindDialog(threadId, marker)) != nullptr && IsWindowVisible(dialog);
        });
    }
    // Waits for the window to close after OK or Cancel, then joins, so the returned result is the
    // dialog's final value and not the initial -1.
    INT_PTR Finish() {
        E2eWaitForWindowGone(dialog);
        if (thread.joinable()) thread.join();
        return result;
    }
    // If a test stopped early the dialog is still open. Pressing Cancel ends its modal loop, so
    // the join below cannot hang.
    ~AddDialogRun() {
        if (dialog != nullptr && IsWindow(dialog)) E2ePressButton(dialog, IDCANCEL);
        if (thread.joinable()) thread.join();
    }
    HWND Item(int id) const { return GetDlgItem(dialog, id); }
    // Returns the row index, or CB_ERR when no row is selected.
    LRESULT Selection(int id) const { return SendMessageW(Item(id), CB_GETCURSEL, 0, 0); }
    // CB_SETCURSEL alone does not notify the parent. The CBN_SELCHANGE that follows lets the
    // dialog procedure react as it would to a user's choice, for example swapping the file fields
    // for the radio list.
    void Select(int id, int row) const {
        SendMessageW(Item(id), CB_SETCURSEL, static_cast<WPARAM>(row), 0);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(Item(id)));
    }
    void Type(int id, const std::wstring& text) const {
        SendMessageW(Item(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    // Sends the same SYSTEMTIME to both pickers. The date and the time are then read from separate
    // controls, as the default check in the first test reads them. Seconds stay zero.
    void Pick(int year, int month, int day, int hour, int minute) const {
        SYSTEMTIME time{};
        time.wYear = static_cast<WORD>(year);
        time.wMonth = static_cast<WORD>(month);
        time.wDay = static_cast<WORD>(day);
        time.wHour = static_cast<WORD>(hour);
        time.wMinute = static_cast<WORD>(minute);
        SendMessageW(Item(IDC_SCHEDULE_DATE), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time));
        SendMessageW(Item(IDC_SCHEDULE_TIME), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time));
    }
    SYSTEMTIME Picked(int id) const {
        // Zeroed so that a failed DTM_GETSYSTEMTIME yields all-zero fields instead of garbage.
        SYSTEMTIME time{};
        SendMessageW(Item(id), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time));
        return time;
    }
    bool Visible(int id) const { return IsWindowVisible(Item(id)) != FALSE; }
};

class AddScheduledEventDialog : public testing::Test {
  protected:
    void SetUp() override {
        // Registers the date-time picker class, which the dialog's pickers need before the dialog
        // can be created.
        INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_DATE_CLASSES};
        ASSERT_TRUE(InitCommonControlsEx(&controls));
        // The clock is injected before any dialog opens, so the dialog's defaults and its
        // conversions of picked times use clock_ and not the machine's zone.
        SetScheduleClock(&clock_);
        // 10 March 2026 comes before the last Sunday of March, so this is standard time: wall
        // 14:25 is 13:25 UTC. The dialog's default of an hour later then shows 15:25.
        clock_.now = clock_.Local(2026, 3, 10, 14, 25);
        const std::wstring name = Utf8ToWide(testing::UnitTest::GetInstance()->current_test_info()->name());
        // One database file per test name, so no test sees events stored by another.
        ASSERT_TRUE(OpenDatabaseFile(ScratchPath(L"dialog-" + name + L".db")));
        g_Playlist.entries = {L"C:\\Music\\first.mp3", L"C:\\Music\\second.mp3"};
        // Index 1 makes second.mp3 the current entry, which the dialog offers as its default file.
        g_Playlist.currentIndex = 1;
    }
    void TearDown() override {
        CloseDatabase();
        // Clears the injected pointer so nothing goes on using clock_ after the fixture is
        // destroyed.
        SetScheduleClock(nullptr);
        g_Playlist = Playlist();
    }

    ScheduledEvent OnlyEvent() {
        const std::vector<ScheduledEvent> events = GetScheduledEvents();
        // EXPECT rather than ASSERT, so the function can still return. On an empty list it returns
        // a default event instead of calling front().
        EXPECT_EQ(events.size(), 1u);
        return events.empty() ? ScheduledEvent() : events.front();
    }

    // OK, and the warning it brings up, closed; the dialog stays.
    void ExpectWarning(AddDialogRun& run, const wchar_t* text, int focused) {
        ASSERT_TRUE(E2ePressButton(run.dialog, IDOK));
        E2eMessageBox box;
        // Searches this process's message boxes, because the dialog runs in-process on its own
        // thread.
        ASSERT_TRUE(E2eWaitForMessageBox(GetCurrentProcessId(), &box, text));
        EXPECT_EQ(box.text, text);
        EXPECT_EQ(box.caption, L"Add Schedule");
        ASSERT_TRUE(E2ePressButton(box.window, IDOK));
        ASSERT_TRUE(E2eWaitForWindowGone(box.window));
        EXPECT_TRUE(IsWindow(run.dialog));
        GUITHREADINFO gui{};
        gui.cbSize = sizeof(gui);
        // GetFocus only reports the calling thread's focus, so the dialog thread's focus is read
        // through GetGUIThreadInfo. The check waits because focus returns only after the box has
        // closed.
        ASSERT_TRUE(E2eWaitFor([&] { return GetGUIThreadInfo(run.threadId, &gui) && gui.hwndFocus == run.Item(focused); }))
            << "the focus is on the field concerned";
        EXPECT_TRUE(GetScheduledEvents().empty());
    }

    EuropeClock clock_;
};

TEST_F(AddScheduledEventDialog, OpensWithTheDefaultsAndStoresWhatIsChosen) {
    AddDialogRun run;
    ASSERT_NE(run.dialog, nullptr);
    EXPECT_EQ(E2eWindowText(run.dialog), L"Add Scheduled Event");
    // Comparing row indexes with enum values means the combo box rows follow each enum's order.
    EXPECT_EQ(run.Selection(IDC_SCHEDULE_ACTION), ScheduleActionPlay);
    EXPECT_EQ(run.Selection(IDC_SCHEDULE_SOURCE), ScheduleSourceFile);
    EXPECT_EQ(run.Selection(IDC_SCHEDULE_REPEAT), RepeatOnce);
    EXPECT_EQ(run.Selection(IDC_SCHEDULE_STOP), StopPlaybackAndRecording);
    // A fresh database holds no favourites, so the radio list has no selection.
    EXPECT_EQ(run.Selection(IDC_SCHEDULE_RADIO), CB_ERR) << "no favourites";
    EXPECT_EQ(IsDlgButtonChecked(run.dialog, IDC_SCHEDULE_ENABLED), BST_CHECKED);
    EXPECT_EQ(E2eWindowText(run.Item(IDC_SCHEDULE_DURATION)), L"0");
    EXPECT_EQ(E2eWindowText(run.Item(IDC_SCHEDULE_FILE)), L"C:\\Music\\second.mp3");
    // An hour from now, local time.
    const SYSTEMTIME date = run.Picked(IDC_SCHEDULE_DATE), time = run.Picked(IDC_SCHEDULE_TIME);
    EXPECT_EQ(date.wYear, 2026);
    EXPECT_EQ(date.wMonth, 3);
    EXPECT_EQ(date.wDay, 10);
    EXPECT_EQ(time.wHour, 15);
    EXPECT_EQ(time.wMinute, 25);
    EXPECT_TRUE(run.Visible(IDC_SCHEDULE_FILE));
    EXPECT_FALSE(run.Visible(IDC_SCHEDULE_RADIO));

    run.Type(IDC_SCHEDULE_NAME, L"Morning news");
    run.Select(IDC_SCHEDULE_ACTION, ScheduleActionPlayAndRecord);
    run.Select(IDC_SCHEDULE_REPEAT, RepeatWeekdays);
    run.Select(IDC_SCHEDULE_STOP, StopRecordingOnly);
    run.Type(IDC_SCHEDULE_DURATION, L"45");
    // BM_SETCHECK sends no notification; the stored enabled flag below shows that the box is read
    // when OK is pressed.
    SendMessageW(run.Item(IDC_SCHEDULE_ENABLED), BM_SETCHECK, BST_UNCHECKED, 0);
    const std::wstring longPath = L"C:\\" + std::wstring(300, L'a') + L".mp3";  // past 259 characters
    run.Type(IDC_SCHEDULE_FILE, longPath);
    run.Pick(2020, 5, 1, 10, 15);  // in the past: accepted
    ASSERT_TRUE(E2ePressButton(run.dialog, IDOK));
    // The dialog ends with 1, the value of IDOK; Cancel ends it with 2, the value of IDCANCEL.
    EXPECT_EQ(run.Finish(), 1);

    const ScheduledEvent event = OnlyEvent();
    EXPECT_EQ(event.name, L"Morning news");
    EXPECT_EQ(event.action, ScheduleActionPlayAndRecord);
    EXPECT_EQ(event.sourceType, ScheduleSourceFile);
    EXPECT_EQ(event.sourcePath, longPath);
    EXPECT_EQ(event.radioStationId, 0);
    // The picked wall time is converted by the injected clock. 1 May 2020 falls in summer time, so
    // 10:15 local is stored as 08:15 UTC.
    EXPECT_EQ(event.scheduledTime, clock_.Local(2020, 5, 1, 10, 15));
    EXPECT_EQ(event.repeatType, RepeatWeekdays);
    EXPECT_FALSE(event.enabled);
    EXPECT_EQ(event.durationMinutes, 45);
    EXPECT_EQ(event.stopAction, StopRecordingOnly);
    EXPECT_EQ(event.lastRun, 0);
}

TEST_F(AddScheduledEventDialog, ATimeInTheSpringGapIsStoredAsTheClockConvertsIt) {
    AddDialogRun run;
    ASSERT_NE(run.dialog, nullptr);
    run.Type(IDC_SCHEDULE_NAME, L"Gap");
    run.Pick(2026, 3, 29, 2, 30);  // no such wall time in this zone
    ASSERT_TRUE(E2ePressButton(run.dialog, IDOK));
    EXPECT_EQ(run.Finish(), 1);
    // Builds the same wall time with isdst -1. FromLocal reads the gap as standard time: 02:30
    // minus 3600 gives 01:30 UTC, which is 03:30 summer time. tm_year 126 is 2026 and tm_mon 2 is
    // March.
    std::tm gap{};
    gap.tm_year = 126;
    gap.tm_mon = 2;
    gap.tm_mday = 29;
    gap.tm_hour = 2;
    gap.tm_min = 30;
    gap.tm_isdst = -1;
    EXPECT_EQ(OnlyEvent().scheduledTime, clock_.FromLocal(gap));
}

TEST_F(AddScheduledEventDialog, TheThreeWarningsKeepItOpen) {
    AddDialogRun run;
    ASSERT_NE(run.dialog, nullptr);
    // Pressing OK at once brings up the name warning, because the name field starts empty.
    ASSERT_NO_FATAL_FAILURE(ExpectWarning(run, L"Please enter a name.", IDC_SCHEDULE_NAME));
    run.Type(IDC_SCHEDULE_NAME, L"Name");
    // The file field starts filled from the playlist, so it has to be emptied to reach the file
    // warning.
    run.Type(IDC_SCHEDULE_FILE, L"");
    ASSERT_NO_FATAL_FAILURE(ExpectWarning(run, L"Please select a file.", IDC_SCHEDULE_FILE));
    // With no favourites stored, the radio source has no station selected, which brings up the
    // third warning.
    run.Select(IDC_SCHEDULE_SOURCE, ScheduleSourceRadio);
    ASSERT_NO_FATAL_FAILURE(ExpectWarning(run, L"Please select a radio station.", IDC_SCHEDULE_RADIO));
    ASSERT_TRUE(E2ePressButton(run.dialog, IDCANCEL));
    EXPECT_EQ(run.Finish(), 2);
    EXPECT_TRUE(GetScheduledEvents().empty());
}

TEST_F(AddScheduledEventDialog, RadioShowsTheFavouritesAndStoresTheChosenOnesAddress) {
    const int32_t jazz = AddRadioFavorite(L"jazz Radio", L"http://127.0.0.1:1/jazz");
    const int32_t classic = AddRadioFavorite(L"Classic FM", L"http://127.0.0.1:1/classic");
    ASSERT_GT(jazz, 0);
    ASSERT_GT(classic, 0);
    AddDialogRun run;
    ASSERT_NE(run.dialog, nullptr);
    run.Type(IDC_SCHEDULE_NAME, L"Jazz");
    run.Select(IDC_SCHEDULE_SOURCE, ScheduleSourceRadio);
    // Choosing the radio source hides every file control and shows the station list with its
    // label.
    for (int id : {IDC_SCHEDULE_FILE, IDC_SCHEDULE_BROWSE, IDC_SCHEDULE_FILE_LABEL}) EXPECT_FALSE(run.Visible(id)) << id;
    for (int id : {IDC_SCHEDULE_RADIO, IDC_SCHEDULE_RADIO_LABEL}) EXPECT_TRUE(run.Visible(id)) << id;
    HWND radio = run.Item(IDC_SCHEDULE_RADIO);
    ASSERT_EQ(SendMessageW(radio, CB_GETCOUNT, 0, 0), 2);
    // When favourites exist, the first row is selected without the user choosing it.
    EXPECT_EQ(run.Selection(IDC_SCHEDULE_RADIO), 0);
    wchar_t text[64];
    SendMessageW(radio, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text));
    // The favourite added second is in row 0, so rows do not follow the order of insertion.
    EXPECT_STREQ(text, L"Classic FM");
    SendMessageW(radio, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, L"jazz Radio");
    run.Select(IDC_SCHEDULE_RADIO, 1);
    ASSERT_TRUE(E2ePressButton(run.dialog, IDOK));
    EXPECT_EQ(run.Finish(), 1);
    const ScheduledEvent event = OnlyEvent();
    EXPECT_EQ(event.sourceType, ScheduleSourceRadio);
    // Row 1 is jazz Radio, so the event stores that favourite's id and takes its address as the
    // source path.
    EXPECT_EQ(event.radioStationId, jazz);
    EXPECT_EQ(event.sourcePath, L"http://127.0.0.1:1/jazz");
}

TEST_F(AddScheduledEventDialog, ADurationPastTheLargestSigned32BitCountStoresZero) {
    struct DurationCase {
        const wchar_t* typed;
        int32_t stored;
    };
    // Every count up to 2147483647 is stored as typed. Anything larger, and an empty field, is
    // stored as 0.
    for (const DurationCase& c : {DurationCase{L"1", 1}, DurationCase{L"35791", 35791}, DurationCase{L"35792", 35792},
                                  DurationCase{L"71583", 71583}, DurationCase{L"2147483647", 2147483647},
                                  DurationCase{L"2147483648", 0}, DurationCase{L"4294967296", 0},
                                  DurationCase{L"12345678901", 0}, DurationCase{L"", 0}}) {
        // Labels each failure with the text that was typed for that case.
        SCOPED_TRACE(E2eToUtf8(c.typed));
        // Removes the previous case's event so OnlyEvent finds exactly one.
        for (const ScheduledEvent& old : GetScheduledEvents()) DeleteScheduledEvent(old.id);
        AddDialogRun run;
        ASSERT_NE(run.dialog, nullptr);
        run.Type(IDC_SCHEDULE_NAME, L"Duration");
        run.Type(IDC_SCHEDULE_DURATION, c.typed);
        ASSERT_TRUE(E2ePressButton(run.dialog, IDOK));
        ASSERT_EQ(run.Finish(), 1);
        EXPECT_EQ(OnlyEvent().durationMinutes, c.stored);
    }
}

TEST_F(AddScheduledEventDialog, EveryFieldHasItsLabelRightBeforeItAndNoMnemonicRepeats) {
    AddDialogRun run;
    ASSERT_NE(run.dialog, nullptr);
    // Both sources are checked because each one shows a different set of fields.
    for (int source : {ScheduleSourceFile, ScheduleSourceRadio}) {
        SCOPED_TRACE(source);
        run.Select(IDC_SCHEDULE_SOURCE, source);
        std::set<wchar_t> mnemonics;
        for (HWND child : E2eChildWindows(run.dialog)) {
            // Hidden controls are skipped, so controls used by only one source count only while
            // that source is shown.
            if (!IsWindowVisible(child)) continue;
            const std::wstring kind = E2eWindowClass(child);
            const std::wstring text = E2eWindowText(child);
            // An input field must directly follow, in window order, a visible static label that
            // has a mnemonic. GW_HWNDPREV returns that previous sibling.
            if (kind == L"Edit" || kind == L"ComboBox" || kind == DATETIMEPICK_CLASSW) {
                HWND label = GetWindow(child, GW_HWNDPREV);
                ASSERT_NE(label, nullptr);
                EXPECT_EQ(E2eWindowClass(label), L"Static") << GetDlgCtrlID(child);
                EXPECT_TRUE(IsWindowVisible(label)) << GetDlgCtrlID(child);
                EXPECT_NE(E2eMnemonic(E2eWindowText(label)), 0) << GetDlgCtrlID(child);
            } else if (const wchar_t key = E2eMnemonic(text)) {
                EXPECT_TRUE(mnemonics.insert(key).second) << "repeated: " << E2eToUtf8(text);
            }
        }
    }
}

}  // namespace
