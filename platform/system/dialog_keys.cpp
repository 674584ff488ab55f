/*
 * Gives a dialog's list control its own Enter, Delete and Escape: asked through WM_GETDLGCODE, it
 * claims those keys, then turns their key-downs into the enter or remove callback, or a Cancel
 * command to the dialog. Every other message, and every other key, goes on to the previous
 * procedure.
 */
#include "platform/system/system.h"

#include <algorithm>

bool AsksForKey(LPARAM getDlgCodeParam, std::initializer_list<WPARAM> keys) {
    const MSG* pending = reinterpret_cast<const MSG*>(getDlgCodeParam);
    return pending != nullptr && std::find(keys.begin(), keys.end(), pending->wParam) != keys.end();
}

LRESULT HandleDialogListKeys(HWND list, UINT message, WPARAM wParam, LPARAM lParam, WNDPROC previous,
                             DialogListKeys keys) {
    HWND dialog = GetParent(list);
    switch (message) {
        case WM_GETDLGCODE:
            // Delete is claimed only when a remove callback is given, so without one the key stays
            // with the dialog manager.
            if (keys.remove ? AsksForKey(lParam, {VK_RETURN, VK_ESCAPE, VK_DELETE})
                            : AsksForKey(lParam, {VK_RETURN, VK_ESCAPE}))
                return DLGC_WANTALLKEYS;
            break;
        case WM_KEYDOWN:
            if (wParam == VK_RETURN) {
                keys.enter(dialog);
                return 0;
            }
            if (wParam == VK_DELETE && keys.remove) {
                keys.remove(dialog);
                return 0;
            }
            if (wParam == VK_ESCAPE) {
                SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
                return 0;
            }
            break;
        default: break;
    }
    return CallWindowProcW(previous, list, message, wParam, lParam);
}
