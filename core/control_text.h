// Texts of dialog controls, for the dialogs of every feature.
#pragma once

#include <windows.h>

#include <string>

// The whole text of a control, however long; empty for none.
std::wstring ControlText(HWND control);

// Characters of the file-name buffer an Open dialog of the program gets:
// room for a multiple selection, or one long path.
constexpr DWORD OpenFileBufferChars = 32768;
