/*
 * Starts the Options dialog modally on a thread of its own and waits until it is shown, so a test
 * can drive it by messages from the test's thread. Press or Result waits for the window to go,
 * joins the thread and returns DialogBoxParamW's result. The destructor cancels a dialog still
 * open and joins. RunThroughOk runs a case's checks at opening, then its changes, then OK, then
 * its checks after.
 */
#include "tests/options/options_dialog_run.h"

#include <gtest/gtest.h>

#include "options/options.h"
#include "resources/dialog_ids.h"
#include "tests/support/e2e.h"

namespace {

// The Options dialog of one thread.
HWND FindOptionsDialog(DWORD threadId) {
    HWND found = nullptr;
    EnumThreadWindows(
        threadId,
        [](HWND window, LPARAM param) -> BOOL {
            // #32770 is the dialog class; the tab control tells the Options dialog apart from any
            // other dialog on that thread.
            if (E2eWindowClass(window) == L"#32770" && GetDlgItem(window, IDC_OPTIONS_TABS) != nullptr) {
                *reinterpret_cast<HWND*>(param) = window;
                // FALSE stops the enumeration at the first match.
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

}  // namespace

OptionsDialogRun::OptionsDialogRun() {
    thread_ = std::thread([this] {
        threadId_ = GetCurrentThreadId();
        result_ =
            DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_OPTIONS), nullptr, OptionsDialogProc, 0);
    });
    // The dialog exists before WM_INITDIALOG has filled it, and is shown after.
    E2eWaitFor([&] {
        // threadId_ stays 0 until the new thread has started, and the search needs it.
        return threadId_ != 0 && (dialog = FindOptionsDialog(threadId_)) != nullptr && IsWindowVisible(dialog);
    });
}

OptionsDialogRun::~OptionsDialogRun() {
    if (dialog != nullptr && IsWindow(dialog)) E2ePressButton(dialog, IDCANCEL);
    if (thread_.joinable()) thread_.join();
}

INT_PTR OptionsDialogRun::Press(int button) {
    E2ePressButton(dialog, button);
    return Result();
}

INT_PTR OptionsDialogRun::Result() {
    // A dialog that stays open gives -1 and leaves the thread running, for the destructor to
    // cancel and join.
    if (!E2eWaitForWindowGone(dialog)) return -1;
    if (thread_.joinable()) thread_.join();
    return result_;
}

HWND OptionsDialogRun::Focus() const {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(threadId_, &info) ? info.hwndFocus : nullptr;
}

std::wstring SelectedText(HWND list) {
    LRESULT item = SendMessageW(list, CB_GETCURSEL, 0, 0);
    if (item < 0) return L"(none)";
    std::wstring text(static_cast<size_t>(SendMessageW(list, CB_GETLBTEXTLEN, item, 0)) + 1, L'\0');
    text.resize(static_cast<size_t>(SendMessageW(list, CB_GETLBTEXT, item, reinterpret_cast<LPARAM>(&text[0]))));
    return text;
}

void RunThroughOk(const OptionsValueCase& c) {
    OptionsDialogRun run;
    ASSERT_NE(run.dialog, nullptr);
    if (c.atOpening) c.atOpening(run);
    if (c.change) c.change(run);
    ASSERT_EQ(run.Press(IDOK), IDOK);
    c.afterOk();
}
