// The menu and the accelerator table as corvanta.exe carries them: every key
// of the command table is there, and every shortcut a menu item shows runs
// that item's command.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/commands.h"
#include "tests/app/program_image.h"
#include "tests/support/e2e.h"

namespace {

// Short aliases keep the table rows aligned.
constexpr BYTE kCtrl = FCONTROL;
constexpr BYTE kShift = FSHIFT;

struct ExpectedKey {
    WORD command;
    BYTE modifiers;  // FCONTROL, FSHIFT
    // A virtual-key code; letters and digits are given as their uppercase characters, which equal
    // their codes.
    WORD key;
};

// The key of every command that has one.
const ExpectedKey kExpectedKeys[] = {
    {CMD_OPEN, kCtrl, 'O'},
    {CMD_OPTIONS, kCtrl, VK_OEM_COMMA},
    {CMD_OPEN_URL, kCtrl, 'U'},
    {CMD_YOUTUBE, kCtrl, 'Y'},
    {CMD_HIDE_TO_TRAY, kCtrl, 'H'},
    {CMD_RADIO, kCtrl, 'R'},
    {CMD_SCHEDULE, kCtrl, 'S'},
    {CMD_ADD_FOLDER, kCtrl | kShift, 'O'},
    {CMD_PLAYLIST, kCtrl, 'P'},
    {CMD_PLAY_PAUSE, 0, VK_SPACE},
    {CMD_STOP, 0, 'V'},
    {CMD_PREVIOUS, 0, 'Z'},
    {CMD_NEXT, 0, 'B'},
    {CMD_SEEK_BACKWARD, 0, VK_LEFT},
    {CMD_SEEK_FORWARD, 0, VK_RIGHT},
    {CMD_VOLUME_UP, kCtrl, VK_UP},
    {CMD_VOLUME_DOWN, kCtrl, VK_DOWN},
    {CMD_SPEAK_ELAPSED, kCtrl | kShift, 'E'},
    {CMD_SPEAK_REMAINING, kCtrl | kShift, 'R'},
    {CMD_SPEAK_TOTAL, kCtrl | kShift, 'T'},
    {CMD_PLAY, 0, 'X'},
    {CMD_PAUSE, 0, 'C'},
    {CMD_SHUFFLE, 0, 'H'},
    {CMD_BEGINNING, 0, VK_HOME},
    {CMD_JUMP_TO_TIME, 0, 'J'},
    {CMD_MUTE, 0, 'U'},
    {CMD_PREVIOUS_SEEK_AMOUNT, 0, VK_OEM_COMMA},
    {CMD_NEXT_SEEK_AMOUNT, 0, VK_OEM_PERIOD},
    {CMD_PREVIOUS_EFFECT, 0, VK_OEM_4},
    {CMD_NEXT_EFFECT, 0, VK_OEM_6},
    {CMD_INCREASE_EFFECT, 0, VK_UP},
    {CMD_DECREASE_EFFECT, 0, VK_DOWN},
    {CMD_RESET_EFFECT, 0, VK_BACK},
    {CMD_SPEAK_LOCATION, 0, '0'},
    {CMD_SPEAK_TITLE, 0, '1'},
    {CMD_SPEAK_ARTIST, 0, '2'},
    {CMD_SPEAK_ALBUM, 0, '3'},
    {CMD_SPEAK_YEAR, 0, '4'},
    {CMD_SPEAK_TRACK_NUMBER, 0, '5'},
    {CMD_SPEAK_GENRE, 0, '6'},
    {CMD_SPEAK_COMMENT, 0, '7'},
    {CMD_SPEAK_STREAM_INFO, 0, '8'},
    {CMD_SPEAK_DURATION, 0, '9'},
    {CMD_SHOW_TITLE, kShift, '1'},
    {CMD_SHOW_ARTIST, kShift, '2'},
    {CMD_SHOW_ALBUM, kShift, '3'},
    {CMD_SHOW_YEAR, kShift, '4'},
    {CMD_SHOW_TRACK, kShift, '5'},
    {CMD_SHOW_GENRE, kShift, '6'},
    {CMD_SHOW_COMMENT, kShift, '7'},
    {CMD_SHOW_BITRATE, kShift, '8'},
    {CMD_SHOW_DURATION, kShift, '9'},
    {CMD_SHOW_FILENAME, kShift, '0'},
    {CMD_ADD_BOOKMARK, 0, 'M'},
    {CMD_BOOKMARKS, kCtrl, 'M'},
    {CMD_TOGGLE_RECORDING, 0, 'R'},
};

// One entry of a top-level popup, as read by position.
struct MenuItem {
    std::wstring popup;
    std::wstring text;  // label, and after a tab the shortcut text
    UINT id;
    bool separator;
};

class ProgramResources : public ProgramImage {
  protected:
    // Walks two levels only: each top-level name is appended to *popups, and each entry of its
    // popup goes into the result in menu order. Texts longer than 127 characters are cut short by
    // the buffer.
    std::vector<MenuItem> MenuItems(std::vector<std::wstring>* popups) {
        HMENU menu = LoadMenuW(module_, MAKEINTRESOURCEW(IDR_MAIN_MENU));
        EXPECT_NE(menu, nullptr);
        std::vector<MenuItem> items;
        if (menu == nullptr) return items;
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            wchar_t name[128] = {};
            GetMenuStringW(menu, i, name, 128, MF_BYPOSITION);
            popups->push_back(name);
            HMENU popup = GetSubMenu(menu, i);
            // popup is null for a top-level item without a submenu, and that item then adds
            // nothing.
            for (int j = 0; popup != nullptr && j < GetMenuItemCount(popup); ++j) {
                MenuItem item;
                item.popup = name;
                wchar_t text[128] = {};
                GetMenuStringW(popup, j, text, 128, MF_BYPOSITION);
                item.text = text;
                item.id = GetMenuItemID(popup, j);
                item.separator = (GetMenuState(popup, j, MF_BYPOSITION) & MF_SEPARATOR) != 0;
                items.push_back(item);
            }
        }
        // Destroyed here because it was never attached to a window.
        DestroyMenu(menu);
        return items;
    }
};

