// Filling the playlist as the user does it, in the real program: the Open
// dialog typed into, the folder dialog, playlist files on the command line
// and from a second start, and the Playlist Manager with its keys and the
// clipboard. Read through what it speaks and the playlist query.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/commands.h"
#include "tests/e2e/player.h"
#include "tests/e2e/dialog_driver.h"

namespace {

using Entries = std::vector<std::wstring>;

const char kSpeakTrackChanges[] = "[Speech]\r\nTrackChange=1\r\n";
const char kLoadFolder[] = "[Speech]\r\nTrackChange=1\r\n[Playback]\r\nLoadFolder=1\r\n";

Entries Sorted(Entries entries) {
    std::sort(entries.begin(), entries.end());
    return entries;
}

// Opens the Open dialog with Ctrl+O's command and types text into it.
void OpenThroughDialog(Player& player, const std::wstring& text) {
    ASSERT_TRUE(E2ePostCommand(player.window, CMD_OPEN));
    HWND dialog = WaitForDialog(player.app.Id());
    ASSERT_NE(dialog, nullptr) << "no Open dialog";
    ASSERT_TRUE(TypeIntoOpenDialog(dialog, text));
    ASSERT_TRUE(E2eWaitForWindowGone(dialog)) << "the Open dialog stayed open";
}

void AddFolderThroughDialog(Player& player, const std::wstring& folder) {
    ASSERT_TRUE(E2ePostCommand(player.window, CMD_ADD_FOLDER));
    HWND dialog = WaitForDialog(player.app.Id());
    ASSERT_NE(dialog, nullptr) << "no folder dialog";
    ASSERT_TRUE(ChooseInFolderDialog(player.app.Handle(), dialog, folder));
    ASSERT_TRUE(E2eWaitForWindowGone(dialog)) << "the folder dialog stayed open";
}

}  // namespace

TEST(OpenE2e, OnePlaylistFileReplacesTheListAndPlaysItsFirstEntry) {
    Player player;
    ASSERT_TRUE(player.Prepare({L"t1.wav", L"t2.wav", L"t3.wav"}, kSpeakTrackChanges));
    ASSERT_TRUE(player.box.WriteFile(L"mix.m3u", "#EXTM3U\r\n#EXTINF:40,Two\r\nt2.wav\r\nt3.wav\r\n"));
    ASSERT_TRUE(player.Start({L"t1.wav"}));
    ASSERT_TRUE(player.WaitSpoken(0, "t1.wav"));

    size_t mark = player.Mark();
    OpenThroughDialog(player, player.Path(L"mix.m3u"));
    ASSERT_TRUE(player.WaitSpoken(mark, "t2.wav"));
    EXPECT_EQ(player.Entries(), (Entries{player.Path(L"t2.wav"), player.Path(L"t3.wav")}));
    EXPECT_EQ(player.CurrentIndex(), 0);
    EXPECT_EQ(player.Close(), 0);
}

TEST(OpenE2e, OneFilePlaysInsideItsFolderOnlyWithLoadFolder) {
    for (bool loadFolder : {true, false}) {
        SCOPED_TRACE(loadFolder ? "LoadFolder on" : "LoadFolder off");
        Player player;
        ASSERT_TRUE(player.Prepare({L"t1.wav"}, loadFolder ? kLoadFolder : kSpeakTrackChanges));
        for (const wchar_t* name : {L"album\\t3.wav", L"album\\t4.wav", L"album\\t5.wav"})
            ASSERT_TRUE(player.box.CopyIn(E2eJoinPath(E2eAudioFixtureDir(), name + 6), name));
        ASSERT_TRUE(player.box.WriteFile(L"album\\notes.txt", "not audio"));
        ASSERT_TRUE(player.Start());

        size_t mark = player.Mark();
        OpenThroughDialog(player, player.Path(L"album\\t4.wav"));
        ASSERT_TRUE(player.WaitSpoken(mark, "t4.wav"));
        const Entries entries = player.Entries();
        if (loadFolder) {
            EXPECT_EQ(Sorted(entries), (Entries{player.Path(L"album\\t3.wav"), player.Path(L"album\\t4.wav"),
                                                player.Path(L"album\\t5.wav")}));
            // The chosen file plays at its place in the folder.
            ASSERT_GE(player.CurrentIndex(), 0);
            EXPECT_EQ(entries[player.CurrentIndex()], player.Path(L"album\\t4.wav"));
        } else {
            EXPECT_EQ(entries, Entries{player.Path(L"album\\t4.wav")});
            EXPECT_EQ(player.CurrentIndex(), 0);
        }
        EXPECT_EQ(player.Close(), 0);
    }
}

