// The shell's process-wide record: the main window and what hangs off it.
// It lives below the features because every one of them posts to the main
// window or owns a box on it.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

// Program name: the initial window title and the caption of the start-up
// and playback error boxes.
constexpr const wchar_t* AppTitle = L"Corvanta";

struct ShellState {
    // Set first thing in WM_CREATE; owner of dialogs and message boxes and the
    // target of every posted message. Null before and after the window lives.
    // The audio library's update thread reads it too (its syncs post to the
    // window): a single pointer-sized read, and the window outlives every
    // stream, because the audio library is freed in WM_DESTROY before this
    // is cleared.
    HWND MainWindow = nullptr;
    // Null while there is no status bar; every status update is then skipped.
    HWND StatusBarWindow = nullptr;
    HACCEL Accelerators = nullptr;
    // GetTickCount() when WM_CREATE started the timers; a hand-over within
    // 300 ms of it joins the playlist that the command line made.
    DWORD WindowCreationTick = 0;
    // True once WM_CREATE is past the audio start-up, the last step that can
    // fail. A window whose creation failed is torn down without saving
    // anything, so a failed start leaves the settings file as it was.
    bool StartupComplete = false;
    // Paths from a second start, waiting for TIMER_PENDING_FILES.
    std::vector<std::wstring> PendingFiles;

    // True only while the notification area holds our icon: set when an add
    // succeeded, so a failed add is tried again at the next hide.
    bool TrayIconShown = false;
    NOTIFYICONDATAW TrayIconData{};

    // What the small dialogs hand back to their commands.
    std::wstring OpenUrlText;       // the address entered; empty for none
    double JumpTimeSeconds = -1.0;  // the time entered; -1 for none
    std::wstring TagDialogCaption;  // the field name the viewer shows
    std::wstring TagDialogText;     // the text the viewer shows
};

extern ShellState g_Shell;
