// Scheduled events carried out in process: real files through the real
// transport on the null output, events in a real database file, and the
// scheduler's clock and end timer injected.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/core.h"
#include "playback/playback_state.h"
#include "playback/playlist.h"
#include "playback/recording.h"
#include "playback/transport.h"
#include "playback/volume.h"
#include "storage/database.h"
#include "storage/scheduler.h"
#include "tests/playback/open_test_support.h"
#include "tests/storage/europe_clock.h"

namespace {

// Each test gets its own database, recordings folder and 20-second mono 8000 Hz tone, all named
// after the test, so files and rows from one test never reach another.
class SchedulerRun : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(playback_.ok());
        g_Speech = SpeechMailbox();
        g_Speech.active = true;
        // The scheduler reads the current time from clock_ and puts each timer it arms into
        // clock_.armed, so the tests can move time and follow the end timer without waiting.
        SetScheduleClock(&clock_);
        g_Scheduler = SchedulerState();
        g_Playback.Muted = false;
        const std::wstring name = Utf8ToWide(testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_TRUE(OpenDatabaseFile(ScratchPath(L"run-" + name + L".db")));
        recordings_ = ScratchPath(L"recordings-" + name);
        std::filesystem::create_directories(recordings_);
        g_Settings.RecordingPath = recordings_;
        g_Settings.RecordingFormat = 0;
        SineWav wav;
        wav.seconds = 20.0;
        wav.rate = 8000;
        wav.channels = 1;
        tone_ = WriteSineWav(L"run-" + name + L".wav", wav);
        // This is set last because AddDue schedules each event 30 seconds before this time, which
        // makes it due on the next tick.
        clock_.now = clock_.Local(2026, 6, 1, 12, 0);
    }
    void TearDown() override {
        // Any recording a test left running is stopped first; the rest undoes SetUp so the next
        // test starts unmuted and with no scheduler state.
        StopRecording();
        CloseDatabase();
        SetScheduleClock(nullptr);
        g_Scheduler = SchedulerState();
        g_Playback.Muted = false;
        g_Speech = SpeechMailbox();
    }

    // A due Once event of the tone.
    void AddDue(const wchar_t* name, int32_t action, int32_t minutes, int32_t stopAction) {
        // The event is a Once event, enabled, due 30 seconds ago; minutes is its duration and
        // stopAction is what its end stops.
        ASSERT_NE(AddScheduledEvent(name, action, ScheduleSourceFile, tone_, 0, clock_.now - 30, RepeatOnce, true,
                                    minutes, stopAction),
                  -1);
    }
    // A stream that was stopped or freed reports not playing.
    bool Playing() const { return BASS_ChannelIsActive(g_Playback.PlaybackStream) == BASS_ACTIVE_PLAYING; }
    size_t RecordedFiles() const {
        size_t count = 0;
        // Only regular files are counted, so a subfolder does not change the number of recordings.
        for (const auto& entry : std::filesystem::directory_iterator(recordings_)) count += entry.is_regular_file();
        return count;
    }

    PlaybackFixture playback_;
    EuropeClock clock_;
    std::wstring recordings_;
    std::wstring tone_;
};

// These counts sit on either side of the longest timer piece: 35792 minutes is 2,147,520,000 ms
// and needs two pieces, while 35791 needs one.
TEST_F(SchedulerRun, ALongDurationEndsWithItsLastTimerPiece) {
    for (uint32_t minutes : {1u, 35791u, 35792u, 71583u, 2147483647u}) {
        SCOPED_TRACE(minutes);
        clock_.armed.clear();
        AddDue(L"Long", ScheduleActionPlay, static_cast<int32_t>(minutes), StopPlaybackOnly);
        CheckScheduledEvents();
        ASSERT_EQ(g_Playlist.entries, std::vector<std::wstring>{tone_});
        ASSERT_TRUE(Playing());
        ASSERT_EQ(clock_.armed.size(), 1u);

        // Each end that finds a rest arms the next piece and stops nothing.
        uint64_t waited = clock_.armed.back();
        // Each EndScheduledEvent call stands in for the armed timer firing; while the armed pieces
        // add up to less than the duration, it must arm the next piece and say nothing.
        while (waited < static_cast<uint64_t>(minutes) * 60000u) {
            const size_t before = clock_.armed.size();
            g_Speech.text.clear();
            EndScheduledEvent();
            ASSERT_EQ(clock_.armed.size(), before + 1);
            ASSERT_LE(clock_.armed.back(), LongestTimerPieceMs);
            waited += clock_.armed.back();
            ASSERT_EQ(g_Speech.text, "");
        }
        EXPECT_EQ(waited, static_cast<uint64_t>(minutes) * 60000u);
        EXPECT_TRUE(Playing());
        const size_t armed = clock_.armed.size();
        // When the pieces have covered the whole duration, this end stops playback and arms
        // nothing more.
        EndScheduledEvent();
        EXPECT_EQ(clock_.armed.size(), armed) << "the last piece ends the event";
        EXPECT_EQ(g_Speech.text, "Scheduled playback ended");
        EXPECT_FALSE(Playing());
    }
}