TEST(OpenE2e, SeveralFilesWithAPlsAmongThemKeepTheDialogsOrder) {
    Player player;
    ASSERT_TRUE(player.Prepare({L"t1.wav", L"t2.wav", L"t3.wav", L"t4.wav"}, kSpeakTrackChanges));
    ASSERT_TRUE(
        player.box.WriteFile(L"two.pls", "[playlist]\r\nFile1=t3.wav\r\nFile2=t4.wav\r\nNumberOfEntries=2\r\n"));
    ASSERT_TRUE(player.Start());
    size_t mark = player.Mark();
    // Into the sandbox folder first, then the three names, as typed.
    ASSERT_TRUE(E2ePostCommand(player.window, CMD_OPEN));
    HWND dialog = WaitForDialog(player.app.Id());
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(TypeIntoOpenDialog(dialog, player.box.Dir()));
    ASSERT_TRUE(TypeIntoOpenDialog(dialog, L"\"t1.wav\" \"two.pls\" \"t2.wav\""));
    ASSERT_TRUE(E2eWaitForWindowGone(dialog));

    ASSERT_TRUE(player.WaitSpoken(mark, "t1.wav"));
    EXPECT_EQ(player.Entries(), (Entries{player.Path(L"t1.wav"), player.Path(L"t3.wav"), player.Path(L"t4.wav"),
                                         player.Path(L"t2.wav")}));
    EXPECT_EQ(player.CurrentIndex(), 0);
    EXPECT_EQ(player.Close(), 0);
}

TEST(OpenE2e, AnEmptyPlaylistFileLeavesTheOldListPlaying) {
    Player player;
    ASSERT_TRUE(player.Prepare({L"t1.wav", L"t2.wav"}, kSpeakTrackChanges));
    ASSERT_TRUE(player.box.WriteFile(L"empty.m3u", "#EXTM3U\r\n\r\n"));
    ASSERT_TRUE(player.Start({L"t1.wav", L"t2.wav"}));
    ASSERT_TRUE(player.WaitSpoken(0, "t1.wav"));

    size_t mark = player.Mark();
    OpenThroughDialog(player, player.Path(L"empty.m3u"));
    EXPECT_EQ(player.Entries(), (Entries{player.Path(L"t1.wav"), player.Path(L"t2.wav")}));
    EXPECT_EQ(player.CurrentIndex(), 0);
    EXPECT_TRUE(player.SpokenSince(mark).empty());
    // The track goes on.
    const std::string before = player.Elapsed();
    ASSERT_TRUE(E2eWaitFor([&] { return player.Elapsed() != before; }));
    EXPECT_EQ(player.Location(), "Filename: t1.wav");
    EXPECT_EQ(player.Close(), 0);
}

