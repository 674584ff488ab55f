// The small modal dialogs of the main window and the commands that run them:
// Open URL, Jump to Time and the read-only viewer of one information text.
// What a dialog hands back travels through g_Shell, never through its
// result, which is only 1 (OK) or 2 (Cancel).
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

// Ctrl+U: the Open URL dialog; the entered text becomes the one entry of the
// playlist and plays (a URL as a stream, anything else as a path).
void OpenUrlCommand();
INT_PTR CALLBACK OpenUrlDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The address the clipboard text offers the Open URL field: its first line
// when that begins with http:// or https:// in any case, else empty. Reads
// at most units characters and stops at a zero.
std::wstring ClipboardAddress(const wchar_t* text, size_t units);

// J: the Jump to Time dialog, prefilled with the position; OK seeks to the
// entered time (clamped to the track), text that gives no time does nothing.
void JumpToTimeCommand();
INT_PTR CALLBACK JumpToTimeDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The seconds a Jump to Time text names, tried as "h:m:s", then "m:s", then
// a plain number, each read from the start as formatted input reads them
// (blanks before a number skipped, trailing text ignored); parts have no
// range limits. -1 when no pattern matches or the value is not finite.
double ParseJumpTime(const wchar_t* text, size_t length);

// Shift with a digit: shows text under the caption in a read-only,
// multi-line field, all of it selected, for review character by character.
void ShowTagTextDialog(const std::wstring& caption, const std::wstring& text);
INT_PTR CALLBACK TagTextDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// text with every line break as CR LF, which a multi-line edit needs to show
// a break; lone LF and lone CR become CR LF.
std::wstring WithCrLfLineBreaks(const std::wstring& text);
