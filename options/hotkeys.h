// Global hotkeys: key combinations registered system-wide on the main
// window, each tied to one row of the action table, so playback can be
// controlled while another program has the focus. The bindings live in the
// [Hotkeys] section of the settings file, which only this file reads and
// writes.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One action a hotkey can run: the command it posts and the name the user
// picks it by.
struct HotkeyAction {
    int32_t commandId;
    const wchar_t* label;
};

constexpr int HotkeyActionCount = 35;

// The actions, in the order the settings file and the Options list number
// them; a binding stores the row index.
extern const HotkeyAction HotkeyActionTable[HotkeyActionCount];

struct HotkeyBinding {
    int32_t id = 0;           // the RegisterHotKey id and the wParam of WM_HOTKEY
    uint32_t modifiers = 0;   // MOD_ALT | MOD_CONTROL | MOD_SHIFT | MOD_WIN
    uint32_t virtualKey = 0;  // virtual-key code
    int32_t actionIndex = 0;  // row of HotkeyActionTable
};

struct HotkeyRegistry {
    // In the order of the settings file and of the Options list.
    std::vector<HotkeyBinding> HotkeyBindings;
    // Given to every binding loaded or added, then incremented; never reset,
    // so the id of a removed binding is not given out again while the
    // program runs. Ids are not stored in the settings file.
    int32_t NextHotkeyId = 1;
};

extern HotkeyRegistry g_HotkeyRegistry;

// One "Hotkey<i>" value, "modifiers,key,row" in decimal. False when any of
// the three fields is missing or the row is not one of the table; the
// modifiers and the key are taken as written. Reads at most length
// characters of text (stopping early at a zero). The id is left alone.
bool ParseHotkeyValue(const wchar_t* text, size_t length, HotkeyBinding* binding);

// Reads [Hotkeys] of the settings file (g_Settings.IniPath) into
// g_Settings.HotkeysEnabled and the binding list, which it replaces;
// malformed lines are skipped. Call once at start, after LoadSettings and
// before the main window exists.
void LoadHotkeys();

// Writes [Hotkeys] from the current state: Enabled, Count and one Hotkey<i>
// per binding. Lines of earlier, longer lists are left in the file; Count
// tells which lines count.
void SaveHotkeys();

// Registers every binding with the main window, when it exists and hotkeys
// are enabled. A combination another program holds simply does not fire;
// its binding stays in the list.
void RegisterAllHotkeys();

// Unregisters every binding from the main window, whether hotkeys are
// enabled or not.
void UnregisterAllHotkeys();

// WM_HOTKEY: the first binding with this id posts its action's command to
// the window, which runs it through the ordinary dispatch. Unknown ids do
// nothing.
void HandleHotkeyMessage(HWND window, WPARAM hotkeyId);

// Names a combination for the Options list, such as "Ctrl+Alt+P"; a key
// without a name is shown by its code, such as "Shift+0xE8".
std::wstring FormatHotkeyText(uint32_t modifiers, uint32_t virtualKey);

// One binding as dialog 600 edits it. The caller fills it (virtualKey 0 for
// none) and passes it as the creation parameter; after OK it holds what the
// user chose. isEdit picks the caption.
struct HotkeyEditRequest {
    uint32_t modifiers = 0;
    uint32_t virtualKey = 0;
    int32_t actionIndex = 0;
    bool isEdit = false;
};

// Dialog 600, run modally with a HotkeyEditRequest* as the parameter. Ends
// with 1 (the request holds the new binding, with at least one of Ctrl, Alt
// or Shift and never Win) or 2 (Cancel). An empty key or one without a
// modifier is refused with a warning box and the dialog stays open.
INT_PTR CALLBACK HotkeyDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