TEST(AddFolderE2e, SortsTheFolderCountsItAndKeepsTheListWhenThereIsNoAudio) {
    Player player;
    ASSERT_TRUE(player.Prepare({L"t1.wav"}, kSpeakTrackChanges));
    const std::wstring source = E2eJoinPath(E2eAudioFixtureDir(), L"t2.wav");
    for (const wchar_t* name : {L"two\\a.wav", L"two\\B.wav", L"deep\\x\\y\\only.wav"})
        ASSERT_TRUE(player.box.CopyIn(source, name));
    ASSERT_TRUE(player.box.WriteFile(L"quiet\\readme.txt", "no audio here"));
    ASSERT_TRUE(player.Start({L"t1.wav"}));
    ASSERT_TRUE(player.WaitSpoken(0, "t1.wav"));

    size_t mark = player.Mark();
    AddFolderThroughDialog(player, player.Path(L"two"));
    ASSERT_TRUE(player.WaitSpoken(mark, "2 files loaded"));
    // Ordinal order: upper case before lower case.
    EXPECT_EQ(player.Entries(), (Entries{player.Path(L"two\\B.wav"), player.Path(L"two\\a.wav")}));
    EXPECT_EQ(player.CurrentIndex(), 0);

    mark = player.Mark();
    AddFolderThroughDialog(player, player.Path(L"deep"));
    ASSERT_TRUE(player.WaitSpoken(mark, "1 files loaded"));
    EXPECT_EQ(player.Entries(), Entries{player.Path(L"deep\\x\\y\\only.wav")});

    mark = player.Mark();
    AddFolderThroughDialog(player, player.Path(L"quiet"));
    ASSERT_TRUE(player.WaitSpoken(mark, "No audio files found"));
    EXPECT_EQ(player.Entries(), Entries{player.Path(L"deep\\x\\y\\only.wav")});
    EXPECT_EQ(player.Location(), "Filename: only.wav");
    EXPECT_EQ(player.Close(), 0);
}

TEST(CommandLineE2e, PlaylistFilesExpandOnTheCommandLineAndFromASecondStart) {
    Player player;
    ASSERT_TRUE(player.Prepare({L"t1.wav", L"t2.wav", L"t3.wav", L"t4.wav"}, kSpeakTrackChanges));
    ASSERT_TRUE(player.box.WriteFile(L"lists\\start.m3u", "..\\t1.wav\r\n..\\t2.wav\r\n"));
    ASSERT_TRUE(player.box.WriteFile(L"later.pls", "[playlist]\r\nFile1=t4.wav\r\nFile2=t3.wav\r\n"));
    ASSERT_TRUE(player.Start({L"lists\\start.m3u", L"t3.wav"}));
    ASSERT_TRUE(player.WaitSpoken(0, "t1.wav"));
    EXPECT_EQ(player.Entries(),
              (Entries{player.Path(L"lists\\..\\t1.wav"), player.Path(L"lists\\..\\t2.wav"), player.Path(L"t3.wav")}));

    // Past the first 300 ms, when a second start's files join the list.
    ASSERT_TRUE(E2eWaitFor([&] { return player.Elapsed() != "0:00"; }));
    size_t mark = player.Mark();
    ASSERT_TRUE(E2eSendCopyData(player.window, 1, player.Path(L"later.pls")));
    ASSERT_TRUE(player.WaitSpoken(mark, "t4.wav"));
    EXPECT_EQ(player.Entries(), (Entries{player.Path(L"t4.wav"), player.Path(L"t3.wav")}));
    EXPECT_EQ(player.Close(), 0);
}

// Held to the plain-path limit Windows applies (and Wine lacks), a file
// deeper than 260 characters still plays from the command line and from a
// second start.
TEST(CommandLineE2e, ADeepFilePlaysFromTheCommandLineAndASecondStartUnderThePlainPathLimit) {
    Player player;
    ASSERT_TRUE(player.Prepare({}, kSpeakTrackChanges, PlayerBuild::TestBuild));
    const std::wstring deepFolder = std::wstring(70, L'd') + L"\\" + std::wstring(70, L'e') + L"\\" +
                                    std::wstring(70, L'f') + L"\\" + std::wstring(70, L'g');
    ASSERT_TRUE(player.box.MakeFolder(deepFolder));
    for (const wchar_t* name : {L"\\first.wav", L"\\second.wav"})
        ASSERT_TRUE(player.box.CopyIn(E2eJoinPath(E2eAudioFixtureDir(), L"t1.wav"), deepFolder + name));
    ASSERT_GE(player.Path(deepFolder + L"\\first.wav").size(), static_cast<size_t>(MAX_PATH));
    player.variables = {{L"CORVANTA_TEST_PLAIN_PATH_LIMIT", L"1"}};
    ASSERT_TRUE(player.Start({deepFolder + L"\\first.wav"}));
    ASSERT_TRUE(player.WaitSpoken(0, "first.wav"));
    EXPECT_EQ(player.Entries(), Entries{player.Path(deepFolder + L"\\first.wav")});

    ASSERT_TRUE(E2eWaitFor([&] { return player.Elapsed() != "0:00"; }));
    size_t mark = player.Mark();
    ASSERT_TRUE(E2eSendCopyData(player.window, 1, player.Path(deepFolder + L"\\second.wav")));
    ASSERT_TRUE(player.WaitSpoken(mark, "second.wav"));
    EXPECT_EQ(player.Entries(), Entries{player.Path(deepFolder + L"\\second.wav")});
    EXPECT_EQ(player.Close(), 0);
}

