// The status bar and the window title of the real program, read from
// outside as a screen reader's review would read them: each part of the
// bar, and the title of the main window.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "core/commands.h"
#include "tests/e2e/player.h"
#include "tests/playback/local_server.h"
#include "tests/trackinfo/station.h"

namespace {

// Indices of the three status bar parts, in the order the bar lists them: position, volume, then
// play state.
constexpr int kPositionPart = 0, kVolumePart = 1, kStatePart = 2;
// Settings text for Prepare that turns on spoken track changes, so WaitSpoken can tell when an
// entry has started.
const char kSpeakTrackChanges[] = "[Speech]\r\nTrackChange=1\r\n";

// A playlist file naming one URL: the way a stream reaches the command line.
bool WritePlaylist(Player& player, const std::wstring& name, const std::string& url) {
    // An M3U header line followed by the one URL, both ending in CRLF; the WriteFile result is
    // returned so the caller can assert on it.
    return player.box.WriteFile(name, "#EXTM3U\r\n" + url + "\r\n");
}

TEST(StatusBarE2e, NothingLoaded) {
    Player player;
    ASSERT_TRUE(player.Prepare({}));
    ASSERT_TRUE(player.Start());
    ASSERT_TRUE(player.WaitUntilRunning());
    HWND bar = player.StatusBar();
    ASSERT_NE(bar, nullptr);
    // The right edges of the parts: 200 and 300 pixels, and -1 for a last part that reaches the
    // bar's right edge.
    EXPECT_EQ(E2eStatusBarParts(bar), (std::vector<int>{200, 300, -1}));
    // Waited for rather than read, since the text may not be set yet just after start-up.
    EXPECT_TRUE(E2eWaitForStatusBarText(bar, kPositionPart, L"--:-- / --:--"));
    EXPECT_EQ(E2eStatusBarText(bar, kVolumePart), L"Vol: 100%");
    EXPECT_EQ(E2eStatusBarText(bar, kStatePart), L"");
    EXPECT_EQ(E2eWindowText(player.window), L"Corvanta");
    // The volume part follows the volume keys at once.
    ASSERT_TRUE(player.Do(CMD_VOLUME_DOWN));
    // One volume-down step takes 100% to 98%, a step of 2 percent.
    EXPECT_EQ(E2eStatusBarText(bar, kVolumePart), L"Vol: 98%");
    // Stop with nothing loaded refreshes both and changes neither.
    ASSERT_TRUE(player.Do(CMD_STOP));
    EXPECT_EQ(E2eWindowText(player.window), L"Corvanta");
    EXPECT_EQ(E2eStatusBarText(bar, kPositionPart), L"--:-- / --:--");
    EXPECT_EQ(E2eStatusBarText(bar, kStatePart), L"");
    EXPECT_EQ(player.Close(), 0);
}

// The end of the last entry stops it at its start and leaves it current:
// the title goes on naming it, and so does Stop after that.
TEST(StatusBarE2e, AnEndedTrackAndStopLeaveTheTitleToTheEntry) {
    Player player;
    ASSERT_TRUE(player.Prepare({L"short-one.wav"}, kSpeakTrackChanges));
    ASSERT_TRUE(player.Start({L"short-one.wav"}));
    // The announcement is the first spoken text, at index 0; after it the one-second file still
    // has to play out before the bar reads Stopped.
    ASSERT_TRUE(player.WaitSpoken(0, "short-one.wav"));
    HWND bar = player.StatusBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(E2eWaitForStatusBarText(bar, kStatePart, L"Stopped"))
        << E2eToUtf8(E2eStatusBarText(bar, kStatePart));
    // The position is back at the start, and the total still shows the file's one-second length.
    EXPECT_EQ(E2eStatusBarText(bar, kPositionPart), L"0:00 / 0:01");
    EXPECT_EQ(E2eWindowText(player.window), L"Corvanta - short-one.wav");
    // Index 0: the ended entry is still current.
    EXPECT_EQ(player.CurrentIndex(), 0);

    ASSERT_TRUE(player.Do(CMD_STOP));
    EXPECT_EQ(E2eWindowText(player.window), L"Corvanta - short-one.wav");
    EXPECT_EQ(E2eStatusBarText(bar, kStatePart), L"Stopped");
    EXPECT_EQ(E2eStatusBarText(bar, kPositionPart), L"0:00 / 0:01");
    EXPECT_EQ(player.Close(), 0);
}

TEST(StatusBarE2e, APausedLongFileShowsHoursAndThePause) {
    Player player;
    // Seek5s=0 turns the 5-second step off, and CurrentSeek=4 selects the one-minute step used by
    // the first forward seek.
    ASSERT_TRUE(player.Prepare(
        {L"hour-and-a-quarter.flac"},
        std::string(kSpeakTrackChanges) + "[Movement]\r\nSeek1s=1\r\nSeek5s=0\r\nSeek1m=1\r\nCurrentSeek=4\r\n"));
    ASSERT_TRUE(player.Start({L"hour-and-a-quarter.flac"}));
    ASSERT_TRUE(player.WaitSpoken(0, "hour-and-a-quarter.flac"));
    HWND bar = player.StatusBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(E2eWaitForStatusBarText(bar, kStatePart, L"Playing"));

    ASSERT_TRUE(player.Do(CMD_PAUSE));
    // Pausing and then going to the beginning makes the later sums exact, however far playback had
    // got.
    ASSERT_TRUE(player.Do(CMD_BEGINNING));
    ASSERT_TRUE(player.Do(CMD_SEEK_FORWARD));  // one minute
    // Stepping the amount back lands on the one enabled smaller step, so the next forward seek
    // adds 1 second: 1:00 + 0:01 = 1:01.
    ASSERT_EQ(player.Ask(CMD_PREVIOUS_SEEK_AMOUNT), "1 second");
    ASSERT_TRUE(player.Do(CMD_SEEK_FORWARD));
    // The position below an hour has no hour field, while the total of 1:15:00 shows hours.
    EXPECT_TRUE(E2eWaitForStatusBarText(bar, kPositionPart, L"1:01 / 1:15:00"))
        << E2eToUtf8(E2eStatusBarText(bar, kPositionPart));
    EXPECT_EQ(E2eStatusBarText(bar, kStatePart), L"Paused");
    EXPECT_EQ(E2eStatusBarText(bar, kVolumePart), L"Vol: 100%");

    ASSERT_TRUE(player.Do(CMD_STOP));
    EXPECT_TRUE(E2eWaitForStatusBarText(bar, kStatePart, L"Stopped"));
    // Stop returns to the start but keeps the track's length in the second half.
    EXPECT_TRUE(E2eWaitForStatusBarText(bar, kPositionPart, L"0:00 / 1:15:00"));
    EXPECT_EQ(player.Close(), 0);
}

TEST(StatusBarE2e, TheTitleNamesTheTrackOrItsFile) {
    Player player;
    ASSERT_TRUE(player.Prepare({L"tagged.mp3", L"untagged.wav"}, kSpeakTrackChanges));
    ASSERT_TRUE(player.Start({L"tagged.mp3", L"untagged.wav"}));
    // A tagged file is announced and titled as "artist - title", and an untagged one by its file
    // name.
    ASSERT_TRUE(player.WaitSpoken(0, "Anna Berg - Morning Song"));
    EXPECT_TRUE(E2eWaitForWindowText(player.window, L"Corvanta - Anna Berg - Morning Song"))
        << E2eToUtf8(E2eWindowText(player.window));
    // Marks how many texts have been spoken so far, so WaitSpoken(mark, ...) only matches texts
    // spoken after Next.
    size_t mark = player.Mark();
    ASSERT_TRUE(player.Do(CMD_NEXT));
    ASSERT_TRUE(player.WaitSpoken(mark, "untagged.wav"));
    EXPECT_TRUE(E2eWaitForWindowText(player.window, L"Corvanta - untagged.wav"))
        << E2eToUtf8(E2eWindowText(player.window));
    EXPECT_EQ(player.Close(), 0);
}

TEST(StatusBarE2e, WithoutShowTitleInWindowTheTitleIsTheProgramAlone) {
    Player player;
    ASSERT_TRUE(
        player.Prepare({L"tagged.mp3"}, std::string(kSpeakTrackChanges) + "[Playback]\r\nShowTitleInWindow=0\r\n"));
    ASSERT_TRUE(player.Start({L"tagged.mp3"}));
    ASSERT_TRUE(player.WaitSpoken(0, "Anna Berg - Morning Song"));
    HWND bar = player.StatusBar();
    ASSERT_NE(bar, nullptr);
    // The track plays and the bar shows it, but the title names no track.
    EXPECT_TRUE(E2eWaitForStatusBarText(bar, kStatePart, L"Playing"));
    ASSERT_TRUE(player.Do(CMD_PAUSE));
    EXPECT_EQ(E2eWindowText(player.window), L"Corvanta");
    EXPECT_EQ(player.Close(), 0);
}

TEST(StatusBarE2e, AStationFollowsItsStreamTitle) {
    // Atomic because the test writes it while the station's handler, which holds it by reference,
    // may still be serving the stream.
    std::atomic<bool> nextTitle{false};
    LocalServer station([&](LocalServer& server, SOCKET client, const std::string& request) {
        ServeCuedStation(server, client, request, nextTitle);
    });
    Player player;
    ASSERT_TRUE(player.Prepare({}, kSpeakTrackChanges));
    ASSERT_TRUE(WritePlaylist(player, L"radio.m3u", station.Url("/radio")));
    ASSERT_TRUE(player.Start({L"radio.m3u"}));
    HWND bar = player.StatusBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(player.WaitSpoken(0, "Early Bird - Dawn"));
    EXPECT_TRUE(E2eWaitForWindowText(player.window, L"Corvanta - Early Bird - Dawn"))
        << E2eToUtf8(E2eWindowText(player.window));
    // A live stream has no length: the placeholder stays while it plays.
    EXPECT_TRUE(E2eWaitForStatusBarText(bar, kStatePart, L"Playing"));
    // A live stream reports no length, so the position keeps its nothing-loaded placeholder.
    EXPECT_EQ(E2eStatusBarText(bar, kPositionPart), L"--:-- / --:--");
    // The station's next title reaches the window title.
    nextTitle = true;
    EXPECT_TRUE(E2eWaitForWindowText(player.window, L"Corvanta - Late Owl - Dusk"))
        << E2eToUtf8(E2eWindowText(player.window));
    EXPECT_EQ(E2eStatusBarText(bar, kPositionPart), L"--:-- / --:--");
    EXPECT_EQ(player.Close(), 0);
}

TEST(StatusBarE2e, AStreamWithoutATitleIsNamedByItsUrl) {
    LocalServer station(ServeStation);
    Player player;
    ASSERT_TRUE(player.Prepare({}));
    ASSERT_TRUE(WritePlaylist(player, L"plain.m3u", station.Url(kPlainStreamPath)));
    ASSERT_TRUE(player.Start({L"plain.m3u"}));
    HWND bar = player.StatusBar();
    ASSERT_NE(bar, nullptr);
    // With no stream title, the window title takes the file name from the end of the URL.
    EXPECT_TRUE(E2eWaitForWindowText(player.window, L"Corvanta - stream.mp3"))
        << E2eToUtf8(E2eWindowText(player.window));
    EXPECT_TRUE(E2eWaitForStatusBarText(bar, kStatePart, L"Playing"));
    EXPECT_EQ(E2eStatusBarText(bar, kPositionPart), L"--:-- / --:--");
    // Close returns the program's exit code, and 0 means it ended normally.
    EXPECT_EQ(player.Close(), 0);
}

}  // namespace
