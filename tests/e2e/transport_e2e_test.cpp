// The transport as the user meets it: the real program plays generated
// files on the null output and says what it does. Each test drives it with
// the commands its keys produce and reads the spoken texts.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "core/commands.h"
#include "tests/e2e/player.h"

namespace {

const char kSpeakTrackChanges[] = "[Speech]\r\nTrackChange=1\r\n";

// Files that are not audio at all, named like MP3 files.
void WriteBadFiles(Player& player, const std::vector<std::wstring>& names) {
    for (const std::wstring& name : names) ASSERT_TRUE(player.box.WriteFile(name, "not audio, only text"));
}

TEST(TransportE2e, PlaysTheListThroughAnnouncingEachTrack) {
    Player player;
    ASSERT_TRUE(player.Prepare({L"short-one.wav", L"tagged.mp3", L"title-only.mp3"}, kSpeakTrackChanges));
    ASSERT_TRUE(player.Start({L"short-one.wav", L"tagged.mp3", L"title-only.mp3"}));

    // The file name without tags, "artist - title", the title alone.
    const std::vector<std::string> announcements = {"short-one.wav", "Anna Berg - Morning Song", "Lonely Title"};
    ASSERT_TRUE(player.WaitSpoken(0, announcements.back(), 40000)) << player.box.SpokenTexts().size();
    EXPECT_EQ(player.SpokenSince(0), announcements);

    // After the last entry playback stops at its start, on the last entry.
    ASSERT_TRUE(E2eWaitFor([&] { return ClockSeconds(player.Elapsed()) >= 2; }, 20000));
    ASSERT_TRUE(E2eWaitFor([&] { return player.Elapsed() == "0:00"; }, 20000));
    Sleep(1200);
    EXPECT_EQ(player.Elapsed(), "0:00");
    EXPECT_EQ(player.Location(), "Filename: title-only.mp3");
    EXPECT_EQ(player.Close(), 0);
}

TEST(TransportE2e, TrackChangesAreNotAnnouncedUnlessAsked) {
    Player player;
    ASSERT_TRUE(player.Prepare({L"short-one.wav", L"tagged.mp3"}, "[Speech]\r\nTrackChange=0\r\n"));
    ASSERT_TRUE(player.Start({L"short-one.wav", L"tagged.mp3"}));
    // The list moves on to the second entry all the same.
    ASSERT_TRUE(E2eWaitFor([&] { return player.Location() == "Filename: tagged.mp3"; }, 20000));
    for (const std::string& text : player.SpokenSince(0)) EXPECT_EQ(text.rfind("Filename: ", 0), 0u) << text;
    EXPECT_EQ(player.Close(), 0);
}

TEST(TransportE2e, NextPreviousAndTheThreeSecondRule) {
    Player player;
    ASSERT_TRUE(player.Prepare({L"t1.wav", L"t2.wav", L"t3.wav"}, kSpeakTrackChanges));
    ASSERT_TRUE(player.Start({L"t1.wav", L"t2.wav", L"t3.wav"}));
    ASSERT_TRUE(player.WaitSpoken(0, "t1.wav"));

    EXPECT_EQ(player.Ask(CMD_NEXT), "t2.wav");
    // Within the first 3 seconds Previous goes to the entry before...
    EXPECT_EQ(player.Ask(CMD_PREVIOUS), "t1.wav");
    // ...and on the first entry opens it again.
    EXPECT_EQ(player.Ask(CMD_PREVIOUS), "t1.wav");

    // Further in, Previous goes back to the start of the same entry,
    // without a word.
    EXPECT_EQ(player.Ask(CMD_NEXT), "t2.wav");
    ASSERT_TRUE(player.Do(CMD_PAUSE));
    ASSERT_TRUE(player.Do(CMD_SEEK_FORWARD));  // 5 seconds, the default amount
    EXPECT_EQ(player.Elapsed(), "0:05");
    ASSERT_TRUE(player.Do(CMD_PREVIOUS));
    EXPECT_EQ(player.Elapsed(), "0:00");
    EXPECT_EQ(player.Location(), "Filename: t2.wav");

    // Next on the last entry stops there at the start of the track.
    EXPECT_EQ(player.Ask(CMD_NEXT), "t3.wav");
    ASSERT_TRUE(player.Do(CMD_NEXT));
    EXPECT_EQ(player.Elapsed(), "0:00");
    Sleep(1200);
    EXPECT_EQ(player.Elapsed(), "0:00");
    EXPECT_EQ(player.Location(), "Filename: t3.wav");
    EXPECT_EQ(player.Close(), 0);
}

TEST(TransportE2e, PlayPauseStopAndRestart) {
    Player player;
    ASSERT_TRUE(player.Prepare({L"t1.wav"}, kSpeakTrackChanges));
    ASSERT_TRUE(player.Start({L"t1.wav"}));
    ASSERT_TRUE(player.WaitSpoken(0, "t1.wav"));

    // Paused, the position stands still.
    ASSERT_TRUE(player.Do(CMD_PAUSE));
    int paused = ClockSeconds(player.Elapsed());
    ASSERT_GE(paused, 0);
    Sleep(1500);
    EXPECT_EQ(ClockSeconds(player.Elapsed()), paused);

    // Play resumes a paused track.
    ASSERT_TRUE(player.Do(CMD_PLAY));
    EXPECT_TRUE(E2eWaitFor([&] { return ClockSeconds(player.Elapsed()) > paused; }, 10000))
        << "the position did not move on after Play";

    // Play on a playing track starts it again: the position is then no
    // further than the time that has passed since (however slowly a busy
    // machine answers the readout).
    ASSERT_TRUE(player.Do(CMD_SEEK_FORWARD));
    ASSERT_TRUE(player.Do(CMD_SEEK_FORWARD));
    EXPECT_GE(ClockSeconds(player.Elapsed()), 10);
    const ULONGLONG restart = GetTickCount64();
    ASSERT_TRUE(player.Do(CMD_PLAY));
    const int restarted = ClockSeconds(player.Elapsed());
    const int passed = static_cast<int>((GetTickCount64() - restart + 999) / 1000);
    EXPECT_GE(restarted, 0);
    EXPECT_LE(restarted, std::max(passed, 1));

    // Stop goes back to the start and stays there.
    ASSERT_TRUE(player.Do(CMD_STOP));
    EXPECT_EQ(player.Elapsed(), "0:00");
    Sleep(1200);
    EXPECT_EQ(player.Elapsed(), "0:00");

    // Play/Pause starts a stopped track and pauses a playing one.
    ASSERT_TRUE(player.Do(CMD_PLAY_PAUSE));
    EXPECT_TRUE(E2eWaitFor([&] { return ClockSeconds(player.Elapsed()) >= 1; }, 10000))
        << "Play/Pause did not start the stopped track";
    ASSERT_TRUE(player.Do(CMD_PLAY_PAUSE));
    int stopped = ClockSeconds(player.Elapsed());
    Sleep(1200);
    EXPECT_EQ(ClockSeconds(player.Elapsed()), stopped);
    // These keys speak nothing: every text after the announcement is a
    // clock readout.
    for (const std::string& text : player.SpokenSince(1)) EXPECT_GE(ClockSeconds(text), 0) << text;
    EXPECT_EQ(player.Close(), 0);
}

TEST(TransportE2e, ShuffleNeverPicksTheEntryThatPlays) {
    Player player;
    ASSERT_TRUE(player.Prepare({L"t1.wav", L"t2.wav", L"t3.wav"},
                               std::string(kSpeakTrackChanges) + "[Playback]\r\nShuffle=1\r\n"));
    ASSERT_TRUE(player.Start({L"t1.wav", L"t2.wav", L"t3.wav"}));
    ASSERT_TRUE(player.WaitSpoken(0, "t1.wav"));
    std::string previous = "t1.wav";
    std::set<std::string> heard;
    for (int i = 0; i < 8; ++i) {
        std::string next = player.Ask(CMD_NEXT);
        ASSERT_TRUE(next == "t1.wav" || next == "t2.wav" || next == "t3.wav") << next;
        EXPECT_NE(next, previous);
        heard.insert(next);
        previous = next;
    }
    EXPECT_GE(heard.size(), 2u);
    EXPECT_EQ(player.Close(), 0);
}

TEST(TransportE2e, ShuffleWithOneEntryStopsAtTheEndOfTheList) {
    Player player;
    ASSERT_TRUE(player.Prepare({L"t1.wav"}, std::string(kSpeakTrackChanges) + "[Playback]\r\nShuffle=1\r\n"));
    ASSERT_TRUE(player.Start({L"t1.wav"}));
    ASSERT_TRUE(player.WaitSpoken(0, "t1.wav"));
    size_t mark = player.Mark();
    ASSERT_TRUE(player.Do(CMD_NEXT));
    EXPECT_EQ(player.Elapsed(), "0:00");
    Sleep(1200);
    EXPECT_EQ(player.Elapsed(), "0:00");
    EXPECT_EQ(player.SpokenSince(mark), (std::vector<std::string>{"0:00", "0:00"}));
    EXPECT_EQ(player.Close(), 0);
}

TEST(TransportE2e, TenAttemptsThenNothingPlaysAndNothingWraps) {
    Player player;
    std::vector<std::wstring> list;
    for (int i = 1; i <= 12; ++i)
        list.push_back(L"bad" + std::wstring(i < 10 ? L"0" : L"") + std::to_wstring(i) + L".mp3");
    ASSERT_TRUE(player.Prepare({L"short-one.wav"}, kSpeakTrackChanges));
    WriteBadFiles(player, list);
    list.push_back(L"short-one.wav");
    ASSERT_TRUE(player.Start(list));

    // Entries 0 to 9 were tried: the current entry is the tenth, nothing
    // plays, and no box was shown.
    EXPECT_EQ(player.Location(), "Filename: bad10.mp3");
    EXPECT_EQ(player.Ask(CMD_SPEAK_DURATION), "Nothing playing");
    EXPECT_TRUE(E2eMessageBoxes(player.app.Id()).empty());
    // Next goes on from there: two more bad ones, then the good one.
    EXPECT_EQ(player.Ask(CMD_NEXT), "short-one.wav");
    EXPECT_EQ(player.Close(), 0);
}

TEST(TransportE2e, FailuresAtTheEndOfTheListNeverWrapToItsStart) {
    Player player;
    ASSERT_TRUE(player.Prepare({L"t1.wav"}, kSpeakTrackChanges));
    WriteBadFiles(player, {L"bad1.mp3", L"bad2.mp3"});
    ASSERT_TRUE(player.Start({L"t1.wav", L"bad1.mp3", L"bad2.mp3"}));
    ASSERT_TRUE(player.WaitSpoken(0, "t1.wav"));
    size_t mark = player.Mark();
    ASSERT_TRUE(player.Do(CMD_NEXT));
    EXPECT_EQ(player.Location(), "Filename: bad2.mp3");
    EXPECT_EQ(player.Ask(CMD_SPEAK_DURATION), "Nothing playing");
    // t1.wav was not tried again: it would have been announced.
    EXPECT_EQ(player.SpokenSince(mark), (std::vector<std::string>{"Filename: bad2.mp3", "Nothing playing"}));
    EXPECT_TRUE(E2eMessageBoxes(player.app.Id()).empty());

    // With nothing playing, Play/Pause and Play start the list from the top.
    EXPECT_EQ(player.Ask(CMD_PLAY_PAUSE), "t1.wav");
    ASSERT_TRUE(player.Do(CMD_NEXT));
    EXPECT_EQ(player.Ask(CMD_SPEAK_DURATION), "Nothing playing");
    EXPECT_EQ(player.Ask(CMD_PLAY), "t1.wav");
    EXPECT_EQ(player.Close(), 0);
}

TEST(TransportE2e, ASingleBadFileShowsTheErrorBoxNamingIt) {
    Player player;
    ASSERT_TRUE(player.Prepare({}, kSpeakTrackChanges));
    WriteBadFiles(player, {L"broken.mp3"});
    ASSERT_TRUE(player.Start({L"broken.mp3"}));
    E2eMessageBox box;
    ASSERT_TRUE(E2eWaitForMessageBox(player.app.Id(), &box, L"Cannot play file"));
    EXPECT_EQ(box.caption, L"Corvanta");
    EXPECT_EQ(box.text.rfind(L"Cannot play file:\nbroken.mp3\n\n", 0), 0u) << E2eToUtf8(box.text);
    ASSERT_TRUE(E2ePressButton(box.window, IDOK));
    ASSERT_TRUE(E2eWaitForWindowGone(box.window));
    EXPECT_EQ(player.Location(), "Filename: broken.mp3");
    EXPECT_EQ(player.Ask(CMD_SPEAK_DURATION), "Nothing playing");
    EXPECT_EQ(player.Close(), 0);
}

// A second start while the error box of the first file is up: once the box
// is closed, the handed-over file plays (it is not lost to the attempts the
// box interrupted).
TEST(TransportE2e, AFileHandedOverWhileAnErrorBoxIsUpPlaysOnceTheBoxCloses) {
    Player player;
    ASSERT_TRUE(player.Prepare({L"short-one.wav"}, kSpeakTrackChanges));
    WriteBadFiles(player, {L"broken.mp3"});
    ASSERT_TRUE(player.Start({L"broken.mp3"}));
    E2eMessageBox box;
    ASSERT_TRUE(E2eWaitForMessageBox(player.app.Id(), &box, L"Cannot play file"));
    // Past the 300 ms after the window's creation in which a hand-over
    // joins the list instead of replacing it.
    Sleep(400);
    E2eProcess second;
    ASSERT_TRUE(second.Start(player.box.ProgramPath(), {player.Path(L"short-one.wav")}));
    DWORD code = 1;
    ASSERT_TRUE(second.WaitForExit(kE2eTimeoutMs, &code));
    EXPECT_EQ(code, 0u);
    // The pending list replaces the playlist while the box is still up: the
    // current entry is cleared, nothing new plays yet.
    ASSERT_TRUE(E2eWaitFor([&] { return player.Location() == "Nothing playing"; }));
    EXPECT_EQ(E2eMessageBoxes(player.app.Id()).size(), 1u);

    size_t mark = player.Mark();
    ASSERT_TRUE(E2ePressButton(box.window, IDOK));
    ASSERT_TRUE(E2eWaitForWindowGone(box.window));
    EXPECT_TRUE(player.WaitSpoken(mark, "short-one.wav"));
    EXPECT_EQ(player.Location(), "Filename: short-one.wav");
    EXPECT_NE(player.Ask(CMD_SPEAK_DURATION), "Nothing playing");
    EXPECT_EQ(player.Close(), 0);
}

// ---- Seeking

TEST(SeekE2e, SecondStepsClampAtBothEndsAndTheEndMovesOn) {
    Player player;
    ASSERT_TRUE(
        player.Prepare({L"twenty.wav", L"t1.wav"},
                       std::string(kSpeakTrackChanges) +
                           "[Movement]\r\nSeek1s=1\r\nSeek5s=1\r\nSeek10s=1\r\nSeek30s=1\r\nCurrentSeek=0\r\n"));
    ASSERT_TRUE(player.Start({L"twenty.wav", L"t1.wav"}));
    ASSERT_TRUE(player.WaitSpoken(0, "twenty.wav"));
    ASSERT_TRUE(player.Do(CMD_PAUSE));
    ASSERT_TRUE(player.Do(CMD_BEGINNING));
    EXPECT_EQ(player.Elapsed(), "0:00");

    ASSERT_TRUE(player.Do(CMD_SEEK_FORWARD));
    EXPECT_EQ(player.Elapsed(), "0:01");
    EXPECT_EQ(player.Ask(CMD_NEXT_SEEK_AMOUNT), "5 seconds");
    ASSERT_TRUE(player.Do(CMD_SEEK_FORWARD));
    EXPECT_EQ(player.Elapsed(), "0:06");
    EXPECT_EQ(player.Ask(CMD_NEXT_SEEK_AMOUNT), "10 seconds");
    ASSERT_TRUE(player.Do(CMD_SEEK_FORWARD));
    EXPECT_EQ(player.Elapsed(), "0:16");
    ASSERT_TRUE(player.Do(CMD_SEEK_BACKWARD));
    EXPECT_EQ(player.Elapsed(), "0:06");
    // Backward past the start stops at the start.
    ASSERT_TRUE(player.Do(CMD_SEEK_BACKWARD));
    EXPECT_EQ(player.Elapsed(), "0:00");
    EXPECT_EQ(player.Ask(CMD_NEXT_SEEK_AMOUNT), "30 seconds");
    // The last enabled amount: the cycle stays and says it again.
    EXPECT_EQ(player.Ask(CMD_NEXT_SEEK_AMOUNT), "30 seconds");
    EXPECT_EQ(player.Ask(CMD_SPEAK_SEEK_AMOUNT), "30 seconds");

    // Forward past the end stops at the end...
    ASSERT_TRUE(player.Do(CMD_SEEK_FORWARD));
    EXPECT_EQ(player.Elapsed(), "0:20");
    EXPECT_EQ(player.Ask(CMD_SPEAK_REMAINING), "0:00");
    // ...and once it plays on, the track ends and the next one starts.
    size_t mark = player.Mark();
    ASSERT_TRUE(player.Do(CMD_PLAY));
    EXPECT_TRUE(player.WaitSpoken(mark, "t1.wav"));
    EXPECT_EQ(player.Location(), "Filename: t1.wav");
    EXPECT_EQ(player.Close(), 0);
}

TEST(SeekE2e, MinuteStepsOnALongFile) {
    Player player;
    ASSERT_TRUE(player.Prepare({L"long.flac"}, std::string(kSpeakTrackChanges) +
                                                   "[Movement]\r\nSeek5s=0\r\nSeek1m=1\r\nSeek5m=1\r\nSeek10m=1\r\n"
                                                   "CurrentSeek=4\r\n"));
    ASSERT_TRUE(player.Start({L"long.flac"}));
    ASSERT_TRUE(player.WaitSpoken(0, "long.flac"));
    ASSERT_TRUE(player.Do(CMD_PAUSE));
    ASSERT_TRUE(player.Do(CMD_BEGINNING));
    EXPECT_EQ(player.Ask(CMD_SPEAK_TOTAL), "12:00");

    ASSERT_TRUE(player.Do(CMD_SEEK_FORWARD));
    EXPECT_EQ(player.Elapsed(), "1:00");
    EXPECT_EQ(player.Ask(CMD_NEXT_SEEK_AMOUNT), "5 minutes");
    ASSERT_TRUE(player.Do(CMD_SEEK_FORWARD));
    EXPECT_EQ(player.Elapsed(), "6:00");
    EXPECT_EQ(player.Ask(CMD_NEXT_SEEK_AMOUNT), "10 minutes");
    ASSERT_TRUE(player.Do(CMD_SEEK_FORWARD));
    EXPECT_EQ(player.Elapsed(), "12:00");
    ASSERT_TRUE(player.Do(CMD_SEEK_BACKWARD));
    EXPECT_EQ(player.Elapsed(), "2:00");
    EXPECT_EQ(player.Ask(CMD_PREVIOUS_SEEK_AMOUNT), "5 minutes");
    ASSERT_TRUE(player.Do(CMD_SEEK_BACKWARD));
    EXPECT_EQ(player.Elapsed(), "0:00");
    EXPECT_EQ(player.Ask(CMD_PREVIOUS_SEEK_AMOUNT), "1 minute");
    EXPECT_EQ(player.Ask(CMD_PREVIOUS_SEEK_AMOUNT), "1 minute");
    EXPECT_EQ(player.Close(), 0);
}

TEST(SeekE2e, TrackStepsMoveThroughTheListWithinItsEnds) {
    std::vector<std::wstring> list;
    for (int i = 1; i <= 8; ++i) list.push_back(L"t" + std::to_wstring(i) + L".wav");
    Player player;
    ASSERT_TRUE(player.Prepare(list, std::string(kSpeakTrackChanges) +
                                         "[Movement]\r\nSeek5s=0\r\nSeek1t=1\r\nSeek5t=1\r\nSeek10t=1\r\n"
                                         "CurrentSeek=8\r\n"));
    ASSERT_TRUE(player.Start(list));
    ASSERT_TRUE(player.WaitSpoken(0, "t1.wav"));

    EXPECT_EQ(player.Ask(CMD_SEEK_FORWARD), "t6.wav");
    EXPECT_EQ(player.Ask(CMD_SEEK_FORWARD), "t8.wav");  // 5 on from the 6th, held at the last
    // At the last entry a further step does nothing.
    ASSERT_TRUE(player.Do(CMD_SEEK_FORWARD));
    EXPECT_EQ(player.Location(), "Filename: t8.wav");
    EXPECT_EQ(player.Ask(CMD_SEEK_BACKWARD), "t3.wav");
    EXPECT_EQ(player.Ask(CMD_NEXT_SEEK_AMOUNT), "10 tracks");
    EXPECT_EQ(player.Ask(CMD_SEEK_BACKWARD), "t1.wav");
    EXPECT_EQ(player.Ask(CMD_SEEK_FORWARD), "t8.wav");
    EXPECT_EQ(player.Ask(CMD_PREVIOUS_SEEK_AMOUNT), "5 tracks");
    EXPECT_EQ(player.Ask(CMD_PREVIOUS_SEEK_AMOUNT), "1 track");
    // The time steps are all off: "1 track" is the first available.
    EXPECT_EQ(player.Ask(CMD_PREVIOUS_SEEK_AMOUNT), "1 track");
    EXPECT_EQ(player.Ask(CMD_SEEK_BACKWARD), "t7.wav");
    EXPECT_EQ(player.Close(), 0);
}

// A one-entry list: a track step falls back to the first enabled time
// step, or does nothing; the chapter unit does nothing without chapters.
TEST(SeekE2e, TrackStepAndChapterUnitFallBackInAListOfOne) {
    const struct {
        const char* movement;
        const char* elapsedAfterForward;
        const char* spokenAmount;
        const char* cycledTo;
    } cases[] = {
        {"Seek5s=0\r\nSeek1s=1\r\nSeek10s=1\r\nSeek1t=1\r\nCurrentSeek=7\r\n", "0:01", "1 track", "10 seconds"},
        {"Seek5s=0\r\nSeek1t=1\r\nCurrentSeek=7\r\n", "0:00", "1 track", "5 seconds"},
        {"Seek5s=1\r\nChapterSeek=1\r\nCurrentSeek=10\r\n", "0:00", "1 chapter", "5 seconds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.movement);
        Player player;
        ASSERT_TRUE(player.Prepare({L"twenty.wav"}, std::string(kSpeakTrackChanges) + "[Movement]\r\n" + c.movement));
        ASSERT_TRUE(player.Start({L"twenty.wav"}));
        ASSERT_TRUE(player.WaitSpoken(0, "twenty.wav"));
        ASSERT_TRUE(player.Do(CMD_PAUSE));
        ASSERT_TRUE(player.Do(CMD_BEGINNING));
        size_t mark = player.Mark();
        ASSERT_TRUE(player.Do(CMD_SEEK_FORWARD));
        EXPECT_EQ(player.Elapsed(), c.elapsedAfterForward);
        // The seek itself said nothing.
        EXPECT_EQ(player.SpokenSince(mark), std::vector<std::string>{c.elapsedAfterForward});
        EXPECT_EQ(player.Ask(CMD_SPEAK_SEEK_AMOUNT), c.spokenAmount);
        // In a list of one the track steps are not offered, nor the chapter
        // unit without chapters.
        EXPECT_EQ(player.Ask(CMD_NEXT_SEEK_AMOUNT), c.cycledTo);
        EXPECT_EQ(player.Close(), 0);
    }
}

}  // namespace
