// Dialog 600 from this program's own copy of the resources, run modally on a
// thread of its own and driven from the test by messages, as the keys and
// the OK button would drive it.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "options/hotkeys.h"
#include "resources/dialog_ids.h"
#include "tests/support/e2e.h"

namespace {

// The dialog of one thread: the first "#32770" of that thread that holds the
// hotkey control.
HWND FindHotkeyDialog(DWORD threadId) {
    struct Search {
        HWND found = nullptr;
    } search;
    EnumThreadWindows(
        threadId,
        [](HWND window, LPARAM param) -> BOOL {
            auto* s = reinterpret_cast<Search*>(param);
            if (E2eWindowClass(window) == L"#32770" && GetDlgItem(window, IDC_HOTKEY_KEY) != nullptr) {
                s->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Runs the dialog with a request on its own thread until it ends.
struct DialogRun {
    HotkeyEditRequest request;
    INT_PTR result = -1;
    std::thread thread;
    HWND dialog = nullptr;
    std::atomic<DWORD> threadId{0};

    explicit DialogRun(const HotkeyEditRequest& start) : request(start) {
        thread = std::thread([this] {
            threadId = GetCurrentThreadId();
            result = DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_HOTKEY), nullptr, HotkeyDialogProc,
                                     reinterpret_cast<LPARAM>(&request));
        });
        E2eWaitFor([&] { return threadId != 0 && (dialog = FindHotkeyDialog(threadId)) != nullptr; });
    }
    // The dialog's result once it has closed.
    INT_PTR Finish() {
        E2eWaitForWindowGone(dialog);
        if (thread.joinable()) thread.join();
        return result;
    }
    ~DialogRun() {
        if (dialog != nullptr && IsWindow(dialog)) E2ePressButton(dialog, IDCANCEL);
        if (thread.joinable()) thread.join();
    }
};

struct DialogCase {
    const char* name;
    HotkeyEditRequest start;
    int setKey;  // HKM_SETHOTKEY value, or -1 to leave the control as opened
    int setRow;  // CB_SETCURSEL row, or -1 to leave it
    const wchar_t* caption;
    WORD shownKey;            // HKM_GETHOTKEY right after opening
    const wchar_t* warning;   // text of the box OK brings up; null when it closes
    HotkeyEditRequest after;  // the request once OK closed the dialog
};

const HotkeyEditRequest kNone{};

const DialogCase kCases[] = {
    {"no key", {0, 0, 3, false}, -1, -1, L"Add Global Hotkey", 0, L"Please enter a hotkey.", kNone},
    {"letter alone",
     {0, 0, 0, false},
     'P',
     -1,
     L"Add Global Hotkey",
     0,
     L"Global hotkeys require at least one modifier key (Ctrl, Alt, or Shift).",
     kNone},
    {"Ctrl+Alt+P on row 34",
     {0, 0, 0, false},
     MAKEWORD('P', HOTKEYF_CONTROL | HOTKEYF_ALT),
     34,
     L"Add Global Hotkey",
     0,
     nullptr,
     {MOD_CONTROL | MOD_ALT, 'P', 34, false}},
    {"edit of a Win binding",
     {MOD_WIN | MOD_CONTROL, 'K', 5, true},
     -1,
     -1,
     L"Edit Global Hotkey",
     MAKEWORD('K', HOTKEYF_CONTROL),
     nullptr,
     {MOD_CONTROL, 'K', 5, true}},
    {"Shift with an extended key",
     {0, 0, 0, false},
     MAKEWORD(VK_LEFT, HOTKEYF_SHIFT | HOTKEYF_EXT),
     31,
     L"Add Global Hotkey",
     0,
     nullptr,
     {MOD_SHIFT, VK_LEFT, 31, false}},
};

TEST(HotkeyDialog, RefusesWhatCannotBeRegisteredAndHandsBackTheBinding) {
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_HOTKEY_CLASS};
    ASSERT_TRUE(InitCommonControlsEx(&controls));
    for (const DialogCase& c : kCases) {
        SCOPED_TRACE(c.name);
        DialogRun run(c.start);
        ASSERT_NE(run.dialog, nullptr);
        EXPECT_EQ(E2eWindowText(run.dialog), c.caption);

        HWND actions = GetDlgItem(run.dialog, IDC_HOTKEY_ACTION);
        EXPECT_EQ(SendMessageW(actions, CB_GETCOUNT, 0, 0), HotkeyActionCount);
        EXPECT_EQ(SendMessageW(actions, CB_GETCURSEL, 0, 0), c.start.actionIndex);
        HWND key = GetDlgItem(run.dialog, IDC_HOTKEY_KEY);
        EXPECT_EQ(static_cast<WORD>(SendMessageW(key, HKM_GETHOTKEY, 0, 0)), c.shownKey);

        if (c.setKey >= 0) SendMessageW(key, HKM_SETHOTKEY, static_cast<WPARAM>(c.setKey), 0);
        if (c.setRow >= 0) SendMessageW(actions, CB_SETCURSEL, static_cast<WPARAM>(c.setRow), 0);
        ASSERT_TRUE(E2ePressButton(run.dialog, IDOK));

        if (c.warning != nullptr) {
            E2eMessageBox box;
            ASSERT_TRUE(E2eWaitForMessageBox(GetCurrentProcessId(), &box, c.warning));
            EXPECT_EQ(box.caption, L"Error");
            ASSERT_TRUE(E2ePressButton(box.window, IDOK));
            ASSERT_TRUE(E2eWaitForWindowGone(box.window));
            // Refused: the dialog is still there for another try.
            EXPECT_TRUE(IsWindow(run.dialog));
            ASSERT_TRUE(E2ePressButton(run.dialog, IDCANCEL));
            EXPECT_EQ(run.Finish(), IDCANCEL);
            continue;
        }
        EXPECT_EQ(run.Finish(), IDOK);
        EXPECT_EQ(run.request.modifiers, c.after.modifiers);
        EXPECT_EQ(run.request.virtualKey, c.after.virtualKey);
        EXPECT_EQ(run.request.actionIndex, c.after.actionIndex);
    }
}

}  // namespace
