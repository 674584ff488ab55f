// The hotkey bindings: the action table, the [Hotkeys] section of the
// settings file, registration with the main window and WM_HOTKEY.
#include "options/hotkeys.h"

#include <cwchar>
#include <cwctype>

#include "core/core.h"
#include "settings/settings.h"
#include "settings/settings_reader.h"
#include "settings/settings_writer.h"

const HotkeyAction HotkeyActionTable[HotkeyActionCount] = {
    {CMD_PLAY_PAUSE, L"Play/Pause"},
    {CMD_PLAY, L"Play"},
    {CMD_PAUSE, L"Pause"},
    {CMD_STOP, L"Stop"},
    {CMD_PREVIOUS, L"Previous Track"},
    {CMD_NEXT, L"Next Track"},
    {CMD_SEEK_BACKWARD, L"Seek Backward"},
    {CMD_SEEK_FORWARD, L"Seek Forward"},
    {CMD_PREVIOUS_SEEK_AMOUNT, L"Previous Seek Unit"},
    {CMD_NEXT_SEEK_AMOUNT, L"Next Seek Unit"},
    {CMD_SPEAK_SEEK_AMOUNT, L"Speak Seek Unit"},
    {CMD_VOLUME_UP, L"Volume Up"},
    {CMD_VOLUME_DOWN, L"Volume Down"},
    {CMD_SPEAK_ELAPSED, L"Speak Elapsed"},
    {CMD_SPEAK_REMAINING, L"Speak Remaining"},
    {CMD_SPEAK_TOTAL, L"Speak Total"},
    {CMD_SPEAK_NOW_PLAYING, L"Speak Now Playing"},
    {CMD_PREVIOUS_EFFECT, L"Previous Effect"},
    {CMD_NEXT_EFFECT, L"Next Effect"},
    {CMD_INCREASE_EFFECT, L"Increase Effect"},
    {CMD_DECREASE_EFFECT, L"Decrease Effect"},
    {CMD_TOGGLE_CYCLE_VOLUME, L"Toggle Volume"},
    {CMD_TOGGLE_CYCLE_PITCH, L"Toggle Pitch"},
    {CMD_TOGGLE_CYCLE_TEMPO, L"Toggle Tempo"},
    {CMD_TOGGLE_CYCLE_RATE, L"Toggle Rate"},
    {CMD_TOGGLE_REVERB, L"Toggle Reverb"},
    {CMD_TOGGLE_ECHO, L"Toggle Echo"},
    {CMD_TOGGLE_EQ, L"Toggle EQ"},
    {CMD_TOGGLE_COMPRESSOR, L"Toggle Compressor"},
    {CMD_TOGGLE_STEREO_WIDTH, L"Toggle Stereo Width"},
    {CMD_TOGGLE_CENTER_CANCEL, L"Toggle Center Cancel"},
    {CMD_TOGGLE_WINDOW, L"Toggle Window"},
    {CMD_YOUTUBE, L"YouTube Search"},
    {CMD_TOGGLE_RECORDING, L"Toggle Recording"},
    {CMD_SHUFFLE, L"Toggle Shuffle"},
};

HotkeyRegistry g_HotkeyRegistry;

namespace {

const wchar_t kSection[] = L"Hotkeys";

// Characters read of one Hotkey<i> value.
constexpr DWORD kValueChars = 64;

// More lines than there are distinct combinations (16 modifier masks by 256
// key codes) cannot all be bindings; a garbled Count is cut to this rather
// than reading the file billions of times at start.
constexpr int kMostBindings = 16 * 256;

// One decimal field at pos: leading blanks, an optional sign, at least one
// digit. Values past the 32-bit range are held at its end. An unsigned field
// written negative wraps as the C library's unsigned conversion does.
bool ReadField(const wchar_t* text, size_t length, size_t& pos, bool isSigned, int64_t& value) {
    while (pos < length && text[pos] != L'\0' && iswspace(text[pos])) ++pos;
    bool negative = false;
    if (pos < length && (text[pos] == L'+' || text[pos] == L'-')) {
        negative = text[pos] == L'-';
        ++pos;
    }
    const int64_t limit = isSigned ? (negative ? 2147483648LL : 2147483647LL) : 4294967295LL;
    size_t digits = 0;
    int64_t magnitude = 0;
    while (pos < length && text[pos] >= L'0' && text[pos] <= L'9') {
        magnitude = magnitude * 10 + (text[pos] - L'0');
        if (magnitude > limit) magnitude = limit;
        ++pos;
        ++digits;
    }
    if (digits == 0) return false;
    if (isSigned) {
        value = negative ? -magnitude : magnitude;
    } else {
        value = negative && magnitude != limit ? (4294967296LL - magnitude) % 4294967296LL : magnitude;
    }
    return true;
}

bool IsExtendedNavigationKey(uint32_t virtualKey) {
    switch (virtualKey) {
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
        case VK_HOME:
        case VK_END:
        case VK_INSERT:
        case VK_DELETE:
        case VK_PRIOR:
        case VK_NEXT: return true;
        default: return false;
    }
}

bool ReadComma(const wchar_t* text, size_t length, size_t& pos) {
    if (pos >= length || text[pos] != L',') return false;
    ++pos;
    return true;
}

}  // namespace

