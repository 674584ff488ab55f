// The effect keys as the user meets them: the real program playing on the
// null output, driven by the commands of [ ] Up Down Backspace and the
// effect switches, read through what it speaks and, for the pace, through
// a recording of what it plays.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/commands.h"
#include "tests/deps/decode.h"
#include "tests/e2e/player.h"

namespace {

TEST(EffectsE2e, EchoSwitchAndItsDelaySpeakWhilePlaying) {
    Player player;
    ASSERT_TRUE(player.Prepare({L"t1.wav"}, "[Speech]\r\nTrackChange=1\r\n"));
    ASSERT_TRUE(player.Start({L"t1.wav"}));
    ASSERT_TRUE(player.WaitSpoken(0, "t1.wav"));

    EXPECT_EQ(player.Ask(CMD_TOGGLE_ECHO), "Echo enabled");
    EXPECT_EQ(player.Ask(CMD_NEXT_EFFECT), "Echo Delay 300ms");
    EXPECT_EQ(player.Ask(CMD_INCREASE_EFFECT), "Echo Delay 350ms");
    EXPECT_EQ(player.Ask(CMD_RESET_EFFECT), "Echo Delay 300ms");
    EXPECT_EQ(player.Ask(CMD_PREVIOUS_EFFECT), "Volume 100%");
    EXPECT_EQ(player.Ask(CMD_TOGGLE_ECHO), "Echo disabled");
    // With the echo gone only the volume is left in the cycle.
    EXPECT_EQ(player.Ask(CMD_NEXT_EFFECT), "Volume 100%");

    for (const char* text : {"Reverb: Freeverb", "Reverb: DX8 Reverb", "Reverb: I3DL2 Reverb", "Reverb: Off"})
        EXPECT_EQ(player.Ask(CMD_TOGGLE_REVERB), text);
    EXPECT_EQ(player.Ask(CMD_TOGGLE_CYCLE_VOLUME), "Volume disabled");
    EXPECT_EQ(player.Ask(CMD_NEXT_EFFECT), "No parameters available");
    // Still playing after every switch.
    EXPECT_EQ(player.Location(), "Filename: t1.wav");
    EXPECT_EQ(player.Close(), 0);
}

TEST(EffectsE2e, TempoStepChangesThePaceHeard) {
    Player player;
    ASSERT_TRUE(player.Prepare({L"hour-and-a-quarter.flac"},
                               "[Speech]\r\nTrackChange=1\r\n[Effects]\r\nVolume=0\r\nTempo=1\r\n[Recording]\r\nPath=" +
                                   E2eToUtf8(player.Path(L"rec")) + "\r\nFormat=0\r\nTemplate=pace\r\n"));
    ASSERT_TRUE(player.Start({L"hour-and-a-quarter.flac"}));
    ASSERT_TRUE(player.WaitSpoken(0, "hour-and-a-quarter.flac"));

    // Twenty steps of 5% take the tempo from 0 to its top.
    const size_t mark = player.Mark();
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(player.Do(CMD_INCREASE_EFFECT));
    ASSERT_TRUE(player.WaitSpoken(mark, "Tempo 100%"));
    EXPECT_EQ(player.SpokenSince(mark).back(), "Tempo 100%");

    // The pace is the track's advance against the sound made for it: what
    // is heard is recorded while the position moves on by 14 s or more. At
    // twice the pace that is about half as many seconds of sound; a busy
    // machine that plays late makes both later alike, so no clock of the
    // test enters the figure.
    EXPECT_EQ(player.Ask(CMD_TOGGLE_RECORDING), "Recording started");
    const int from = ClockSeconds(player.Elapsed());
    ASSERT_GE(from, 0);
    int to = from;
    ASSERT_TRUE(E2eWaitFor(
        [&] {
            to = ClockSeconds(player.Elapsed());
            return to >= from + 14;
        },
        40000));
    EXPECT_EQ(player.Ask(CMD_TOGGLE_RECORDING), "Recording stopped");
    const deps_test::Decoded recorded = deps_test::DecodeFile(E2eToUtf8(player.Path(L"rec\\pace.wav")));
    ASSERT_EQ(recorded.error, "");
    ASSERT_GT(recorded.rate, 0);
    const double seconds = double(recorded.mono.size()) / recorded.rate;
    ASSERT_GT(seconds, 1.0);
    // The readouts fall within the recording, each up to a second short, so
    // the ratio lies a little below 2 at twice the pace and at about 1 at
    // the old one.
    const double pace = (to - from) / seconds;
    EXPECT_GT(pace, 1.35) << (to - from) << " s of the track in " << seconds << " s of sound";
    EXPECT_LT(pace, 2.6) << (to - from) << " s of the track in " << seconds << " s of sound";
    EXPECT_EQ(player.Close(), 0);
}

}  // namespace
