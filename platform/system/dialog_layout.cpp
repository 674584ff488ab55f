/*
 * Lays out the controls of a resizable dialog and gives tab-page dialogs the theme's tab
 * background, finding the theme library at run time so the program needs no link to it.
 */
#include <windows.h>

#include <algorithm>

#include "platform/system/system.h"

void PlaceDialogControl(HWND dialog, const DialogPlace& place, int width, int height) {
    // The RECT only carries the four dialog-unit values through MapDialogRect, so right and bottom
    // come back as width and height in pixels, not edges.
    RECT units = {place.x, place.y, place.width, place.height};
    MapDialogRect(dialog, &units);
    // The client size is added only for stretched values; e.g. x of -10 units mapped to -15
    // pixels, in a 300-pixel client, lands at 285.
    const int x = units.left + ((place.stretch & PlaceFromRight) ? width : 0);
    const int y = units.top + ((place.stretch & PlaceFromBottom) ? height : 0);
    const int w = units.right + ((place.stretch & PlaceWidthGrows) ? width : 0);
    const int h = units.bottom + ((place.stretch & PlaceHeightGrows) ? height : 0);
    SetWindowPos(GetDlgItem(dialog, place.id), nullptr, x, y, std::max(w, 0), std::max(h, 0),
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void UseTabPageBackground(HWND dialog) {
    // Looked up rather than imported: the program binds no theme library at
    // start, and without one the classic colours match anyway.
    using EnableTextureFn = HRESULT(WINAPI*)(HWND, DWORD);
    HMODULE theme = GetModuleHandleW(L"uxtheme.dll");
    if (theme == nullptr) theme = LoadLibraryExW(L"uxtheme.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (theme == nullptr) return;
    auto enable = reinterpret_cast<EnableTextureFn>(
        reinterpret_cast<void*>(GetProcAddress(theme, "EnableThemeDialogTexture")));
    const DWORD kEnableTabTexture = 0x6;  // ETDT_ENABLETAB
    if (enable != nullptr) enable(dialog, kEnableTabTexture);
}