// The table has 56 entries; each is a virtual key, each modifier-and-key pair appears once, and
// each expected pair runs its expected command.
TEST_F(ProgramResources, AcceleratorTableHoldsEveryKeyOnce) {
    std::vector<ACCEL> table = Accelerators();
    ASSERT_EQ(table.size(), 56u);
    std::map<std::pair<BYTE, WORD>, WORD> byKey;
    for (const ACCEL& entry : table) {
        // Without FVIRTKEY, key would be matched as a character code rather than a key code.
        EXPECT_TRUE(entry.fVirt & FVIRTKEY) << "command " << entry.cmd;
        // Masking off FVIRTKEY and FNOINVERT leaves only the modifiers in the lookup key.
        BYTE modifiers = entry.fVirt & (FCONTROL | FSHIFT | FALT);
        // emplace returns false when the pair is already present, which is how a duplicated key
        // shows up.
        EXPECT_TRUE(byKey.emplace(std::make_pair(modifiers, entry.key), entry.cmd).second)
            << "key " << entry.key << " given twice";
    }
    for (const ExpectedKey& expected : kExpectedKeys) {
        auto found = byKey.find({expected.modifiers, expected.key});
        ASSERT_NE(found, byKey.end()) << "no key for command " << expected.command;
        EXPECT_EQ(found->second, expected.command) << "key " << expected.key;
    }
    // Every expected pair was found and table pairs are unique, so equal sizes mean the table has
    // no entry outside the expected list.
    EXPECT_EQ(std::size(kExpectedKeys), table.size());
}

// A shortcut text as the menu shows it ("Ctrl+Shift+O", "Space", ",") as
// accelerator modifiers and key; false for a text this table never uses.
bool ParseShortcut(std::wstring text, BYTE* modifiers, WORD* key) {
    *modifiers = 0;
    // Prefixes are stripped repeatedly and in any order. For example, "Ctrl+Shift+O" loses "Ctrl+"
    // and then "Shift+" in the same pass, and a second pass finds nothing more, leaving "O" with
    // FCONTROL|FSHIFT.
    const std::pair<const wchar_t*, BYTE> prefixes[] = {{L"Ctrl+", FCONTROL}, {L"Shift+", FSHIFT}, {L"Alt+", FALT}};
    for (bool more = true; more;) {
        more = false;
        for (const auto& prefix : prefixes) {
            std::wstring p = prefix.first;
            // Something must follow the prefix, so "Ctrl+" on its own stays as text and is
            // rejected below.
            if (text.size() > p.size() && text.compare(0, p.size(), p) == 0) {
                *modifiers |= prefix.second;
                text = text.substr(p.size());
                more = true;
            }
        }
    }
    const std::pair<const wchar_t*, WORD> names[] = {
        {L"Space", VK_SPACE}, {L"Left", VK_LEFT},    {L"Right", VK_RIGHT},    {L"Up", VK_UP},
        {L"Down", VK_DOWN},   {L"Home", VK_HOME},    {L"Backspace", VK_BACK}, {L"F4", VK_F4},
        {L",", VK_OEM_COMMA}, {L".", VK_OEM_PERIOD}, {L"[", VK_OEM_4},        {L"]", VK_OEM_6},
    };
    for (const auto& name : names) {
        if (text == name.first) {
            *key = name.second;
            return true;
        }
    }
    // Only uppercase letters and digits are accepted; a lowercase letter is rejected.
    if (text.size() == 1 && ((text[0] >= L'A' && text[0] <= L'Z') || (text[0] >= L'0' && text[0] <= L'9'))) {
        *key = text[0];
        return true;
    }
    // *key is left untouched on failure.
    return false;
}

