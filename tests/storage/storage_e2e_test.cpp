// Remembered positions and bookmarks as the user meets them: the real
// program under Wine, driven by its commands and the keys of the Bookmarks
// dialog; what it stored is read from Corvanta.db with SQLite after it ends.
#include <windows.h>

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "core/commands.h"
#include "resources/dialog_ids.h"
#include "storage/bookmark_ids.h"
#include "tests/e2e/dialog_driver.h"
#include "tests/e2e/player.h"
#include "tests/storage/e2e_database.h"

namespace {

constexpr int kStatePart = 2;  // of the status bar: playing, paused, stopped

const char kRememberOneMinute[] =
    "[Playback]\r\nRememberPosMinutes=1\r\n[Movement]\r\nSeek5s=0\r\nSeek10s=1\r\nCurrentSeek=2\r\n";

// Seeks forward by the 10-second amount, times times.
void SeekForward(Player& player, int times) {
    for (int i = 0; i < times; ++i) ASSERT_TRUE(player.Do(CMD_SEEK_FORWARD));
}

TEST(RememberedPositionsE2e, ALongFileResumesWhereItWasLeftAndAShortOneStoresNothing) {
    Player player;
    ASSERT_TRUE(player.Prepare({L"seventy.wav", L"thirty.wav"}, kRememberOneMinute));
    const std::wstring seventy = player.Path(L"seventy.wav");
    const std::wstring thirty = player.Path(L"thirty.wav");

    // Leaving the 70 s file for the next entry stores where it was; the
    // 30 s file, left by the exit, is too short to be remembered.
    ASSERT_TRUE(player.Start({L"seventy.wav", L"thirty.wav"}));
    ASSERT_TRUE(player.WaitUntilRunning());
    SeekForward(player, 4);
    ASSERT_TRUE(player.Do(CMD_NEXT));
    ASSERT_EQ(player.Location(), "Filename: thirty.wav");
    SeekForward(player, 1);
    ASSERT_EQ(player.Close(), 0);
    {
        Db db(player.Path(L"Corvanta.db"));
        EXPECT_GE(db.Position(seventy), 40.0);
        EXPECT_LT(db.Position(seventy), 44.0);
        EXPECT_EQ(db.Position(thirty), -1.0) << "a 30 s file stores nothing";
    }

    // It comes back there, and the exit stores the position it has then.
    ASSERT_TRUE(player.Start({L"seventy.wav"}));
    const int resumed = ClockSeconds(player.Elapsed());
    EXPECT_GE(resumed, 40);
    EXPECT_LE(resumed, 45);
    SeekForward(player, 1);
    ASSERT_EQ(player.Close(), 0);
    Db db(player.Path(L"Corvanta.db"));
    EXPECT_GE(db.Position(seventy), 50.0);
    EXPECT_LT(db.Position(seventy), 56.0);
}

TEST(RememberedPositionsE2e, APositionAtTheVeryEndOrBeyondStartsAtTheBeginning) {
    for (double stored : {70.0, 500.0}) {
        SCOPED_TRACE(stored);
        Player player;
        ASSERT_TRUE(player.Prepare({L"seventy.wav"}, kRememberOneMinute));
        {
            Db db(player.Path(L"Corvanta.db"));
            MakeSchema(db);
            db.Exec("INSERT INTO file_positions VALUES ('" + E2eToUtf8(player.Path(L"seventy.wav")) + "', " +
                    std::to_string(stored) + ", 1);");
        }
        ASSERT_TRUE(player.Start({L"seventy.wav"}));
        EXPECT_LE(ClockSeconds(player.Elapsed()), 2);
        ASSERT_EQ(player.Close(), 0);
    }
}

// The stored position of path once it reaches at least seconds, read while
// the program runs; -1 when it never does in time.
double WaitForStoredPosition(Player& player, const std::wstring& path, double seconds) {
    double stored = -1.0;
    E2eWaitFor([&] {
        Db db(player.Path(L"Corvanta.db"));
        stored = db.Position(path);
        return stored >= seconds;
    });
    return stored >= seconds ? stored : -1.0;
}

// A kill, a crash or a power cut ends the program without its exit: what
// it stored while the file played is what comes back. The test build
// stores the playing position every 300 ms in place of every minute.
TEST(RememberedPositionsE2e, AKillWhileALongFilePlaysKeepsItsPosition) {
    Player player;
    ASSERT_TRUE(player.Prepare({L"seventy.wav"}, kRememberOneMinute, PlayerBuild::TestBuild));
    player.variables = {{L"CORVANTA_TEST_POSITION_STORE_MS", L"300"}};
    const std::wstring seventy = player.Path(L"seventy.wav");
    ASSERT_TRUE(player.Start({L"seventy.wav"}));
    ASSERT_TRUE(player.WaitUntilRunning());
    SeekForward(player, 3);
    const double stored = WaitForStoredPosition(player, seventy, 30.0);
    EXPECT_GE(stored, 30.0);
    player.app.Kill();

    ASSERT_TRUE(player.Start({L"seventy.wav"}));
    const int resumed = ClockSeconds(player.Elapsed());
    EXPECT_GE(resumed, 30);
    EXPECT_LE(resumed, 36);
    ASSERT_EQ(player.Close(), 0);
}

// With the minute's interval, a pause stores the position at once, and so
// does a stop (the start, where a stop leaves the file).
TEST(RememberedPositionsE2e, APauseAndAStopStoreThePositionAtOnce) {
    Player player;
    ASSERT_TRUE(player.Prepare({L"seventy.wav"}, kRememberOneMinute));
    const std::wstring seventy = player.Path(L"seventy.wav");
    ASSERT_TRUE(player.Start({L"seventy.wav"}));
    ASSERT_TRUE(player.WaitUntilRunning());
    SeekForward(player, 2);
    ASSERT_TRUE(player.Do(CMD_PAUSE));
    {
        Db db(player.Path(L"Corvanta.db"));
        EXPECT_GE(db.Position(seventy), 20.0);
        EXPECT_LT(db.Position(seventy), 24.0);
    }
    ASSERT_TRUE(player.Do(CMD_PLAY_PAUSE));
    ASSERT_TRUE(player.Do(CMD_STOP));
    {
        Db db(player.Path(L"Corvanta.db"));
        EXPECT_EQ(db.Position(seventy), 0.0);
    }
    player.app.Kill();
}

// RememberPosMinutes=0 switches the feature off: a stored position is not
// applied, and nothing is stored, not on leaving, pausing or exiting, nor
// while the file plays.
TEST(RememberedPositionsE2e, RememberPosMinutesZeroStoresAndResumesNothing) {
    Player player;
    ASSERT_TRUE(player.Prepare({L"seventy.wav", L"thirty.wav"},
                               "[Playback]\r\nRememberPosMinutes=0\r\n[Movement]\r\nSeek5s=0\r\nSeek10s=1\r\n"
                               "CurrentSeek=2\r\n",
                               PlayerBuild::TestBuild));
    player.variables = {{L"CORVANTA_TEST_POSITION_STORE_MS", L"100"}};
    const std::wstring seventy = player.Path(L"seventy.wav");
    {
        Db db(player.Path(L"Corvanta.db"));
        MakeSchema(db);
        db.Exec("INSERT INTO file_positions VALUES ('" + E2eToUtf8(seventy) + "', 40, 1);");
    }
    ASSERT_TRUE(player.Start({L"seventy.wav", L"thirty.wav"}));
    EXPECT_LE(ClockSeconds(player.Elapsed()), 2);
    SeekForward(player, 2);
    ASSERT_TRUE(player.Do(CMD_PAUSE));
    ASSERT_TRUE(player.Do(CMD_PLAY_PAUSE));
    // Several of the test build's intervals pass while it plays.
    const std::string before = player.Elapsed();
    ASSERT_TRUE(E2eWaitFor([&] { return ClockSeconds(player.Elapsed()) >= ClockSeconds(before) + 2; }));
    ASSERT_TRUE(player.Do(CMD_NEXT));
    ASSERT_EQ(player.Location(), "Filename: thirty.wav");
    ASSERT_EQ(player.Close(), 0);
    Db db(player.Path(L"Corvanta.db"));
    EXPECT_EQ(db.Position(seventy), 40.0);
    EXPECT_EQ(db.Count("file_positions"), 1);
}

// ---- The Bookmarks dialog, through its own window.

HWND WaitForBookmarksDialog(Player& player) {
    HWND found = nullptr;
    E2eWaitFor([&] {
        for (HWND window : E2eTopLevelWindows(player.app.Id(), L"#32770")) {
            if (E2eWindowText(window) == L"Bookmarks" && IsWindowVisible(window)) found = window;
        }
        return found != nullptr;
    });
    return found;
}

HWND OpenBookmarks(Player& player) {
    if (!E2ePostCommand(player.window, CMD_BOOKMARKS)) return nullptr;
    return WaitForBookmarksDialog(player);
}

std::vector<std::wstring> BookmarkLines(HWND dialog) {
    HWND list = GetDlgItem(dialog, IDC_BOOKMARK_LIST);
    LRESULT count = 0;
    if (!E2eSend(list, LB_GETCOUNT, 0, 0, &count)) return {L"<no answer>"};
    std::vector<std::wstring> lines;
    for (LRESULT i = 0; i < count; ++i) {
        LRESULT length = 0;
        E2eSend(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0, &length);
        std::wstring line(static_cast<size_t>(length) + 1, L'\0');
        E2eSend(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&line[0]));
        line.resize(static_cast<size_t>(length));
        lines.push_back(line);
    }
    return lines;
}