// The event mutes playback while it records; at its end the mute is lifted only if MutedBySchedule
// shows the schedule set it, and a user's own mute stays.
TEST_F(SchedulerRun, ARecordEventLiftsOnlyTheMuteItMadeItself) {
    for (bool userMuted : {false, true}) {
        SCOPED_TRACE(userMuted);
        SetMuted(userMuted);
        AddDue(L"News", ScheduleActionRecord, 30, StopRecordingOnly);
        CheckScheduledEvents();
        EXPECT_EQ(g_Speech.text, "Scheduled event: News");
        EXPECT_TRUE(g_Playback.Muted) << "a Record event records unheard";
        EXPECT_EQ(g_Scheduler.MutedBySchedule, !userMuted);
        ASSERT_TRUE(g_Playback.RecordingActive);
        // 30 minutes is 1,800,000 ms, which fits in a single piece.
        ASSERT_EQ(clock_.armed, std::vector<uint32_t>{30u * 60000u});

        EndScheduledEvent();
        EXPECT_EQ(g_Speech.text, "Scheduled recording ended");
        EXPECT_FALSE(g_Playback.RecordingActive);
        EXPECT_TRUE(Playing()) << "stop action 2 leaves playback alone";
        EXPECT_EQ(g_Playback.Muted.get(), userMuted);
        EXPECT_FALSE(g_Scheduler.MutedBySchedule);
        // The armed list is cleared so the second pass compares against a fresh list.
        clock_.armed.clear();
    }
}

TEST_F(SchedulerRun, WhileATrackChangeRunsATickWaitsAndAnEndComesBackASecondLater) {
    AddDue(L"Short", ScheduleActionPlay, 5, StopPlaybackAndRecording);
    // As inside the error box of an open: the tick leaves the event due.
    g_Playback.TrackChangeLock = true;
    CheckScheduledEvents();
    // A lastRun of 0 shows the locked tick neither carried out the event nor stored a run.
    EXPECT_EQ(GetScheduledEvents().front().lastRun, 0);
    g_Playback.TrackChangeLock = false;
    CheckScheduledEvents();
    ASSERT_EQ(g_Speech.text, "Scheduled event: Short");
    ASSERT_EQ(clock_.armed, std::vector<uint32_t>{5u * 60000u});

    g_Playback.TrackChangeLock = true;
    g_Speech.text.clear();
    EndScheduledEvent();
    // While the lock holds, the end arms a 1000 ms retry and leaves playback running.
    EXPECT_EQ(clock_.armed.back(), 1000u);
    EXPECT_TRUE(Playing());
    EXPECT_EQ(g_Speech.text, "");
    g_Playback.TrackChangeLock = false;
    EndScheduledEvent();
    EXPECT_EQ(g_Speech.text, "Scheduled event ended");
    EXPECT_FALSE(Playing());
}

TEST_F(SchedulerRun, PlayAndRecordDuringARecordingLeavesOneRecordingRunning) {
    g_Playlist.entries = {tone_};
    PlayTrack(0);
    ToggleRecording();
    ASSERT_TRUE(g_Playback.RecordingActive);
    const HENCODE before = g_Playback.RecordingEncoder;

    AddDue(L"Both", ScheduleActionPlayAndRecord, 0, StopPlaybackAndRecording);
    CheckScheduledEvents();
    // The recording ended with the stream it recorded; one recording, of
    // the event's source, runs now.
    ASSERT_TRUE(g_Playback.RecordingActive);
    // A different encoder and two recorded files show that the user's recording stopped with its
    // stream and a new recording started.
    EXPECT_NE(g_Playback.RecordingEncoder, before);
    EXPECT_EQ(RecordedFiles(), 2u);
    // With a duration of 0 the event arms no end timer.
    EXPECT_TRUE(clock_.armed.empty()) << "no duration, no end";
}

}  // namespace
