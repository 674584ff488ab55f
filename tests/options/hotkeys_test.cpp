// The hotkey bindings in-process: the [Hotkeys] section read and written
// through a settings file of the test's own, and WM_HOTKEY turned into the
// action's command on a window of the test.
#include <windows.h>

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "core/commands.h"
#include "options/hotkeys.h"
#include "core/core.h"
#include "settings/settings.h"
#include "tests/support/file_bytes.h"

namespace {

// A settings file of this test, UTF-16LE as the program keeps it, that
// g_Settings points at while the fixture lives.
class HotkeysFile : public testing::Test {
  protected:
    // Gives each test process its own settings file in the temp folder, so process 4242 uses
    // "corvanta-hotkeys-4242.ini". The file is deleted first so a leftover from an earlier run
    // cannot feed the loads. The bindings are cleared and the switch reset because both are
    // globals that outlive each test.
    void SetUp() override {
        wchar_t folder[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, folder);
        path_ = std::wstring(folder) + L"corvanta-hotkeys-" + std::to_wstring(GetCurrentProcessId()) + L".ini";
        DeleteFileW(path_.c_str());
        // LoadHotkeys and SaveHotkeys work on the file named here; the tests below read back
        // through path_ to prove it.
        g_Settings.IniPath = path_;
        g_Settings.HotkeysEnabled = true;
        g_HotkeyRegistry.HotkeyBindings.clear();
    }
    void TearDown() override { DeleteFileW(path_.c_str()); }

    // CREATE_ALWAYS truncates any earlier case's text, so each case starts from exactly the given
    // section. A failed ASSERT here returns from Write only, not from the calling test.
    void Write(const std::wstring& text) {
        const std::string bytes = E2eUtf16File(text);
        HANDLE file = CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(file);
        // Drop anything the profile functions hold of the old file.
        WritePrivateProfileStringW(nullptr, nullptr, nullptr, path_.c_str());
    }

    // The "<missing>" default tells a key that is absent apart from one that is present but empty.
    std::wstring Value(const wchar_t* key) {
        wchar_t value[128] = {};
        GetPrivateProfileStringW(L"Hotkeys", key, L"<missing>", value, 128, path_.c_str());
        return value;
    }