LRESULT Selection(HWND dialog, int control, UINT message) {
    LRESULT selection = -2;
    E2eSend(GetDlgItem(dialog, control), message, 0, 0, &selection);
    return selection;
}

// The filter as the user picks it: the combo's selection and its
// notification to the dialog.
void PickFilter(HWND dialog, int item) { ASSERT_TRUE(PickListItem(dialog, IDC_BOOKMARK_FILTER, item)); }

// A key pressed in the list: posted, as the keyboard delivers it, through
// the dialog's message loop.
void PressInList(HWND dialog, int line, WPARAM key) {
    HWND list = GetDlgItem(dialog, IDC_BOOKMARK_LIST);
    if (line >= 0) {
        ASSERT_TRUE(E2eSend(list, LB_SETCURSEL, static_cast<WPARAM>(line), 0));
    }
    ASSERT_TRUE(E2ePost(list, WM_KEYDOWN, key, 1));
    ASSERT_TRUE(E2ePost(list, WM_KEYUP, key, 0xC0000001));
}

// Opens the dialog, shows every bookmark and presses key on a line; the
// dialog, which the key may close.
HWND PressInAllBookmarks(Player& player, int line, WPARAM key) {
    HWND dialog = OpenBookmarks(player);
    EXPECT_NE(dialog, nullptr);
    if (dialog == nullptr) return nullptr;
    PickFilter(dialog, 1);
    PressInList(dialog, line, key);
    return dialog;
}