bool ParseHotkeyValue(const wchar_t* text, size_t length, HotkeyBinding* binding) {
    if (text == nullptr || binding == nullptr) return false;
    size_t pos = 0;
    int64_t modifiers = 0, key = 0, row = 0;
    if (!ReadField(text, length, pos, false, modifiers) || !ReadComma(text, length, pos) ||
        !ReadField(text, length, pos, false, key) || !ReadComma(text, length, pos) ||
        !ReadField(text, length, pos, true, row)) {
        return false;
    }
    if (row < 0 || row >= HotkeyActionCount) return false;
    binding->modifiers = static_cast<uint32_t>(modifiers);
    binding->virtualKey = static_cast<uint32_t>(key);
    binding->actionIndex = static_cast<int32_t>(row);
    return true;
}

void LoadHotkeys() {
    SettingsReadBatch reads;
    g_Settings.HotkeysEnabled = ReadSettingsInt(kSection, L"Enabled", 1) != 0;

    g_HotkeyRegistry.HotkeyBindings.clear();
    int count = static_cast<int>(ReadSettingsInt(kSection, L"Count", 0));
    if (count > kMostBindings) count = kMostBindings;
    for (int i = 0; i < count; ++i) {
        wchar_t key[32];
        swprintf(key, 32, L"Hotkey%d", i);
        wchar_t value[kValueChars] = {};
        DWORD length = ReadSettingsString(kSection, key, L"", value, kValueChars);
        HotkeyBinding binding;
        if (!ParseHotkeyValue(value, length, &binding)) continue;
        binding.id = g_HotkeyRegistry.NextHotkeyId++;
        g_HotkeyRegistry.HotkeyBindings.push_back(binding);
    }
}

void SaveHotkeys() {
    PrepareSettingsFileForWriting();
    SettingsWriteBatch batch;
    WriteSettingsValue(kSection, L"Enabled", g_Settings.HotkeysEnabled ? L"1" : L"0");
    const std::vector<HotkeyBinding>& bindings = g_HotkeyRegistry.HotkeyBindings;
    WriteSettingsValue(kSection, L"Count", std::to_wstring(bindings.size()));
    for (size_t i = 0; i < bindings.size(); ++i) {
        wchar_t key[32];
        swprintf(key, 32, L"Hotkey%zu", i);
        wchar_t value[kValueChars];
        swprintf(value, kValueChars, L"%u,%u,%d", bindings[i].modifiers, bindings[i].virtualKey,
                 bindings[i].actionIndex);
        WriteSettingsValue(kSection, key, value);
    }
}

void RegisterAllHotkeys() {
    HWND window = g_Shell.MainWindow;
    if (window == nullptr || !g_Settings.HotkeysEnabled) return;
    for (const HotkeyBinding& binding : g_HotkeyRegistry.HotkeyBindings) {
        // A combination taken by another program fails here; the binding is
        // kept and simply does not fire.
        RegisterHotKey(window, binding.id, binding.modifiers, binding.virtualKey);
    }
}

void UnregisterAllHotkeys() {
    HWND window = g_Shell.MainWindow;
    if (window == nullptr) return;
    for (const HotkeyBinding& binding : g_HotkeyRegistry.HotkeyBindings) {
        UnregisterHotKey(window, binding.id);
    }
}

void HandleHotkeyMessage(HWND window, WPARAM hotkeyId) {
    for (const HotkeyBinding& binding : g_HotkeyRegistry.HotkeyBindings) {
        if (static_cast<WPARAM>(static_cast<INT_PTR>(binding.id)) != hotkeyId) continue;
        if (binding.actionIndex < 0 || binding.actionIndex >= HotkeyActionCount) return;
        // Posted, not run here: the command takes the same road as its key.
        PostMessageW(window, WM_COMMAND, HotkeyActionTable[binding.actionIndex].commandId, 0);
        return;
    }
}

std::wstring FormatHotkeyText(uint32_t modifiers, uint32_t virtualKey) {
    std::wstring text;
    if (modifiers & MOD_CONTROL) text += L"Ctrl+";
    if (modifiers & MOD_ALT) text += L"Alt+";
    if (modifiers & MOD_SHIFT) text += L"Shift+";
    if (modifiers & MOD_WIN) text += L"Win+";
    UINT scan = MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC);
    // The navigation keys share their scan codes with the keypad; only the
    // extended bit makes Left read as "Left" rather than as keypad 4.
    LONG keyData = static_cast<LONG>(scan << 16);
    if (IsExtendedNavigationKey(virtualKey)) keyData |= 1L << 24;
    wchar_t name[64] = {};
    int length = scan != 0 ? GetKeyNameTextW(keyData, name, 64) : 0;
    if (length > 0) {
        text.append(name, static_cast<size_t>(length));
    } else {
        wchar_t code[16];
        swprintf(code, 16, L"0x%02X", virtualKey);
        text += code;
    }
    return text;
}
