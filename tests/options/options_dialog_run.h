// Dialog 500 from the test program's own copy of the resources, run modally
// on a thread of its own, so the test drives it by messages as a user's
// clicks and keys would.
#pragma once

#include <windows.h>

#include <atomic>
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