// The ways a new playlist replaces the one that plays, each putting t1.wav
// in place of what plays.
enum class Replacement { OpenDialog, HandOver, OpenUrl, BookmarkJump, ScheduledEvent };

void ReplaceByT1(Player& player, Replacement way) {
    const std::wstring t1 = player.Path(L"t1.wav");
    switch (way) {
        case Replacement::OpenDialog: {
            ASSERT_TRUE(E2ePostCommand(player.window, CMD_OPEN));
            HWND dialog = WaitForDialog(player.app.Id());
            ASSERT_NE(dialog, nullptr);
            ASSERT_TRUE(TypeIntoOpenDialog(dialog, t1));
            break;
        }
        case Replacement::HandOver:
            // Past the start's joining time, so the file replaces the list.
            Sleep(400);
            ASSERT_TRUE(E2eSendCopyData(player.window, 1, t1));
            break;
        case Replacement::OpenUrl: ASSERT_TRUE(OpenThroughOpenUrlDialog(player.window, player.app.Id(), t1)); break;
        case Replacement::BookmarkJump: {
            HWND dialog = nullptr;
            ASSERT_NO_FATAL_FAILURE(dialog = PressInAllBookmarks(player, 0, VK_RETURN));
            ASSERT_TRUE(E2eWaitForWindowGone(dialog));
            break;
        }
        case Replacement::ScheduledEvent: {
            {
                Db db(player.Path(L"Corvanta.db"));
                StoredEvent event;
                event.name = L"Now";
                event.sourcePath = t1;
                event.scheduledTime = static_cast<long long>(_time64(nullptr)) - 1;
                db.AddEvent(event);
            }
            ASSERT_TRUE(E2ePost(player.window, WM_TIMER, TIMER_SCHEDULER, 0));
            break;
        }
    }
    ASSERT_TRUE(E2eWaitFor([&] { return player.Location() == "Filename: t1.wav"; })) << player.Location();
}