    std::wstring path_;
};

// The three fields of a binding without its id, because ids grow with every load and would not
// match a fixed list.
struct Loaded {
    uint32_t modifiers;
    uint32_t virtualKey;
    int32_t actionIndex;
    bool operator==(const Loaded& o) const {
        return modifiers == o.modifiers && virtualKey == o.virtualKey && actionIndex == o.actionIndex;
    }
};

// Copies the global list into comparable values, in order, so a whole list can be checked with one
// EXPECT_EQ.
std::vector<Loaded> Bindings() {
    std::vector<Loaded> result;
    for (const HotkeyBinding& b : g_HotkeyRegistry.HotkeyBindings) {
        result.push_back({b.modifiers, b.virtualKey, b.actionIndex});
    }
    return result;
}

// Every row as the bindings store it: the row number is what the settings
// file holds, so a row never moves. The ids are written out, not taken from
// the command names, so a wrong id there shows too.
TEST(HotkeyActions, RowsCarryTheirCommandsAndNames) {
    const struct {
        int32_t commandId;
        const wchar_t* label;
    } rows[] = {
        {201, L"Play/Pause"},
        {212, L"Play"},
        {213, L"Pause"},
        {202, L"Stop"},
        {203, L"Previous Track"},
        {204, L"Next Track"},
        {205, L"Seek Backward"},
        {206, L"Seek Forward"},
        {220, L"Previous Seek Unit"},
        {221, L"Next Seek Unit"},
        {250, L"Speak Seek Unit"},
        {207, L"Volume Up"},
        {208, L"Volume Down"},
        {209, L"Speak Elapsed"},
        {210, L"Speak Remaining"},
        {211, L"Speak Total"},
        {214, L"Speak Now Playing"},
        {230, L"Previous Effect"},
        {231, L"Next Effect"},
        {232, L"Increase Effect"},
        {233, L"Decrease Effect"},
        {240, L"Toggle Volume"},
        {241, L"Toggle Pitch"},
        {242, L"Toggle Tempo"},
        {243, L"Toggle Rate"},
        {244, L"Toggle Reverb"},
        {245, L"Toggle Echo"},
        {246, L"Toggle EQ"},
        {247, L"Toggle Compressor"},
        {248, L"Toggle Stereo Width"},
        {249, L"Toggle Center Cancel"},
        {702, L"Toggle Window"},
        {105, L"YouTube Search"},
        {820, L"Toggle Recording"},
        {215, L"Toggle Shuffle"},
    };
    // The sizes are checked first so the loop below never indexes past either table. Here that is
    // 35 rows, so 34 is the last valid row.
    ASSERT_EQ(std::size(HotkeyActionTable), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(HotkeyActionTable[i].commandId, rows[i].commandId);
        EXPECT_STREQ(HotkeyActionTable[i].label, rows[i].label);
    }
}

// One settings file's text with the switch and bindings LoadHotkeys should make of it; a binding
// whose line is refused is absent from the list.
struct SectionCase {
    const wchar_t* name;
    const wchar_t* section;  // the file's text
    bool enabled;
    std::vector<Loaded> bindings;
};

TEST_F(HotkeysFile, LoadsValidLinesAndSkipsTheRest) {
    // In "two fields in the middle", Hotkey1=5,65 has no row and is skipped while its neighbours
    // load. The row 35 is one past the table, -1 is below it, and 99999999999 does not fit 32
    // bits. Among the garbled lines only " 2, 80, 4 trailing" is expected to load.
    const SectionCase cases[] = {
        {L"no section", L"[Playback]\r\nShuffle=1\r\n", true, {}},
        {L"two fields in the middle",
         L"[Hotkeys]\r\nCount=3\r\nHotkey0=3,77,0\r\nHotkey1=5,65\r\nHotkey2=6,80,34\r\n",
         true,
         {{3, 77, 0}, {6, 80, 34}}},
        {L"rows outside the table",
         L"[Hotkeys]\r\nCount=4\r\nHotkey0=6,80,35\r\nHotkey1=6,80,-1\r\nHotkey2=6,80,34\r\n"
         L"Hotkey3=6,80,99999999999\r\n",
         true,
         {{6, 80, 34}}},
        {L"modifiers and keys are taken as written",
         L"[Hotkeys]\r\nCount=3\r\nHotkey0=0,65,1\r\nHotkey1=255,4000,2\r\nHotkey2=8,0,3\r\n",
         true,
         {{0, 65, 1}, {255, 4000, 2}, {8, 0, 3}}},
        {L"garbled lines",
         L"[Hotkeys]\r\nCount=6\r\nHotkey0=abc,1,2\r\nHotkey1=\r\nHotkey2=6;80;34\r\n"
         L"Hotkey3=6 ,80,34\r\nHotkey4=,80,34\r\nHotkey5= 2, 80, 4 trailing\r\n",
         true,
         {{2, 80, 4}}},
        {L"lines at or past Count are ignored",
         L"[Hotkeys]\r\nCount=1\r\nHotkey0=2,65,0\r\nHotkey1=2,66,1\r\n",
         true,
         {{2, 65, 0}}},
        {L"no Count", L"[Hotkeys]\r\nHotkey0=2,65,0\r\n", true, {}},
        {L"negative Count", L"[Hotkeys]\r\nCount=-3\r\nHotkey0=2,65,0\r\n", true, {}},
        {L"a missing line", L"[Hotkeys]\r\nCount=2\r\nHotkey1=2,66,1\r\n", true, {{2, 66, 1}}},
        {L"switched off", L"[Hotkeys]\r\nEnabled=0\r\nCount=1\r\nHotkey0=6,80,34\r\n", false, {{6, 80, 34}}},
        {L"any non-zero is on", L"[Hotkeys]\r\nEnabled=7\r\n", true, {}},
    };
    for (const SectionCase& c : cases) {
        // The case names are plain ASCII, so narrowing each wchar_t to a char keeps them readable
        // in the trace.
        SCOPED_TRACE(testing::Message() << std::string(c.name, c.name + wcslen(c.name)));
        Write(c.section);
        // The switch starts opposite to the expected value, so a load that leaves it untouched
        // fails. "No section" expecting true shows that a missing Enabled means on.
        g_Settings.HotkeysEnabled = !c.enabled;
        // An earlier list is replaced, not added to.
        g_HotkeyRegistry.HotkeyBindings.push_back({99, 1, 1, 1});
        LoadHotkeys();
        EXPECT_EQ(g_Settings.HotkeysEnabled, c.enabled);
        EXPECT_EQ(Bindings(), c.bindings);
    }
}

// The counter is read before loading, since earlier tests in this process may already have
// advanced it.
TEST_F(HotkeysFile, IdsFollowOnAndAreNeverGivenOutAgain) {
    Write(L"[Hotkeys]\r\nCount=3\r\nHotkey0=6,80,34\r\nHotkey1=5,65\r\nHotkey2=3,77,0\r\n");
    int32_t first = g_HotkeyRegistry.NextHotkeyId;
    EXPECT_GE(first, 1);
    LoadHotkeys();
    ASSERT_EQ(g_HotkeyRegistry.HotkeyBindings.size(), 2u);
    // The skipped line takes no id.
    EXPECT_EQ(g_HotkeyRegistry.HotkeyBindings[0].id, first);
    EXPECT_EQ(g_HotkeyRegistry.HotkeyBindings[1].id, first + 1);
    EXPECT_EQ(g_HotkeyRegistry.NextHotkeyId, first + 2);
    // A second load of the same file gives new ids: the counter carries on from first + 2 rather
    // than restarting.
    LoadHotkeys();
    EXPECT_EQ(g_HotkeyRegistry.HotkeyBindings[0].id, first + 2);
    EXPECT_EQ(g_HotkeyRegistry.HotkeyBindings[1].id, first + 3);
}

TEST_F(HotkeysFile, SavedListLoadsBackAndLeavesStaleLines) {
    Write(L"[Playback]\r\nShuffle=1\r\n");
    g_Settings.HotkeysEnabled = false;
    // Each binding is written as id, modifiers, key, row; the id is not saved, and 0xE8 is written
    // as decimal 232.
    g_HotkeyRegistry.HotkeyBindings = {{1, 6, 80, 34}, {2, 15, 0xE8, 0}, {3, 1, 65, 12}};
    SaveHotkeys();
    EXPECT_EQ(Value(L"Enabled"), L"0");
    EXPECT_EQ(Value(L"Count"), L"3");
    EXPECT_EQ(Value(L"Hotkey0"), L"6,80,34");
    EXPECT_EQ(Value(L"Hotkey1"), L"15,232,0");
    EXPECT_EQ(Value(L"Hotkey2"), L"1,65,12");

    g_Settings.HotkeysEnabled = true;
    // Dropping the first binding shifts the others down to Hotkey0 and Hotkey1 and lowers Count to
    // 2.
    g_HotkeyRegistry.HotkeyBindings.erase(g_HotkeyRegistry.HotkeyBindings.begin());
    SaveHotkeys();
    EXPECT_EQ(Value(L"Enabled"), L"1");
    EXPECT_EQ(Value(L"Count"), L"2");
    EXPECT_EQ(Value(L"Hotkey0"), L"15,232,0");
    EXPECT_EQ(Value(L"Hotkey1"), L"1,65,12");
    EXPECT_EQ(Value(L"Hotkey2"), L"1,65,12");  // the old line stays

    // With Count=2 the load reads only Hotkey0 and Hotkey1, so the stale Hotkey2 line is never
    // taken back in.
    g_Settings.HotkeysEnabled = false;
    g_HotkeyRegistry.HotkeyBindings.clear();
    LoadHotkeys();
    EXPECT_TRUE(g_Settings.HotkeysEnabled);
    EXPECT_EQ(Bindings(), (std::vector<Loaded>{{15, 232, 0}, {1, 65, 12}}));

    // The rest of the file is untouched, and it stays UTF-16.
    wchar_t shuffle[8] = {};
    GetPrivateProfileStringW(L"Playback", L"Shuffle", L"", shuffle, 8, path_.c_str());
    EXPECT_STREQ(shuffle, L"1");
}

// "6,80,34" is seven characters; a length of 6 ends it at "6,80,3" and 5 at "6,80,", which has an
// empty row.
TEST(HotkeyValue, ReadsOnlyTheGivenLength) {
    HotkeyBinding binding;
    const wchar_t text[] = L"6,80,34";
    EXPECT_TRUE(ParseHotkeyValue(text, 7, &binding));
    EXPECT_EQ(binding.actionIndex, 34);
    // Cut before the row's last digit: row 3.
    EXPECT_TRUE(ParseHotkeyValue(text, 6, &binding));
    EXPECT_EQ(binding.actionIndex, 3);
    // Cut before the row: no third field.
    EXPECT_FALSE(ParseHotkeyValue(text, 5, &binding));
    EXPECT_FALSE(ParseHotkeyValue(text, 0, &binding));
}

// A window of the test that records the commands posted to it.
class CommandWindow {
  public:
    // A second fixture's RegisterClassW fails because the class already exists, but the class from
    // the first call stays registered, so CreateWindowExW still succeeds. With no WS_VISIBLE style
    // the window is never shown.
    CommandWindow() {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"CorvantaTestHotkeyTarget";
        RegisterClassW(&windowClass);
        window_ = CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, nullptr, nullptr,
                                  windowClass.hInstance, nullptr);
    }
    ~CommandWindow() { DestroyWindow(window_); }
    HWND Get() const { return window_; }

