// The text of a dialog control, for the dialogs of every feature.
#pragma once

#include <windows.h>

#include <string>

// The whole text of a control, however long; empty for none.
std::wstring ControlText(HWND control);