TEST(RememberedPositionsE2e, EveryNewPlaylistStoresThePositionOfTheFileItReplaces) {
    for (Replacement way : {Replacement::OpenDialog, Replacement::HandOver, Replacement::OpenUrl,
                            Replacement::BookmarkJump, Replacement::ScheduledEvent}) {
        SCOPED_TRACE(static_cast<int>(way));
        Player player;
        ASSERT_TRUE(player.Prepare({L"seventy.wav", L"t1.wav"}, kRememberOneMinute));
        {
            Db db(player.Path(L"Corvanta.db"));
            MakeSchema(db);
            db.AddBookmark(player.Path(L"t1.wav"), 5.0, 100);
        }
        ASSERT_TRUE(player.Start({L"seventy.wav"}));
        ASSERT_TRUE(player.WaitUntilRunning());
        SeekForward(player, 4);
        ASSERT_NO_FATAL_FAILURE(ReplaceByT1(player, way));
        ASSERT_EQ(player.Playlist(), std::vector<std::wstring>{player.Path(L"t1.wav")});
        ASSERT_EQ(player.Close(), 0);
        Db db(player.Path(L"Corvanta.db"));
        const double stored = db.Position(player.Path(L"seventy.wav"));
        EXPECT_GE(stored, 40.0);
        EXPECT_LT(stored, 46.0);
    }
}

TEST(BookmarksE2e, AKilledPlayerLosesNoBookmark) {
    Player player;
    ASSERT_TRUE(player.Prepare({L"seventy.wav"}, kRememberOneMinute));
    ASSERT_TRUE(player.Start({L"seventy.wav"}));
    ASSERT_TRUE(player.WaitUntilRunning());
    SeekForward(player, 2);
    ASSERT_EQ(player.Ask(CMD_ADD_BOOKMARK), "Bookmark added");
    // Ended without its shutdown: nothing is closed or flushed.
    player.app.Kill();
    ASSERT_FALSE(player.app.Running());
    {
        Db db(player.Path(L"Corvanta.db"));
        const auto rows = db.Bookmarks();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].first, player.Path(L"seventy.wav"));
        EXPECT_GE(rows[0].second, 20.0);
        EXPECT_LT(rows[0].second, 24.0);
    }

    ASSERT_TRUE(player.Start({L"seventy.wav"}));
    HWND dialog = OpenBookmarks(player);
    ASSERT_NE(dialog, nullptr);
    const std::vector<std::wstring> lines = BookmarkLines(dialog);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind(L"seventy.wav @ 0:2", 0), 0u) << E2eToUtf8(lines[0]);
    PressInList(dialog, -1, VK_ESCAPE);
    ASSERT_TRUE(E2eWaitForWindowGone(dialog));
    ASSERT_EQ(player.Close(), 0);
}