TEST(CommandLineE2e, OneFileWithLoadFolderPlaysInsideItsFolderAtStartAndFromASecondStart) {
    Player player;
    ASSERT_TRUE(player.Prepare({}, kLoadFolder));
    const std::wstring source = E2eJoinPath(E2eAudioFixtureDir(), L"t1.wav");
    for (const wchar_t* name : {L"a\\one.wav", L"a\\two.wav", L"b\\three.wav", L"b\\four.wav"})
        ASSERT_TRUE(player.box.CopyIn(source, name));
    ASSERT_TRUE(player.Start({L"a\\two.wav"}));
    ASSERT_TRUE(player.WaitSpoken(0, "two.wav"));
    EXPECT_EQ(Sorted(player.Entries()), (Entries{player.Path(L"a\\one.wav"), player.Path(L"a\\two.wav")}));

    ASSERT_TRUE(E2eWaitFor([&] { return player.Elapsed() != "0:00"; }));
    size_t mark = player.Mark();
    ASSERT_TRUE(E2eSendCopyData(player.window, 1, player.Path(L"b\\four.wav")));
    ASSERT_TRUE(player.WaitSpoken(mark, "four.wav"));
    const Entries entries = player.Entries();
    EXPECT_EQ(Sorted(entries), (Entries{player.Path(L"b\\four.wav"), player.Path(L"b\\three.wav")}));
    ASSERT_GE(player.CurrentIndex(), 0);
    EXPECT_EQ(entries[player.CurrentIndex()], player.Path(L"b\\four.wav"));
    EXPECT_EQ(player.Close(), 0);
}

namespace {

// The program with ten entries t1.wav ... t8.wav, short-one.wav and
// short-two.wav, t1.wav playing.
struct ManagerRun {
    Player player;
    const std::vector<std::wstring> names = {L"t1.wav", L"t2.wav", L"t3.wav", L"t4.wav",        L"t5.wav",
                                             L"t6.wav", L"t7.wav", L"t8.wav", L"short-one.wav", L"short-two.wav"};
    HWND dialog = nullptr;
    HWND list = nullptr;

    void Start() {
        ASSERT_TRUE(player.Prepare(names, kSpeakTrackChanges));
        ASSERT_TRUE(player.Start(names));
        ASSERT_TRUE(player.WaitSpoken(0, "t1.wav"));
        // Past the first 300 ms, when a second start's files join the list.
        ASSERT_TRUE(E2eWaitFor([&] { return player.Elapsed() != "0:00"; }));
    }
    Entries PathsOf(const std::vector<std::wstring>& files) const {
        Entries paths;
        for (const std::wstring& file : files) paths.push_back(player.Path(file));
        return paths;
    }
    void Open() {
        ASSERT_TRUE(E2ePostCommand(player.window, CMD_PLAYLIST));
        dialog = WaitForDialog(player.app.Id(), L"Playlist Manager");
        ASSERT_NE(dialog, nullptr) << "no Playlist Manager";
        list = GetDlgItem(dialog, 931);
        ASSERT_NE(list, nullptr);
    }
    // Waits until the list shows count lines (each change refills it).
    bool WaitLines(size_t count) {
        return E2eWaitFor([&] { return ListLines(list).size() == count; });
    }
};

}  // namespace