    // Posted messages sit in this thread's queue until peeked, so each call drains everything
    // queued for the window and returns only the WM_COMMAND wParams. A later call sees only what
    // was posted after it.
    std::vector<WPARAM> PostedCommands() {
        std::vector<WPARAM> commands;
        MSG message;
        while (PeekMessageW(&message, window_, 0, 0, PM_REMOVE)) {
            if (message.message == WM_COMMAND) commands.push_back(message.wParam);
        }
        return commands;
    }

  private:
    HWND window_ = nullptr;
};

// Two bindings share id 7; only the first (row 31, Toggle Window) may post, never row 0's
// Play/Pause. Id 4 maps through row 34 to Toggle Shuffle, and ids 5 and 0 match no binding.
TEST(HotkeyMessage, FirstBindingWithTheIdPostsItsCommand) {
    CommandWindow target;
    ASSERT_NE(target.Get(), nullptr);
    g_HotkeyRegistry.HotkeyBindings = {{4, 6, 80, 34}, {7, 3, 77, 31}, {7, 3, 78, 0}};
    HandleHotkeyMessage(target.Get(), 7);
    EXPECT_EQ(target.PostedCommands(), (std::vector<WPARAM>{CMD_TOGGLE_WINDOW}));
    HandleHotkeyMessage(target.Get(), 4);
    EXPECT_EQ(target.PostedCommands(), (std::vector<WPARAM>{CMD_SHUFFLE}));
    HandleHotkeyMessage(target.Get(), 5);
    HandleHotkeyMessage(target.Get(), 0);
    EXPECT_TRUE(target.PostedCommands().empty());
    g_HotkeyRegistry.HotkeyBindings.clear();
}

