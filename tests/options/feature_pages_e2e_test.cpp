// The Options pages that act at once, in the real program under Wine: the
// Global Hotkeys page through dialog 600, and the Open dialogs of the
// impulse response, yt-dlp and the SoundFont. What they leave is read from
// the settings file, from the system's hotkey table and from what is spoken.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/commands.h"
#include "resources/dialog_ids.h"
#include "tests/e2e/dialog_driver.h"
#include "tests/e2e/player.h"
#include "tests/support/file_bytes.h"

namespace {

HWND OpenOptions(Player& player) {
    EXPECT_TRUE(E2ePostCommand(player.window, CMD_OPTIONS));
    HWND dialog = WaitForDialog(player.app.Id(), L"Options");
    EXPECT_NE(dialog, nullptr) << "no Options dialog";
    return dialog;
}

bool Close(HWND dialog, int button) { return E2ePressButton(dialog, button) && E2eWaitForWindowGone(dialog); }

std::wstring Stored(const Player& player, const wchar_t* section, const wchar_t* key) {
    wchar_t value[1024] = {};
    GetPrivateProfileStringW(section, key, L"(missing)", value, 1024, player.Ini().c_str());
    return value;
}

LRESULT Query(HWND control, UINT message, WPARAM wParam = 0) {
    LRESULT result = -2;
    E2eSend(control, message, wParam, 0, &result);
    return result;
}

// The id under which this test registers a combination itself.
constexpr int kTestHotkeyId = 77;

// Whether the program holds the combination: this test cannot register it
// while the program has.
bool ProgramHolds(UINT modifiers, UINT key) {
    if (!RegisterHotKey(nullptr, kTestHotkeyId, modifiers, key)) return true;
    UnregisterHotKey(nullptr, kTestHotkeyId);
    return false;
}

constexpr int kToggleShuffleRow = 34;

// Waits until the dialog has handled what it was given to its end: a sent
// message is answered only between two handled ones, so what a handler does
// after the change a test waited on (write the file, register the key) is done.
bool Settled(HWND dialog) { return E2eSend(dialog, WM_NULL); }

// Presses a button of the hotkey page, sets dialog 600 to the combination
// and the action row and presses its OK.
void RunHotkeyDialog(Player& player, HWND options, int button, const wchar_t* caption, BYTE flags, BYTE key, int row) {
    ASSERT_TRUE(E2ePressButton(options, button));
    HWND hotkey = WaitForDialog(player.app.Id(), caption);
    ASSERT_NE(hotkey, nullptr) << E2eToUtf8(caption);
    ASSERT_TRUE(E2eSend(GetDlgItem(hotkey, IDC_HOTKEY_KEY), HKM_SETHOTKEY, MAKEWORD(key, flags)));
    ASSERT_TRUE(E2eSend(GetDlgItem(hotkey, IDC_HOTKEY_ACTION), CB_SETCURSEL, static_cast<WPARAM>(row)));
    ASSERT_TRUE(Close(hotkey, IDOK));
    ASSERT_TRUE(Settled(options));
}

void SelectLine(HWND options, int line) {
    ASSERT_TRUE(E2eSend(GetDlgItem(options, IDC_HOTKEYS_LIST), LB_SETCURSEL, static_cast<WPARAM>(line)));
}

}  // namespace