TEST(PlaylistManagerE2e, EnterPlaysDeleteRemovesAndAltArrowsMove) {
    ManagerRun run;
    run.Start();
    run.Open();
    // Numbered lines, the entry that plays selected and focused.
    std::vector<std::wstring> lines = ListLines(run.list);
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0], L"1. t1.wav");
    EXPECT_EQ(lines[9], L"10. short-two.wav");
    EXPECT_EQ(ListSelection(run.list), std::vector<int>{0});
    EXPECT_EQ(ListFocus(run.list), 0);

    // Enter on the sixth line plays it and closes the dialog.
    size_t mark = run.player.Mark();
    ASSERT_TRUE(SelectItems(run.list, {5}));
    ASSERT_TRUE(PostKey(run.list, VK_RETURN));
    ASSERT_TRUE(E2eWaitForWindowGone(run.dialog));
    ASSERT_TRUE(run.player.WaitSpoken(mark, "t6.wav"));
    EXPECT_EQ(run.player.CurrentIndex(), 5);

    run.Open();
    EXPECT_EQ(ListSelection(run.list), std::vector<int>{5});
    EXPECT_EQ(ListFocus(run.list), 5);
    // Delete 2, 3 and 7 while 5 plays: the same track is now at 3.
    mark = run.player.Mark();
    ASSERT_TRUE(SelectItems(run.list, {2, 3, 7}));
    ASSERT_TRUE(PostKey(run.list, VK_DELETE));
    ASSERT_TRUE(run.player.WaitSpoken(mark, "3 removed"));
    ASSERT_TRUE(run.WaitLines(7));
    EXPECT_EQ(run.player.Entries(),
              run.PathsOf({L"t1.wav", L"t2.wav", L"t5.wav", L"t6.wav", L"t7.wav", L"short-one.wav", L"short-two.wav"}));
    EXPECT_EQ(run.player.CurrentIndex(), 3);
    EXPECT_EQ(ListSelection(run.list), std::vector<int>{2});
    EXPECT_EQ(ListLines(run.list)[2], L"3. t5.wav");

    // Alt+Up with 3 and 4 selected: both move up, the entry above goes below.
    ASSERT_TRUE(SelectItems(run.list, {3, 4}));
    ASSERT_TRUE(PostKey(run.list, VK_UP, true));
    ASSERT_TRUE(E2eWaitFor([&] { return ListLines(run.list)[2] == L"3. t6.wav"; }));
    EXPECT_EQ(run.player.Entries(),
              run.PathsOf({L"t1.wav", L"t2.wav", L"t6.wav", L"t7.wav", L"t5.wav", L"short-one.wav", L"short-two.wav"}));
    EXPECT_EQ(run.player.CurrentIndex(), 2);
    EXPECT_EQ(ListSelection(run.list), (std::vector<int>{2, 3}));

    // Alt+Down: the pair moves back down.
    ASSERT_TRUE(PostKey(run.list, VK_DOWN, true));
    ASSERT_TRUE(E2eWaitFor([&] { return ListLines(run.list)[2] == L"3. t5.wav"; }));
    EXPECT_EQ(run.player.CurrentIndex(), 3);
    EXPECT_EQ(ListSelection(run.list), (std::vector<int>{3, 4}));

    // The entry a move displaces may be the one that plays: it goes the
    // other way past the whole pair, and the current index follows it.
    ASSERT_TRUE(SelectItems(run.list, {1, 2}));
    ASSERT_TRUE(PostKey(run.list, VK_DOWN, true));
    ASSERT_TRUE(E2eWaitFor([&] { return ListLines(run.list)[1] == L"2. t6.wav"; }));
    EXPECT_EQ(run.player.Entries(),
              run.PathsOf({L"t1.wav", L"t6.wav", L"t2.wav", L"t5.wav", L"t7.wav", L"short-one.wav", L"short-two.wav"}));
    EXPECT_EQ(run.player.CurrentIndex(), 1);
    EXPECT_EQ(ListSelection(run.list), (std::vector<int>{2, 3}));
    ASSERT_TRUE(PostKey(run.list, VK_UP, true));
    ASSERT_TRUE(E2eWaitFor([&] { return ListLines(run.list)[1] == L"2. t2.wav"; }));
    EXPECT_EQ(run.player.Entries(),
              run.PathsOf({L"t1.wav", L"t2.wav", L"t5.wav", L"t6.wav", L"t7.wav", L"short-one.wav", L"short-two.wav"}));
    EXPECT_EQ(run.player.CurrentIndex(), 3);
    EXPECT_EQ(ListSelection(run.list), (std::vector<int>{1, 2}));

    // Past either end the keys change nothing.
    const Entries unchanged = run.player.Entries();
    ASSERT_TRUE(SelectItems(run.list, {0, 1}));
    ASSERT_TRUE(PostKey(run.list, VK_UP, true));
    ASSERT_TRUE(SelectItems(run.list, {6}));
    ASSERT_TRUE(PostKey(run.list, VK_DOWN, true));
    // A posted query is answered after the keys posted before it.
    ASSERT_TRUE(run.player.WaitForQueue());
    EXPECT_EQ(run.player.Entries(), unchanged);
    EXPECT_EQ(run.player.CurrentIndex(), 3);

    // Deleting the entry that plays clears the current index; it plays on.
    mark = run.player.Mark();
    ASSERT_TRUE(SelectItems(run.list, {3}));
    ASSERT_TRUE(PostKey(run.list, VK_DELETE));
    ASSERT_TRUE(run.player.WaitSpoken(mark, "1 removed"));
    EXPECT_EQ(run.player.CurrentIndex(), -1);

    // Escape closes without playing.
    mark = run.player.Mark();
    ASSERT_TRUE(PostKey(run.list, VK_ESCAPE));
    ASSERT_TRUE(E2eWaitForWindowGone(run.dialog));
    EXPECT_EQ(run.player.CurrentIndex(), -1);
    const std::string before = run.player.Elapsed();
    EXPECT_TRUE(E2eWaitFor([&] { return run.player.Elapsed() != before; })) << "the track stopped";
    EXPECT_EQ(run.player.Close(), 0);
}