TEST(HotkeyRegistration, FollowsTheEnabledSwitch) {
    CommandWindow target;
    ASSERT_NE(target.Get(), nullptr);
    // Ctrl+Alt+Shift with F13: a combination nothing else is likely to hold.
    g_HotkeyRegistry.HotkeyBindings = {{41, MOD_CONTROL | MOD_ALT | MOD_SHIFT, VK_F13, 0}};
    // Registration targets the main window, which is why UnregisterHotKey below is called on the
    // test's window with id 41.
    g_Shell.MainWindow = target.Get();

    g_Settings.HotkeysEnabled = false;
    RegisterAllHotkeys();
    // Nothing was registered, so there is nothing to take back.
    EXPECT_FALSE(UnregisterHotKey(target.Get(), 41));

    g_Settings.HotkeysEnabled = true;
    RegisterAllHotkeys();
    // UnregisterHotKey succeeds only if the id was registered, so its result shows
    // RegisterAllHotkeys worked, and it also undoes the registration.
    bool registered = UnregisterHotKey(target.Get(), 41);
    if (registered) {
        // Registering again gives UnregisterAllHotkeys something to remove.
        RegisterAllHotkeys();
        // Unregistering happens whether hotkeys are enabled or not.
        g_Settings.HotkeysEnabled = false;
        UnregisterAllHotkeys();
        EXPECT_FALSE(UnregisterHotKey(target.Get(), 41));
    }
    // A refused registration keeps the binding.
    EXPECT_EQ(g_HotkeyRegistry.HotkeyBindings.size(), 1u);

    // Without a main window neither does anything.
    g_Shell.MainWindow = nullptr;
    g_Settings.HotkeysEnabled = true;
    RegisterAllHotkeys();
    UnregisterAllHotkeys();
    g_HotkeyRegistry.HotkeyBindings.clear();
    g_Settings.HotkeysEnabled = true;
    // The skip comes last so the globals are reset before the test ends either way.
    if (!registered) GTEST_SKIP() << "this system refused the registration";
}