TEST(OptionsPagesE2e, HotkeyChangesActAndAreSavedAtOnceAndOutlastCancel) {
    Player player;
    ASSERT_TRUE(player.Prepare({}, "[Hotkeys]\r\nEnabled=1\r\nCount=0\r\n"));
    ASSERT_TRUE(player.Start());
    ASSERT_TRUE(player.WaitUntilRunning());
    const UINT ctrlShift = MOD_CONTROL | MOD_SHIFT;
    const BYTE ctrlShiftFlags = HOTKEYF_CONTROL | HOTKEYF_SHIFT;

    // Add: written, registered and running its action at once.
    HWND options = OpenOptions(player);
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(Query(GetDlgItem(options, IDC_HOTKEYS_ENABLED), BM_GETCHECK), BST_CHECKED);
    RunHotkeyDialog(player, options, IDC_HOTKEYS_ADD, L"Add Global Hotkey", ctrlShiftFlags, 'P', kToggleShuffleRow);
    HWND list = GetDlgItem(options, IDC_HOTKEYS_LIST);
    EXPECT_TRUE(E2eWaitFor([&] { return ListLines(list).size() == 1; }));
    EXPECT_EQ(ListLines(list), std::vector<std::wstring>{L"Ctrl+Shift+P - Toggle Shuffle"});
    EXPECT_EQ(Stored(player, L"Hotkeys", L"Count"), L"1");
    EXPECT_EQ(Stored(player, L"Hotkeys", L"Hotkey0"), L"6,80,34");
    EXPECT_TRUE(ProgramHolds(ctrlShift, 'P'));
    size_t mark = player.Mark();
    ASSERT_TRUE(E2ePost(player.window, WM_HOTKEY, 1, MAKELPARAM(ctrlShift, 'P')));
    EXPECT_TRUE(player.WaitSpoken(mark, "Shuffle on"));
    ASSERT_TRUE(Close(options, IDCANCEL));
    EXPECT_EQ(Stored(player, L"Hotkeys", L"Count"), L"1");

    // Switched off, an edit changes the binding and the file but registers
    // nothing, until the switch is on again.
    options = OpenOptions(player);
    ASSERT_NE(options, nullptr);
    list = GetDlgItem(options, IDC_HOTKEYS_LIST);
    EXPECT_EQ(ListLines(list).size(), 1u);
    ASSERT_TRUE(SetCheckBox(options, IDC_HOTKEYS_ENABLED, false));
    EXPECT_TRUE(E2eWaitFor([&] { return Stored(player, L"Hotkeys", L"Enabled") == L"0"; }));
    EXPECT_FALSE(ProgramHolds(ctrlShift, 'P'));
    SelectLine(options, 0);
    RunHotkeyDialog(player, options, IDC_HOTKEYS_EDIT, L"Edit Global Hotkey", ctrlShiftFlags, 'O', kToggleShuffleRow);
    EXPECT_TRUE(E2eWaitFor([&] { return Stored(player, L"Hotkeys", L"Hotkey0") == L"6,79,34"; }));
    EXPECT_EQ(ListLines(list), std::vector<std::wstring>{L"Ctrl+Shift+O - Toggle Shuffle"});
    EXPECT_EQ(Query(list, LB_GETCURSEL), 0);
    EXPECT_FALSE(ProgramHolds(ctrlShift, 'O'));
    ASSERT_TRUE(SetCheckBox(options, IDC_HOTKEYS_ENABLED, true));
    EXPECT_TRUE(E2eWaitFor([&] { return Stored(player, L"Hotkeys", L"Enabled") == L"1"; }));
    EXPECT_TRUE(ProgramHolds(ctrlShift, 'O'));
    EXPECT_FALSE(ProgramHolds(ctrlShift, 'P'));

    // Removing the last of three selects the new last line, removing the
    // only one selects none.
    RunHotkeyDialog(player, options, IDC_HOTKEYS_ADD, L"Add Global Hotkey", ctrlShiftFlags, '1', 0);
    RunHotkeyDialog(player, options, IDC_HOTKEYS_ADD, L"Add Global Hotkey", ctrlShiftFlags, '2', 3);
    EXPECT_TRUE(E2eWaitFor([&] { return ListLines(list).size() == 3; }));
    EXPECT_TRUE(E2eWaitFor([&] { return Stored(player, L"Hotkeys", L"Count") == L"3"; }));
    SelectLine(options, 2);
    ASSERT_TRUE(E2ePressButton(options, IDC_HOTKEYS_REMOVE));
    EXPECT_TRUE(E2eWaitFor([&] { return ListLines(list).size() == 2; }));
    EXPECT_EQ(Query(list, LB_GETCURSEL), 1);
    SelectLine(options, 0);
    ASSERT_TRUE(E2ePressButton(options, IDC_HOTKEYS_REMOVE));
    EXPECT_TRUE(E2eWaitFor([&] { return ListLines(list).size() == 1; }));
    EXPECT_EQ(ListLines(list), std::vector<std::wstring>{L"Ctrl+Shift+1 - Play/Pause"});
    EXPECT_EQ(Query(list, LB_GETCURSEL), 0);
    ASSERT_TRUE(E2ePressButton(options, IDC_HOTKEYS_REMOVE));
    EXPECT_TRUE(E2eWaitFor([&] { return ListLines(list).empty(); }));
    EXPECT_EQ(Query(list, LB_GETCURSEL), LB_ERR);
    EXPECT_TRUE(E2eWaitFor([&] { return Stored(player, L"Hotkeys", L"Count") == L"0"; }));
    ASSERT_TRUE(Settled(options));
    EXPECT_FALSE(ProgramHolds(ctrlShift, 'O'));
    EXPECT_FALSE(ProgramHolds(ctrlShift, '1'));
    // Without a selection Edit and Remove do nothing.
    ASSERT_TRUE(E2ePressButton(options, IDC_HOTKEYS_EDIT));
    ASSERT_TRUE(E2ePressButton(options, IDC_HOTKEYS_REMOVE));

    // A new binding gets an id above the three handed out before: the
    // earlier ids run nothing, the new one its action.
    RunHotkeyDialog(player, options, IDC_HOTKEYS_ADD, L"Add Global Hotkey", ctrlShiftFlags, 'P', kToggleShuffleRow);
    EXPECT_TRUE(E2eWaitFor([&] { return Stored(player, L"Hotkeys", L"Count") == L"1"; }));
    mark = player.Mark();
    for (WPARAM id : {1, 2, 3}) ASSERT_TRUE(E2ePost(player.window, WM_HOTKEY, id, 0));
    ASSERT_TRUE(E2ePost(player.window, WM_HOTKEY, 4, 0));
    EXPECT_TRUE(player.WaitSpoken(mark, "Shuffle off"));
    EXPECT_EQ(player.SpokenSince(mark), std::vector<std::string>{"Shuffle off"});
    ASSERT_TRUE(Close(options, IDCANCEL));

    EXPECT_EQ(player.Close(), 0);
    EXPECT_EQ(Stored(player, L"Hotkeys", L"Hotkey0"), L"6,80,34");
    EXPECT_FALSE(ProgramHolds(ctrlShift, 'P'));
}