TEST(PlaylistManagerE2e, CtrlVPastesAfterTheFocusAndCtrlAWithDeleteEmptiesTheList) {
    ClipboardLease clipboard;
    ASSERT_TRUE(clipboard.Held());
    ManagerRun run;
    run.Start();
    ASSERT_TRUE(run.player.box.CopyIn(E2eJoinPath(E2eAudioFixtureDir(), L"short-three.wav"), L"extra\\x.wav"));
    // Play entry 6, so the paste before it moves it.
    run.Open();
    ASSERT_TRUE(SelectItems(run.list, {6}));
    ASSERT_TRUE(PostKey(run.list, VK_RETURN));
    ASSERT_TRUE(E2eWaitForWindowGone(run.dialog));
    ASSERT_TRUE(E2eWaitFor([&] { return run.player.CurrentIndex() == 6; }));

    // Two blanks, a URL, CR LF, an empty line, a tab and a file's path.
    ASSERT_TRUE(PutTextOnClipboard(L"  https://radio.example/live/\r\n\r\nhttp://radio.example/two\r\n\t" +
                                   run.player.Path(L"extra\\x.wav") + L"\r\nHTTP://upper/skipped\r\n"));
    run.Open();
    ASSERT_TRUE(SelectItems(run.list, {4}));
    size_t mark = run.player.Mark();
    ASSERT_TRUE(PressCtrlKey(run.dialog, run.list, 'V'));
    ASSERT_TRUE(run.player.WaitSpoken(mark, "3 files pasted"));
    ASSERT_TRUE(run.WaitLines(13));
    const Entries entries = run.player.Entries();
    EXPECT_EQ(Entries(entries.begin() + 5, entries.begin() + 8),
              (Entries{L"https://radio.example/live/", L"http://radio.example/two", run.player.Path(L"extra\\x.wav")}));
    EXPECT_EQ(run.player.CurrentIndex(), 9);
    EXPECT_EQ(ListSelection(run.list), std::vector<int>{5});
    EXPECT_EQ(ListFocus(run.list), 5);
    // A URL that ends in a slash shows its number alone.
    EXPECT_EQ(ListLines(run.list)[5], L"6. ");
    EXPECT_EQ(ListLines(run.list)[7], L"8. x.wav");

    // A copied file list wins over the text copied with it; folders are
    // scanned.
    ASSERT_TRUE(PutFilesOnClipboard({run.player.Path(L"extra"), run.player.Path(L"t1.wav")},
                                    L"http://radio.example/text"));
    ASSERT_TRUE(SelectItems(run.list, {12}));
    mark = run.player.Mark();
    ASSERT_TRUE(PressCtrlKey(run.dialog, run.list, 'V'));
    ASSERT_TRUE(run.player.WaitSpoken(mark, "2 files pasted"));
    ASSERT_TRUE(run.WaitLines(15));
    const Entries files = run.player.Entries();
    EXPECT_EQ(Entries(files.end() - 2, files.end()), (Entries{run.player.Path(L"extra\\x.wav"), run.player.Path(L"t1.wav")}));

    // Ctrl+A selects every line; Delete then empties the playlist.
    ASSERT_TRUE(PressCtrlKey(run.dialog, run.list, 'A'));
    ASSERT_TRUE(E2eWaitFor([&] { return ListSelection(run.list).size() == 15; }));
    mark = run.player.Mark();
    ASSERT_TRUE(PostKey(run.list, VK_DELETE));
    ASSERT_TRUE(run.player.WaitSpoken(mark, "15 removed"));
    ASSERT_TRUE(run.WaitLines(0));
    EXPECT_TRUE(run.player.Entries().empty());
    EXPECT_EQ(run.player.CurrentIndex(), -1);
    // The close box ends the dialog.
    ASSERT_TRUE(E2ePostClose(run.dialog));
    ASSERT_TRUE(E2eWaitForWindowGone(run.dialog));
    EXPECT_EQ(run.player.Close(), 0);
}

