// Files given to the program: its own command line, and the hand-over from a
// second start to the running instance (one WM_COPYDATA per path, data tag 1
// for the first path and 2 for the others, the UTF-16 path with its
// terminator).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Paths handed over within this time of each other are played as one list.
constexpr UINT PendingFilesDelayMs = 300;

// The second start: hands every command-line argument that names an existing
// file or folder, made absolute, to the running instance's main window. Waits
// a few seconds for that window when the first instance is still starting;
// sends nothing when it never appears.
void HandOverToRunningInstance();

// Appends the usable command-line arguments, made absolute, to the playlist.
void AddCommandLineFiles();

// The path of a hand-over message, when the message is one: tag 1 or 2, data
// present, a terminating zero within cbData, and an existing file or folder.
// The result is made absolute. False for anything else.
bool ReadHandOverPath(const COPYDATASTRUCT* data, std::wstring* path);

// WM_COPYDATA of the main window: a path that arrives within 300 ms of window
// creation, while the command line already filled the playlist, joins it;
// any other goes to the pending files and restarts TIMER_PENDING_FILES.
void HandleHandOver(HWND window, const COPYDATASTRUCT* data);

// TIMER_PENDING_FILES: the pending files become the playlist and play.
void PlayPendingFiles(HWND window);
