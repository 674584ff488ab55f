#include <windows.h>

#include <algorithm>

#include "platform/system/system.h"

void PlaceDialogControl(HWND dialog, const DialogPlace& place, int width, int height) {
    RECT units = {place.x, place.y, place.width, place.height};
    MapDialogRect(dialog, &units);
    const int x = units.left + ((place.stretch & PlaceFromRight) ? width : 0);
    const int y = units.top + ((place.stretch & PlaceFromBottom) ? height : 0);
    const int w = units.right + ((place.stretch & PlaceWidthGrows) ? width : 0);
    const int h = units.bottom + ((place.stretch & PlaceHeightGrows) ? height : 0);
    SetWindowPos(GetDlgItem(dialog, place.id), nullptr, x, y, std::max(w, 0), std::max(h, 0),
                 SWP_NOZORDER | SWP_NOACTIVATE);
}