TEST(PlaylistManagerE2e, AStaleListNeverReachesPastThePlaylist) {
    ManagerRun run;
    run.Start();
    run.Open();
    // A second start replaces the playlist while the dialog is open; the
    // list still shows the ten old lines.
    size_t mark = run.player.Mark();
    ASSERT_TRUE(E2eSendCopyData(run.player.window, 1, run.player.Path(L"t8.wav")));
    ASSERT_TRUE(run.player.WaitSpoken(mark, "t8.wav"));
    ASSERT_EQ(run.player.Entries(), Entries{run.player.Path(L"t8.wav")});
    ASSERT_EQ(ListLines(run.list).size(), 10u);

    // Enter on a line past the end plays nothing and keeps the dialog.
    ASSERT_TRUE(SelectItems(run.list, {7}));
    ASSERT_TRUE(PostKey(run.list, VK_RETURN));
    // Delete of lines 0, 4 and 8 removes only the one entry there is.
    ASSERT_TRUE(SelectItems(run.list, {0, 4, 8}));
    mark = run.player.Mark();
    ASSERT_TRUE(PostKey(run.list, VK_DELETE));
    ASSERT_TRUE(run.player.WaitSpoken(mark, "1 removed"));
    EXPECT_TRUE(IsWindow(run.dialog));
    EXPECT_TRUE(run.player.Entries().empty());
    EXPECT_EQ(run.player.CurrentIndex(), -1);
    EXPECT_TRUE(ListLines(run.list).empty());
    ASSERT_TRUE(PostKey(run.list, VK_ESCAPE));
    ASSERT_TRUE(E2eWaitForWindowGone(run.dialog));
    EXPECT_EQ(run.player.Close(), 0);
}