TEST(BookmarksE2e, NothingLoadedAddsNothingAndTheDialogShowsEveryBookmark) {
    Player player;
    ASSERT_TRUE(player.Prepare({L"t1.wav"}, kRememberOneMinute));
    {
        Db db(player.Path(L"Corvanta.db"));
        MakeSchema(db);
        db.AddBookmark(player.Path(L"t1.wav"), 5.0, 100);
    }
    ASSERT_TRUE(player.Start());
    ASSERT_TRUE(player.WaitUntilRunning());
    const size_t mark = player.Mark();
    ASSERT_TRUE(player.Do(CMD_ADD_BOOKMARK));
    HWND dialog = OpenBookmarks(player);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(player.SpokenSince(mark).empty()) << "M with nothing loaded says nothing";
    EXPECT_EQ(Selection(dialog, IDC_BOOKMARK_FILTER, CB_GETCURSEL), 1) << "All bookmarks";
    // A screen reader names each control by the label right before it.
    EXPECT_EQ(E2eWindowText(GetWindow(GetDlgItem(dialog, IDC_BOOKMARK_FILTER), GW_HWNDPREV)), L"&Show:");
    EXPECT_EQ(E2eWindowText(GetWindow(GetDlgItem(dialog, IDC_BOOKMARK_LIST), GW_HWNDPREV)),
              L"&Bookmarks: Enter = jump, Delete = remove, Escape = close");
    EXPECT_EQ(BookmarkLines(dialog), std::vector<std::wstring>{L"t1.wav @ 0:05"});
    EXPECT_EQ(Selection(dialog, IDC_BOOKMARK_LIST, LB_GETCURSEL), 0);
    // No file was current, so "Current file" shows nothing.
    PickFilter(dialog, 0);
    EXPECT_TRUE(BookmarkLines(dialog).empty());
    EXPECT_EQ(Selection(dialog, IDC_BOOKMARK_LIST, LB_GETCURSEL), LB_ERR);
    ASSERT_TRUE(E2ePressButton(dialog, IDCANCEL));
    ASSERT_TRUE(E2eWaitForWindowGone(dialog));
    ASSERT_EQ(player.Close(), 0);
    Db db(player.Path(L"Corvanta.db"));
    EXPECT_EQ(db.Count("bookmarks"), 1);
}

// Only the letters A to Z of a path are upper-cased.
std::wstring AsciiUpper(std::wstring text) {
    for (wchar_t& c : text) {
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    }
    return text;
}

