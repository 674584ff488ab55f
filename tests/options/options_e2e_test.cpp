// The Options dialog of the real program: Ctrl+,'s command opens it, its
// controls are changed by the messages a user's clicks and typing produce,
// and what OK and Cancel leave is read from the settings file, from the
// window title and from the dialog opened again after a restart.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/commands.h"
#include "resources/dialog_ids.h"
#include "tests/e2e/dialog_driver.h"
#include "tests/e2e/player.h"

namespace {

// The starting settings. Every row of kChanges sets its control away from these values, so any
// value it stores differs from what this file holds.
const char kSettings[] =
    "[Playback]\r\nShowTitleInWindow=1\r\nAllowAmplify=0\r\nRememberState=0\r\nBringToFront=1\r\nLoadFolder=0\r\n"
    "MinimizeToTray=1\r\nVolumeStep=2\r\nRememberPosMinutes=0\r\n"
    "[Recording]\r\nTemplate=%Y-%m-%d\r\nFormat=0\r\nBitrate=192\r\n"
    "[Speech]\r\nTrackChange=0\r\nVolume=1\r\nEffect=1\r\n"
    "[Movement]\r\nSeek1s=0\r\nSeek5s=1\r\nSeek10m=0\r\nChapterSeek=1\r\nCurrentSeek=1\r\n";

// Posts the same command Ctrl+, sends, then waits for a dialog titled Options in the player's
// process; null when none comes.
HWND OpenOptions(Player& player) {
    EXPECT_TRUE(E2ePostCommand(player.window, CMD_OPTIONS));
    HWND dialog = WaitForDialog(player.app.Id(), L"Options");
    EXPECT_NE(dialog, nullptr) << "no Options dialog";
    return dialog;
}

// Reads straight from the settings file on disk, so it sees only what the program has written. An
// absent key reads as "(missing)", which matches no stored value.
std::wstring Stored(const Player& player, const wchar_t* section, const wchar_t* key) {
    wchar_t value[1024] = {};
    GetPrivateProfileStringW(section, key, L"(missing)", value, 1024, player.Ini().c_str());
    return value;
}

// Stays -2 when the send does not fill the result; -2 is neither a BM_GETCHECK state nor
// CB_GETCURSEL's CB_ERR of -1.
LRESULT Query(HWND dialog, int id, UINT message) {
    LRESULT result = -2;
    E2eSend(GetDlgItem(dialog, id), message, 0, 0, &result);
    return result;
}

// One control of each kind on every page, set away from kSettings.
struct Change {
    enum Kind { Check, List, Text } kind;
    int id;
    // For List rows this is the item's index, not its value: VolumeStep item 3 is written as "10",
    // and Bitrate item 5 is written as "320".
    int state;  // check state or list item
    const wchar_t* text;
    const wchar_t* section;
    const wchar_t* key;
    // Compared as text with what GetPrivateProfileStringW reads back.
    const wchar_t* stored;  // the value OK writes
};

// The order matters for the lists: Format is set to item 2 before the Bitrate pick, so the bitrate
// list is in use when the pick is made.
const Change kChanges[] = {
    {Change::Check, IDC_ALLOW_AMPLIFY, 1, nullptr, L"Playback", L"AllowAmplify", L"1"},
    {Change::Check, IDC_REMEMBER_STATE, 1, nullptr, L"Playback", L"RememberState", L"1"},
    {Change::List, IDC_REMEMBER_POSITION, 2, nullptr, L"Playback", L"RememberPosMinutes", L"10"},
    {Change::Check, IDC_BRING_TO_FRONT, 0, nullptr, L"Playback", L"BringToFront", L"0"},
    {Change::Check, IDC_LOAD_FOLDER, 1, nullptr, L"Playback", L"LoadFolder", L"1"},
    {Change::Check, IDC_MINIMIZE_TO_TRAY, 0, nullptr, L"Playback", L"MinimizeToTray", L"0"},
    {Change::List, IDC_VOLUME_STEP, 3, nullptr, L"Playback", L"VolumeStep", L"10"},
    {Change::Check, IDC_SHOW_TITLE, 0, nullptr, L"Playback", L"ShowTitleInWindow", L"0"},
    {Change::Text, IDC_RECORDING_TEMPLATE, 0, L"take-%H%M", L"Recording", L"Template", L"take-%H%M"},
    {Change::List, IDC_RECORDING_FORMAT, 2, nullptr, L"Recording", L"Format", L"2"},
    {Change::List, IDC_RECORDING_BITRATE, 5, nullptr, L"Recording", L"Bitrate", L"320"},
    {Change::Check, IDC_SPEAK_TRACK_CHANGE, 1, nullptr, L"Speech", L"TrackChange", L"1"},
    {Change::Check, IDC_SPEAK_VOLUME, 0, nullptr, L"Speech", L"Volume", L"0"},
    {Change::Check, IDC_SPEAK_EFFECT, 0, nullptr, L"Speech", L"Effect", L"0"},
    {Change::Check, IDC_SEEK_1_SECOND, 1, nullptr, L"Movement", L"Seek1s", L"1"},
    {Change::Check, IDC_SEEK_5_SECONDS, 0, nullptr, L"Movement", L"Seek5s", L"0"},
    {Change::Check, IDC_SEEK_10_MINUTES, 1, nullptr, L"Movement", L"Seek10m", L"1"},
    {Change::Check, IDC_SEEK_CHAPTER, 0, nullptr, L"Movement", L"ChapterSeek", L"0"},
};

// ASSERT inside the loop returns from this function only, so callers see a failed change as a
// failure of the test, not as an early return.
void MakeChanges(HWND dialog, const std::wstring& recordingFolder) {
    for (const Change& c : kChanges) {
        switch (c.kind) {
            case Change::Check: ASSERT_TRUE(SetCheckBox(dialog, c.id, c.state != 0)) << c.id; break;
            case Change::List: ASSERT_TRUE(PickListItem(dialog, c.id, c.state)) << c.id; break;
            case Change::Text:
                ASSERT_TRUE(E2eSend(GetDlgItem(dialog, c.id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(c.text)));
                break;
        }
    }
    // Set last and apart from kChanges, because each test passes its own folder.
    ASSERT_TRUE(E2eSend(GetDlgItem(dialog, IDC_RECORDING_FOLDER), WM_SETTEXT, 0,
                        reinterpret_cast<LPARAM>(recordingFolder.c_str())));
}

// The dialog shows what kChanges set.
void ExpectChangesShown(HWND dialog, const std::wstring& recordingFolder) {
    for (const Change& c : kChanges) {
        switch (c.kind) {
            case Change::Check: EXPECT_EQ(Query(dialog, c.id, BM_GETCHECK), c.state) << c.id; break;
            case Change::List: EXPECT_EQ(Query(dialog, c.id, CB_GETCURSEL), c.state) << c.id; break;
            case Change::Text: EXPECT_EQ(E2eWindowText(GetDlgItem(dialog, c.id)), c.text) << c.id; break;
        }
    }
    EXPECT_EQ(E2eWindowText(GetDlgItem(dialog, IDC_RECORDING_FOLDER)), recordingFolder);
}

// The buffer starts zeroed, so a failed lookup gives an empty string.
std::wstring MusicFolder() {
    wchar_t folder[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_MYMUSIC, nullptr, 0, folder);
    return folder;
}

// rfind with position 0 checks only for the prefix. It is true only while the title carries a
// track after the program name.
bool TitleShowsTrack(HWND window) { return E2eWindowText(window).rfind(L"Corvanta - ", 0) == 0; }

}  // namespace

// Checks three things: OK writes every change at once, the title follows at once, and a restart
// reads back the same values into the dialog.
TEST(OptionsE2e, OkStoresEveryPageAndTheDialogShowsItAgainAfterARestart) {
    Player player;
    ASSERT_TRUE(player.Prepare({L"t1.wav"}, kSettings));
    ASSERT_TRUE(player.box.MakeFolder(L"recordings"));
    const std::wstring folder = player.Path(L"recordings");
    ASSERT_TRUE(player.Start({L"t1.wav"}));
    ASSERT_TRUE(player.WaitUntilRunning());
    // The title shows the track before the options are opened. Without this wait, the title check
    // after OK could not tell a change made by OK from a title not yet filled.
    ASSERT_TRUE(E2eWaitFor([&] { return TitleShowsTrack(player.window); })) << E2eToUtf8(E2eWindowText(player.window));

    HWND dialog = OpenOptions(player);
    ASSERT_NE(dialog, nullptr);
    MakeChanges(dialog, folder);
    ASSERT_TRUE(E2ePressButton(dialog, IDOK));
    ASSERT_TRUE(E2eWaitForWindowGone(dialog));

    // Stored at once, and the title follows ShowTitleInWindow at once.
    for (const Change& c : kChanges) EXPECT_EQ(Stored(player, c.section, c.key), c.stored) << E2eToUtf8(c.key);
    EXPECT_EQ(Stored(player, L"Recording", L"Path"), folder);
    // ShowTitleInWindow is now 0, so the title drops to the bare program name.
    EXPECT_TRUE(E2eWaitForWindowText(player.window, L"Corvanta"));
    EXPECT_EQ(player.Close(), 0);

    // Started with no files; the dialog can only get kChanges' values from the file written
    // before.
    ASSERT_TRUE(player.Start());
    ASSERT_TRUE(player.WaitUntilRunning());
    dialog = OpenOptions(player);
    ASSERT_NE(dialog, nullptr);
    ExpectChangesShown(dialog, folder);
    ASSERT_TRUE(E2ePressButton(dialog, IDCANCEL));
    ASSERT_TRUE(E2eWaitForWindowGone(dialog));
    EXPECT_EQ(player.Close(), 0);
}

TEST(OptionsE2e, CancelKeepsTheFileAsItWasAndTheExitWritesTheOldValuesWithTheMusicFolder) {
    Player player;
    ASSERT_TRUE(player.Prepare({L"t1.wav"}, kSettings));
    ASSERT_TRUE(player.Start({L"t1.wav"}));
    ASSERT_TRUE(player.WaitUntilRunning());
    ASSERT_TRUE(E2eWaitFor([&] { return TitleShowsTrack(player.window); }));
    // The file as the running program holds it before the dialog opens; a cancelled dialog must
    // leave it byte for byte.
    const std::string before = E2eReadFile(player.Ini()).value_or("");
    ASSERT_FALSE(before.empty());

    HWND dialog = OpenOptions(player);
    ASSERT_NE(dialog, nullptr);
    // Opened with no recording folder, the field shows the music folder.
    EXPECT_EQ(E2eWindowText(GetDlgItem(dialog, IDC_RECORDING_FOLDER)), MusicFolder());
    MakeChanges(dialog, player.Path(L"elsewhere"));
    ASSERT_TRUE(E2ePressButton(dialog, IDCANCEL));
    ASSERT_TRUE(E2eWaitForWindowGone(dialog));

    // Right after Cancel the file is unchanged, the music folder included.
    EXPECT_EQ(E2eReadFile(player.Ini()).value_or(""), before);
    EXPECT_TRUE(TitleShowsTrack(player.window));
    EXPECT_EQ(player.Close(), 0);
    // Read after Close, so these reflect what the exit writes. Since each stored value differs
    // from kSettings, a match would mean a cancelled change was kept.
    for (const Change& c : kChanges)
        EXPECT_NE(Stored(player, c.section, c.key), c.stored)
            << E2eToUtf8(c.key) << " was taken from a cancelled dialog";
    EXPECT_EQ(Stored(player, L"Playback", L"ShowTitleInWindow"), L"1");
    // The music folder filled in at opening survives Cancel and reaches the file only with the
    // exit's write.
    EXPECT_EQ(Stored(player, L"Recording", L"Path"), MusicFolder());
}

// Browse opens a second dialog in the same process. Choosing a folder there fills the field at
// once, while the file changes only on OK.
TEST(OptionsE2e, BrowseFillsTheRecordingFolderAndOnlyOkStoresIt) {
    Player player;
    ASSERT_TRUE(player.Prepare({}, kSettings));
    ASSERT_TRUE(player.box.MakeFolder(L"takes"));
    const std::wstring folder = player.Path(L"takes");
    ASSERT_TRUE(player.Start());
    ASSERT_TRUE(player.WaitUntilRunning());

    HWND dialog = OpenOptions(player);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(E2ePressButton(dialog, IDC_RECORDING_BROWSE));
    HWND browse = nullptr;
    // Any other visible #32770 window of the process counts as the folder dialog; when there are
    // several, the last one found is kept.
    ASSERT_TRUE(E2eWaitFor([&] {
        for (HWND window : E2eTopLevelWindows(player.app.Id(), L"#32770"))
            if (window != dialog && IsWindowVisible(window)) browse = window;
        return browse != nullptr;
    })) << "no folder dialog";
    bool titled = false;
    // The title is searched among the child windows' texts.
    for (HWND child : E2eChildWindows(browse))
        titled = titled || E2eWindowText(child) == L"Select recording output folder";
    EXPECT_TRUE(titled) << "the folder dialog does not say what it is for";
    ASSERT_TRUE(ChooseInFolderDialog(player.app.Handle(), browse, folder));
    ASSERT_TRUE(E2eWaitForWindowGone(browse));

    EXPECT_TRUE(E2eWaitForWindowText(GetDlgItem(dialog, IDC_RECORDING_FOLDER), folder));
    // Picking a folder only fills the field; nothing is written before OK.
    EXPECT_NE(Stored(player, L"Recording", L"Path"), folder);
    ASSERT_TRUE(E2ePressButton(dialog, IDOK));
    ASSERT_TRUE(E2eWaitForWindowGone(dialog));
    EXPECT_EQ(Stored(player, L"Recording", L"Path"), folder);
    EXPECT_EQ(player.Close(), 0);
}
