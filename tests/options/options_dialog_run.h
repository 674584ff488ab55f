// Dialog 500 from the test program's own copy of the resources, run modally
// on a thread of its own, so the test drives it by messages as a user's
// clicks and keys would.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

class OptionsDialogRun {
  public:
    // Returns once the dialog is shown, filled by its WM_INITDIALOG; dialog
    // stays null when it did not come.
    OptionsDialogRun();
    // Cancels a dialog still open.
    ~OptionsDialogRun();
    OptionsDialogRun(const OptionsDialogRun&) = delete;
    OptionsDialogRun& operator=(const OptionsDialogRun&) = delete;

    HWND Item(int id) const { return GetDlgItem(dialog, id); }
    // Presses a button and gives the dialog's result once it has closed.
    INT_PTR Press(int button);
    // The dialog's result once it has closed by itself (-1 when it stays).
    INT_PTR Result();
    // The window that has the focus on the dialog's thread.
    HWND Focus() const;

    HWND dialog = nullptr;

  private:
    INT_PTR result_ = -1;
    std::thread thread_;
    std::atomic<DWORD> threadId_{0};
};

// The text of a combo box's selected item; "(none)" without a selection.
std::wstring SelectedText(HWND list);

// One case of what OK stores: the settings text loaded first, what the
// dialog shows at opening, what the user changes, and what the settings hold
// after OK.
struct OptionsValueCase {
    const char* name;
    std::wstring ini;
    std::function<void(OptionsDialogRun&)> atOpening;
    std::function<void(OptionsDialogRun&)> change;
    std::function<void()> afterOk;
};

// Opens the dialog over the settings loaded, runs the case's checks at
// opening and its changes, presses OK and runs its checks after.
void RunThroughOk(const OptionsValueCase& c);
