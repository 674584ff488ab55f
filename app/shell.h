// The application shell's state and names: the main window and what hangs
// off it, the names a second start looks for, and the helpers the shell
// shares with the other folders (command ids, speech, text utilities).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "app/commands.h"
#include "app/speech.h"
#include "app/text_utils.h"

// Program name: the initial window title and the caption of the start-up
// error boxes.
constexpr const wchar_t* AppTitle = L"Corvanta";
// Class of the main window; a second start finds the first by it.
constexpr const wchar_t* WindowClassName = L"CorvantaWindow";
constexpr const wchar_t* SingleInstanceMutexName = L"CorvantaSingleInstance";

struct ShellState {
    // Set first thing in WM_CREATE; owner of dialogs and message boxes and the
    // target of every posted message. Null before and after the window lives.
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
};

extern ShellState g_Shell;

// Test-visible query of the playlist, for the end-to-end tests and for
// diagnosis: SendMessage(main window, WM_USER_QUERY_PLAYLIST, reply window,
// 0). The main window sends the reply window one WM_COPYDATA per playlist
// entry (dwData = the entry's index, lpData = its UTF-16 path with the
// terminator) and returns the entry count; the current index is not told.
// Read-only: nothing in the player changes.
#define WM_USER_QUERY_PLAYLIST (WM_USER + 50)
// The same for the playlist's current index: SendMessage(main window,
// WM_USER_QUERY_CURRENT_INDEX, 0, 0) returns it (-1 for none).
#define WM_USER_QUERY_CURRENT_INDEX (WM_USER + 51)
// What is heard, for the end-to-end tests: SendMessage(main window,
// WM_USER_QUERY_OUTPUT_PEAKS, 0, 0) returns the largest magnitude of each
// side of what the output mixed for the device since the previous query, in
// millionths of full scale: the left side in the low 32 bits, the right in
// the high 32. Nothing in the player changes.
#define WM_USER_QUERY_OUTPUT_PEAKS (WM_USER + 52)

// The full form of a path as GetFullPathNameW makes it, against this
// process's working folder; the path itself when that fails.
std::wstring MakeAbsolutePath(const std::wstring& path);