TEST(OptionsPagesE2e, AnImpulseResponseChosenActsAtOnceAndARefusedOneChangesNothing) {
    Player player;
    ASSERT_TRUE(player.Prepare({}, "[DSPEffects]\r\nConvolution=1\r\n"));
    ASSERT_TRUE(player.box.WriteFile(L"hall.wav", E2eSilentWav(0.05)));
    ASSERT_TRUE(player.box.WriteFile(L"broken.wav", std::string("RIFF this is no sound at all")));
    ASSERT_TRUE(player.Start());
    ASSERT_TRUE(player.WaitUntilRunning());

    HWND options = OpenOptions(player);
    ASSERT_NE(options, nullptr);
    HWND field = GetDlgItem(options, IDC_IMPULSE_RESPONSE);
    EXPECT_EQ(E2eWindowText(field), L"");
    EXPECT_EQ(Query(GetDlgItem(options, IDC_EFFECT_CONVOLUTION), BM_GETCHECK), BST_CHECKED);

    ASSERT_TRUE(E2ePressButton(options, IDC_IMPULSE_RESPONSE_BROWSE));
    HWND open = WaitForDialog(player.app.Id(), L"Select Impulse Response file");
    ASSERT_NE(open, nullptr);
    ASSERT_TRUE(TypeIntoOpenDialog(open, player.Path(L"hall.wav")));
    ASSERT_TRUE(E2eWaitForWindowGone(open));
    EXPECT_TRUE(E2eWaitForWindowText(field, L"hall.wav"));

    // The reverb refuses this one: the field and the setting stay.
    ASSERT_TRUE(E2ePressButton(options, IDC_IMPULSE_RESPONSE_BROWSE));
    open = WaitForDialog(player.app.Id(), L"Select Impulse Response file");
    ASSERT_NE(open, nullptr);
    ASSERT_TRUE(TypeIntoOpenDialog(open, player.Path(L"broken.wav")));
    ASSERT_TRUE(E2eWaitForWindowGone(open));
    ASSERT_TRUE(Close(options, IDCANCEL));

    // Cancel kept the new file; the exit writes it.
    EXPECT_EQ(player.Close(), 0);
    EXPECT_EQ(Stored(player, L"DSPEffects", L"ConvolutionIR"), player.Path(L"hall.wav"));

    // It comes back at the next start.
    ASSERT_TRUE(player.Start());
    ASSERT_TRUE(player.WaitUntilRunning());
    options = OpenOptions(player);
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(E2eWindowText(GetDlgItem(options, IDC_IMPULSE_RESPONSE)), L"hall.wav");
    ASSERT_TRUE(Close(options, IDCANCEL));
    EXPECT_EQ(player.Close(), 0);
}

TEST(OptionsPagesE2e, BrowseFillsTheYtdlpAndSoundFontPathsAndOnlyOkStoresThem) {
    struct Browse {
        int button;
        const wchar_t* title;
        int field;
        const wchar_t* file;
        const wchar_t* section;
        const wchar_t* key;
    };
    const Browse kBrowses[] = {
        {IDC_YTDLP_BROWSE, L"Select yt-dlp executable", IDC_YTDLP_PATH, L"yt-dlp.exe", L"YouTube", L"YtdlpPath"},
        {IDC_SOUNDFONT_BROWSE, L"Select SoundFont file", IDC_SOUNDFONT, L"piano.sf2", L"MIDI", L"SoundFont"},
    };
    Player player;
    ASSERT_TRUE(player.Prepare({}, "[YouTube]\r\nYtdlpPath=\r\n"));
    for (const Browse& b : kBrowses) ASSERT_TRUE(player.box.WriteFile(b.file, std::string("stand-in")));
    ASSERT_TRUE(player.Start());
    ASSERT_TRUE(player.WaitUntilRunning());

    HWND options = OpenOptions(player);
    ASSERT_NE(options, nullptr);
    for (const Browse& b : kBrowses) {
        SCOPED_TRACE(E2eToUtf8(b.title));
        ASSERT_TRUE(E2ePressButton(options, b.button));
        HWND open = WaitForDialog(player.app.Id(), b.title);
        ASSERT_NE(open, nullptr);
        ASSERT_TRUE(TypeIntoOpenDialog(open, player.Path(b.file)));
        ASSERT_TRUE(E2eWaitForWindowGone(open));
        EXPECT_TRUE(E2eWaitForWindowText(GetDlgItem(options, b.field), player.Path(b.file)));
        EXPECT_NE(Stored(player, b.section, b.key), player.Path(b.file));
    }
    ASSERT_TRUE(Close(options, IDOK));
    for (const Browse& b : kBrowses) EXPECT_EQ(Stored(player, b.section, b.key), player.Path(b.file));
    EXPECT_EQ(player.Close(), 0);
}
