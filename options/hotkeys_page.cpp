// The Global Hotkeys page: the binding list of the hotkey registry, edited
// in place through dialog 600. Each change is registered with the main
// window and written to the settings file at once.
#include <windows.h>

#include <string>
#include <vector>

#include "core/core.h"
#include "options/feature_pages.h"
#include "options/hotkeys.h"
#include "options/page_controls.h"
#include "resources/dialog_ids.h"
#include "settings/settings.h"

namespace {

// Looked up on each call rather than stored, so these helpers need only the page's dialog handle.
HWND List(HWND dialog) { return GetDlgItem(dialog, IDC_HOTKEYS_LIST); }

// Builds the combination's text, then " - ", then the action label; a row outside the table leaves
// the line ending in " - " rather than reading past HotkeyActionTable.
std::wstring BindingLine(const HotkeyBinding& binding) {
    std::wstring line = FormatHotkeyText(binding.modifiers, binding.virtualKey) + L" - ";
    if (binding.actionIndex >= 0 && binding.actionIndex < HotkeyActionCount)
        line += HotkeyActionTable[binding.actionIndex].label;
    return line;
}

void InsertLine(HWND dialog, int index, const HotkeyBinding& binding) {
    const std::wstring line = BindingLine(binding);
    SendMessageW(List(dialog), LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(line.c_str()));
}

// The selected line when it names a binding; -1 otherwise.
int SelectedBinding(HWND dialog) {
    // LB_GETCURSEL gives a negative value when nothing is selected; the check against the binding
    // count also rejects an item past the vector, so callers can index HotkeyBindings directly.
    // With three bindings, item 3 gives -1.
    const LRESULT item = SendMessageW(List(dialog), LB_GETCURSEL, 0, 0);
    const auto count = static_cast<LRESULT>(g_HotkeyRegistry.HotkeyBindings.size());
    return item >= 0 && item < count ? static_cast<int>(item) : -1;
}

// Dialog 600 over request; true after its OK.
bool RunHotkeyDialog(HWND dialog, HotkeyEditRequest& request) {
    return DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_HOTKEY), dialog, HotkeyDialogProc,
                           reinterpret_cast<LPARAM>(&request)) == IDOK;
}

// Acts only when the box differs from the setting, so a click that leaves it unchanged neither
// re-registers nor rewrites the file.
void SwitchHotkeys(HWND dialog) {
    const bool on = IsChecked(dialog, IDC_HOTKEYS_ENABLED);
    if (on == g_Settings.HotkeysEnabled) return;
    g_Settings.HotkeysEnabled = on;
    if (on) RegisterAllHotkeys();
    else UnregisterAllHotkeys();
    SaveHotkeys();
}

void AddBinding(HWND dialog) {
    HotkeyEditRequest request;
    if (!RunHotkeyDialog(dialog, request)) return;
    HotkeyBinding binding;
    // Post-increment: a binding added when NextHotkeyId is 7 gets id 7, and the next one gets 8.
    binding.id = g_HotkeyRegistry.NextHotkeyId++;
    binding.modifiers = request.modifiers;
    binding.virtualKey = request.virtualKey;
    binding.actionIndex = request.actionIndex;
    g_HotkeyRegistry.HotkeyBindings.push_back(binding);
    // Appending at -1 matches the push_back, so list item i stays binding i, which SelectedBinding
    // relies on.
    InsertLine(dialog, -1, binding);
    // RegisterAllHotkeys covers every binding, so all are released first and then registered again
    // together with the new one.
    UnregisterAllHotkeys();
    RegisterAllHotkeys();
    SaveHotkeys();
}

void EditBinding(HWND dialog) {
    const int index = SelectedBinding(dialog);
    if (index < 0) return;
    // A reference into the vector; the fields change only after the dialog's OK, so Cancel leaves
    // the binding untouched.
    HotkeyBinding& binding = g_HotkeyRegistry.HotkeyBindings[static_cast<size_t>(index)];
    HotkeyEditRequest request;
    request.modifiers = binding.modifiers;
    request.virtualKey = binding.virtualKey;
    request.actionIndex = binding.actionIndex;
    request.isEdit = true;
    if (!RunHotkeyDialog(dialog, request)) return;
    HWND window = g_Shell.MainWindow;
    // The old combination is released by id before the fields change; the id itself stays, so
    // HandleHotkeyMessage still finds the binding.
    if (window != nullptr) UnregisterHotKey(window, binding.id);
    binding.modifiers = request.modifiers;
    binding.virtualKey = request.virtualKey;
    binding.actionIndex = request.actionIndex;
    // A combination another program holds fails here and simply does not
    // fire, as at start.
    if (window != nullptr && g_Settings.HotkeysEnabled)
        RegisterHotKey(window, binding.id, binding.modifiers, binding.virtualKey);
    // Deleting and reinserting at the same index replaces the text in place; the selection is set
    // again because deleting the line clears it.
    SendMessageW(List(dialog), LB_DELETESTRING, static_cast<WPARAM>(index), 0);
    InsertLine(dialog, index, binding);
    SendMessageW(List(dialog), LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SaveHotkeys();
}

void RemoveBinding(HWND dialog) {
    const int index = SelectedBinding(dialog);
    if (index < 0) return;
    std::vector<HotkeyBinding>& bindings = g_HotkeyRegistry.HotkeyBindings;
    // The id is read from the element, so it must be unregistered before the erase.
    if (g_Shell.MainWindow != nullptr) UnregisterHotKey(g_Shell.MainWindow, bindings[static_cast<size_t>(index)].id);
    bindings.erase(bindings.begin() + index);
    SendMessageW(List(dialog), LB_DELETESTRING, static_cast<WPARAM>(index), 0);
    const int count = static_cast<int>(bindings.size());
    // Selects the line that took the removed one's place, or the new last line: removing index 2
    // of three leaves count 2, so index 1 is selected.
    if (count > 0) SendMessageW(List(dialog), LB_SETCURSEL, static_cast<WPARAM>(index < count ? index : count - 1), 0);
    SaveHotkeys();
}

}  // namespace

void FillHotkeysPage(HWND dialog) {
    SetCheck(dialog, IDC_HOTKEYS_ENABLED, g_Settings.HotkeysEnabled);
    // Lines are added in vector order, so each list index matches its binding's index.
    for (const HotkeyBinding& binding : g_HotkeyRegistry.HotkeyBindings) InsertLine(dialog, -1, binding);
}

bool HandleHotkeysCommand(HWND dialog, int id, int code) {
    if (id != IDC_HOTKEYS_ENABLED && id != IDC_HOTKEYS_ADD && id != IDC_HOTKEYS_EDIT && id != IDC_HOTKEYS_REMOVE)
        return false;
    // The page's own ids are claimed even for other notifications, so no other handler receives
    // them; only clicks act.
    if (code != BN_CLICKED) return true;
    switch (id) {
        case IDC_HOTKEYS_ENABLED: SwitchHotkeys(dialog); break;
        case IDC_HOTKEYS_ADD: AddBinding(dialog); break;
        case IDC_HOTKEYS_EDIT: EditBinding(dialog); break;
        default: RemoveBinding(dialog); break;
    }
    return true;
}
