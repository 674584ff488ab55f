// The application shell's own names: what a second start looks for, the
// test-visible playlist query, and the path helper of the hand-over. The
// shared services (command ids, the shell record, speech, text utilities)
// come from core/.
#pragma once

#include <windows.h>

#include <string>

#include "core/core.h"

// Class of the main window; a second start finds the first by it.
constexpr const wchar_t* WindowClassName = L"CorvantaWindow";
constexpr const wchar_t* SingleInstanceMutexName = L"CorvantaSingleInstance";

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
