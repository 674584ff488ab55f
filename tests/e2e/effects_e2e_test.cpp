// The effect keys as the user meets them: the real program playing on the
// null output, driven by the commands of [ ] Up Down Backspace and the
// effect switches, read through what it speaks.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/commands.h"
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
    ASSERT_TRUE(player.Prepare({L"six.wav", L"short-one.wav"},
                               "[Speech]\r\nTrackChange=1\r\n[Effects]\r\nVolume=0\r\nTempo=1\r\n"));
    ASSERT_TRUE(player.Start({L"six.wav", L"short-one.wav"}));
    ASSERT_TRUE(player.WaitSpoken(0, "six.wav"));

    // Twenty steps of 5% take the tempo from 0 to its top.
    const size_t mark = player.Mark();
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(player.Do(CMD_INCREASE_EFFECT));
    const DWORD stepped = GetTickCount();
    ASSERT_TRUE(player.WaitSpoken(mark, "Tempo 100%"));
    EXPECT_EQ(player.SpokenSince(mark).back(), "Tempo 100%");

    // Six seconds at twice the pace: the next entry comes about 3 s later,
    // where at the old pace it would take nearly 6.
    ASSERT_TRUE(player.WaitSpoken(mark, "short-one.wav", 15000));
    const double seconds = (GetTickCount() - stepped) / 1000.0;
    EXPECT_GT(seconds, 1.8);
    EXPECT_LT(seconds, 4.3);
    EXPECT_EQ(player.Close(), 0);
}

}  // namespace