// Every menu item except separators must show a shortcut, and that shortcut must run the item's
// own command, apart from the two kinds of exception handled below.
TEST_F(ProgramResources, MenuShowsOnlyKeysThatRunTheItem) {
    std::vector<ACCEL> table = Accelerators();
    std::map<std::pair<BYTE, WORD>, WORD> byKey;
    for (const ACCEL& entry : table) {
        // operator[] keeps the last entry for a repeated pair; uniqueness is checked by the test
        // above.
        byKey[std::make_pair(static_cast<BYTE>(entry.fVirt & (FCONTROL | FSHIFT | FALT)), entry.key)] = entry.cmd;
    }

    std::vector<std::wstring> popups;
    std::vector<MenuItem> items = MenuItems(&popups);
    EXPECT_EQ(popups, (std::vector<std::wstring>{L"&File", L"&Playback", L"&Help"}));
    int commands = 0;
    for (const MenuItem& item : items) {
        if (item.separator) continue;
        ++commands;
        size_t tab = item.text.find(L'\t');
        if (tab == std::wstring::npos) {
            // Only Loaded Plugins may show no key.
            EXPECT_EQ(item.id, static_cast<UINT>(CMD_LOADED_PLUGINS)) << E2eToUtf8(item.text) << " shows no key";
            continue;
        }
        BYTE modifiers = 0;
        WORD key = 0;
        // Parsing comes before the Exit case, so "F4" has to be among the known names.
        ASSERT_TRUE(ParseShortcut(item.text.substr(tab + 1), &modifiers, &key)) << E2eToUtf8(item.text);
        // Alt+F4 is not in the accelerator table, so Exit is checked by its exact text instead.
        if (item.id == CMD_EXIT) {
            // The system's close key, which destroys the window like Exit.
            EXPECT_EQ(item.text, L"E&xit\tAlt+F4");
            continue;
        }
        if (item.id == CMD_VOLUME_UP || item.id == CMD_VOLUME_DOWN) {
            // The plain arrows change the current effect parameter, volume
            // unless another is chosen; the volume commands themselves sit on
            // Ctrl with the arrows.
            WORD plain = byKey[std::make_pair(modifiers, key)];
            WORD withCtrl = byKey[std::make_pair(static_cast<BYTE>(FCONTROL), key)];
            EXPECT_EQ(plain, item.id == CMD_VOLUME_UP ? CMD_INCREASE_EFFECT : CMD_DECREASE_EFFECT);
            EXPECT_EQ(withCtrl, item.id);
            continue;
        }
        auto found = byKey.find({modifiers, key});
        ASSERT_NE(found, byKey.end()) << E2eToUtf8(item.text) << " shows a key that does nothing";
        EXPECT_EQ(found->second, item.id) << E2eToUtf8(item.text);
    }
    // 27 commands: 10 in File, 16 in Playback and 1 in Help.
    EXPECT_EQ(commands, 27);
}

// Popups are flattened into one list with no boundaries between them: Exit is the last File item
// and Play the first Playback item. Ids are written as raw numbers, so renumbering a command
// breaks this test.
TEST_F(ProgramResources, MenuLabelsAndOrder) {
    std::vector<std::wstring> popups;
    std::vector<MenuItem> items = MenuItems(&popups);
    std::vector<std::pair<std::wstring, UINT>> shown;
    for (const MenuItem& item : items) {
        // A separator becomes "-" with id 0, since its text and id carry nothing to compare.
        shown.emplace_back(item.separator ? L"-" : item.text, item.separator ? 0 : item.id);
    }
    const std::vector<std::pair<std::wstring, UINT>> expected = {
        {L"&Open...\tCtrl+O", 101},
        {L"Add &Folder...\tCtrl+Shift+O", 110},
        {L"&Playlist...\tCtrl+P", 111},
        {L"Open &URL...\tCtrl+U", 104},
        {L"&YouTube...\tCtrl+Y", 105},
        {L"&Radio...\tCtrl+R", 107},
        {L"&Schedule...\tCtrl+S", 108},
        {L"-", 0},
        {L"&Hide to Tray\tCtrl+H", 106},
        {L"-", 0},
        {L"O&ptions...\tCtrl+,", 103},
        {L"-", 0},
        {L"E&xit\tAlt+F4", 102},
        {L"&Play\tX", 212},
        {L"Pa&use\tC", 213},
        {L"Play/Pause\tSpace", 201},
        {L"&Stop\tV", 202},
        {L"-", 0},
        {L"P&revious\tZ", 203},
        {L"&Next\tB", 204},
        {L"-", 0},
        {L"S&huffle\tH", 215},
        {L"-", 0},
        {L"Seek &Backward\tLeft", 205},
        {L"Seek &Forward\tRight", 206},
        {L"&Beginning\tHome", 216},
        {L"&Jump to Time...\tJ", 217},
        {L"-", 0},
        {L"Volume &Up\tUp", 207},
        {L"Volume &Down\tDown", 208},
        {L"-", 0},
        {L"Speak &Elapsed\tCtrl+Shift+E", 209},
        {L"Speak &Remaining\tCtrl+Shift+R", 210},
        {L"Speak &Total\tCtrl+Shift+T", 211},
        {L"&Loaded Plugins...", 109},
    };
    // The whole list is compared at once, so order, labels, mnemonics and shortcut texts must all
    // match exactly.
    EXPECT_EQ(shown, expected);
}

}  // namespace