TEST(HotkeyText, NamesModifiersThenTheKey) {
    // The modifiers always come out in the order Ctrl, Alt, Shift, Win, whatever order the bits
    // are given in, and 0xE8 comes out as its hex code.
    EXPECT_EQ(FormatHotkeyText(MOD_CONTROL | MOD_ALT, 'P'), L"Ctrl+Alt+P");
    EXPECT_EQ(FormatHotkeyText(MOD_SHIFT, 0xE8), L"Shift+0xE8");
    EXPECT_EQ(FormatHotkeyText(MOD_WIN | MOD_SHIFT | MOD_ALT | MOD_CONTROL, 'A'), L"Ctrl+Alt+Shift+Win+A");
}

// The navigation keys share their scan codes with the keypad: each is named
// as the extended key, never as its keypad twin.
TEST(HotkeyText, NavigationKeysByTheirExtendedNames) {
    const UINT keys[] = {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, VK_HOME, VK_END, VK_INSERT, VK_DELETE, VK_PRIOR, VK_NEXT};
    for (UINT key : keys) {
        SCOPED_TRACE(key);
        // GetKeyNameTextW takes the scan code in bits 16 to 23 and the extended-key flag in bit
        // 24, so the two calls ask for the extended name and then the keypad name.
        LONG scan = static_cast<LONG>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC)) << 16;
        wchar_t extended[64] = {}, keypad[64] = {};
        ASSERT_GT(GetKeyNameTextW(scan | (1L << 24), extended, 64), 0);
        GetKeyNameTextW(scan, keypad, 64);
        // If the layout named both keys the same, the check below could not tell which one
        // FormatHotkeyText chose.
        ASSERT_STRNE(extended, keypad);
        EXPECT_EQ(FormatHotkeyText(MOD_CONTROL | MOD_ALT, key), std::wstring(L"Ctrl+Alt+") + extended);
    }
    // Pins one English name, so a FormatHotkeyText that followed the system's key names only
    // through some other route still has a fixed expectation.
    EXPECT_EQ(FormatHotkeyText(MOD_CONTROL | MOD_ALT, VK_LEFT), L"Ctrl+Alt+Left");
}

}  // namespace
