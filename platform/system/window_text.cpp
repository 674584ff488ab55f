/*
 * Reads a control's whole text, sizing the buffer from the reported length plus room for the
 * terminator.
 */
#include "platform/system/system.h"

std::wstring ControlText(HWND control) {
    int length = GetWindowTextLengthW(control);
    if (length <= 0) return std::wstring();
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    int read = GetWindowTextW(control, &text[0], length + 1);
    text.resize(read > 0 ? static_cast<size_t>(read) : 0);
    return text;
}