TEST(BookmarksE2e, TheDialogFiltersDeletesAndJumpsInsideAndOutsideThePlaylist) {
    Player player;
    ASSERT_TRUE(player.Prepare({}, kRememberOneMinute));
    for (const wchar_t* name : {L"a.wav", L"b.wav", L"c.wav"})
        ASSERT_TRUE(player.box.CopyIn(E2eJoinPath(E2eAudioFixtureDir(), L"t1.wav"), name));
    const std::wstring a = player.Path(L"a.wav"), b = player.Path(L"b.wav"), c = player.Path(L"c.wav");
    {
        Db db(player.Path(L"Corvanta.db"));
        MakeSchema(db);
        db.AddBookmark(a, 5.0, 100);
        db.AddBookmark(AsciiUpper(a), 12.0, 300);  // the same file, another case
        db.AddBookmark(b, 20.0, 200);
        db.AddBookmark(c, 8.0, 150);
        db.AddBookmark(player.Path(L"gone.wav"), 4.0, 60);
        db.AddBookmark(player.Path(L"missing.wav"), 3.0, 50);
    }
    ASSERT_TRUE(player.Start({L"a.wav", L"b.wav"}));
    ASSERT_TRUE(player.WaitUntilRunning());

    // The current file's bookmarks, newest first, whatever the case.
    HWND dialog = OpenBookmarks(player);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Selection(dialog, IDC_BOOKMARK_FILTER, CB_GETCURSEL), 0) << "Current file";
    EXPECT_EQ(BookmarkLines(dialog), (std::vector<std::wstring>{L"A.WAV @ 0:12", L"a.wav @ 0:05"}));
    PickFilter(dialog, 1);
    const std::vector<std::wstring> all = {L"A.WAV @ 0:12", L"b.wav @ 0:20",    L"c.wav @ 0:08",
                                           L"a.wav @ 0:05", L"gone.wav @ 0:04", L"missing.wav @ 0:03"};
    EXPECT_EQ(BookmarkLines(dialog), all);

    // Delete on the last line: the row goes, the new last line is selected.
    size_t mark = player.Mark();
    PressInList(dialog, 5, VK_DELETE);
    ASSERT_TRUE(player.WaitSpoken(mark, "Bookmark removed"));
    EXPECT_EQ(BookmarkLines(dialog), std::vector<std::wstring>(all.begin(), all.end() - 1));
    EXPECT_EQ(Selection(dialog, IDC_BOOKMARK_LIST, LB_GETCURSEL), 4);

    // Enter on another entry of the playlist plays it at the bookmark.
    PressInList(dialog, 1, VK_RETURN);
    ASSERT_TRUE(E2eWaitForWindowGone(dialog));
    EXPECT_EQ(player.Location(), "Filename: b.wav");
    int at = ClockSeconds(player.Elapsed());
    EXPECT_GE(at, 20);
    EXPECT_LE(at, 23);
    EXPECT_EQ(player.Playlist(), (std::vector<std::wstring>{a, b}));

    // On the entry that is already current it only seeks: paused, the
    // track stays paused at the bookmark, where playing the entry again
    // would start it.
    SeekForward(player, 1);
    ASSERT_TRUE(player.Do(CMD_PAUSE));
    const HWND bar = player.StatusBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(E2eWaitForStatusBarText(bar, kStatePart, L"Paused"));
    const std::string paused = player.Elapsed();
    ASSERT_GE(ClockSeconds(paused), 30);
    dialog = OpenBookmarks(player);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(BookmarkLines(dialog), std::vector<std::wstring>{L"b.wav @ 0:20"});
    PressInList(dialog, 0, VK_RETURN);
    ASSERT_TRUE(E2eWaitForWindowGone(dialog));
    ASSERT_TRUE(player.WaitForQueue());
    EXPECT_EQ(E2eStatusBarText(bar, kStatePart), L"Paused");
    EXPECT_EQ(player.Elapsed(), "0:20");

    // A missing file outside the playlist: the file error box, and the
    // playlist stays.
    ASSERT_NO_FATAL_FAILURE(dialog = PressInAllBookmarks(player, 4, VK_RETURN));
    E2eMessageBox box;
    ASSERT_TRUE(E2eWaitForMessageBox(player.app.Id(), &box, L"Cannot play file"));
    EXPECT_EQ(box.caption, L"Corvanta");
    EXPECT_EQ(box.text, L"Cannot play file:\ngone.wav\n\nCould not open the file.");
    ASSERT_TRUE(E2ePressButton(box.window, IDOK));
    ASSERT_TRUE(E2eWaitForWindowGone(dialog));
    EXPECT_EQ(player.Playlist(), (std::vector<std::wstring>{a, b}));
    EXPECT_EQ(player.Location(), "Filename: b.wav");

    // A file outside the playlist becomes the playlist.
    ASSERT_NO_FATAL_FAILURE(dialog = PressInAllBookmarks(player, 2, VK_RETURN));
    ASSERT_TRUE(E2eWaitForWindowGone(dialog));
    EXPECT_EQ(player.Location(), "Filename: c.wav");
    at = ClockSeconds(player.Elapsed());
    EXPECT_GE(at, 8);
    EXPECT_LE(at, 11);
    EXPECT_EQ(player.Playlist(), std::vector<std::wstring>{c});

    // Escape in the list closes without a jump.
    ASSERT_NO_FATAL_FAILURE(dialog = PressInAllBookmarks(player, 0, VK_ESCAPE));
    ASSERT_TRUE(E2eWaitForWindowGone(dialog));
    EXPECT_EQ(player.Location(), "Filename: c.wav");
    ASSERT_EQ(player.Close(), 0);

    Db db(player.Path(L"Corvanta.db"));
    EXPECT_EQ(db.Count("bookmarks"), 5);
}

}  // namespace
