// The volume and mute keys of the real program, read through what it says.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/commands.h"
#include "tests/e2e/player.h"

namespace {

// The default step is 2, so one press down gives 98% and one press up gives 100% again. A further
// press up stays at 100%, because without AllowAmplify (compare the test at 74) the level stops at
// full. Each press of mute flips the state and speaks it.
TEST(VolumeE2e, VolumeKeysAndMuteSpeakTheirNewState) {
    Player player;
    ASSERT_TRUE(player.Prepare({L"short-one.wav"}));
    ASSERT_TRUE(player.Start({L"short-one.wav"}));
    EXPECT_EQ(player.Ask(CMD_VOLUME_DOWN), "Volume 98%");
    EXPECT_EQ(player.Ask(CMD_VOLUME_UP), "Volume 100%");
    EXPECT_EQ(player.Ask(CMD_VOLUME_UP), "Volume 100%");  // held at full
    EXPECT_EQ(player.Ask(CMD_MUTE), "Muted");
    EXPECT_EQ(player.Ask(CMD_MUTE), "Unmuted");
    EXPECT_EQ(player.Close(), 0);
}

// A step of 5%: four presses down leave the level just below 0.8 in single
// precision, which the spoken volume, the volume parameter, the status bar
// and the settings file all give as 80.
TEST(VolumeE2e, FourStepsOfFivePercentAreEightyEverywhere) {
    Player player;
    ASSERT_TRUE(player.Prepare({L"t1.wav"}, "[Playback]\r\nVolumeStep=5\r\n"));
    ASSERT_TRUE(player.Start({L"t1.wav"}));
    EXPECT_EQ(player.Ask(CMD_VOLUME_DOWN), "Volume 95%");
    EXPECT_EQ(player.Ask(CMD_VOLUME_DOWN), "Volume 90%");
    EXPECT_EQ(player.Ask(CMD_VOLUME_DOWN), "Volume 85%");
    EXPECT_EQ(player.Ask(CMD_VOLUME_DOWN), "Volume 80%");
    // The answer to CMD_NEXT_EFFECT is expected to read the same 80, which is the volume
    // parameter's view of the level.
    EXPECT_EQ(player.Ask(CMD_NEXT_EFFECT), "Volume 80%");
    HWND bar = player.StatusBar();
    ASSERT_NE(bar, nullptr);
    // Part 1 of the status bar is waited on until it matches. If it never matches, the message
    // shows what the part held instead, converted to UTF-8.
    EXPECT_TRUE(E2eWaitForStatusBarText(bar, 1, L"Vol: 80%")) << E2eToUtf8(E2eStatusBarText(bar, 1));
    EXPECT_EQ(player.Close(), 0);
    wchar_t value[32] = {};
    // The settings file is read only after Close has returned 0, when the program has ended.
    GetPrivateProfileStringW(L"Playback", L"Volume", L"", value, 32, player.Ini().c_str());
    EXPECT_STREQ(value, L"80");
}

TEST(VolumeE2e, TheLevelAndTheMuteAreHeard) {
    Player player;
    ASSERT_TRUE(player.Prepare({L"t1.wav"}, "[Speech]\r\nTrackChange=1\r\n"));
    ASSERT_TRUE(player.Start({L"t1.wav"}));
    // Track-change speech is on, so the file name is spoken. It is looked for from the very start
    // of the spoken log (mark 0).
    ASSERT_TRUE(player.WaitSpoken(0, "t1.wav"));
    MixedPeaks full;
    ASSERT_TRUE(player.Hears(
        "the file", [](const MixedPeaks& p) { return p.left > 0.1f && p.right > 0.1f; }, &full));
    // A fresh peak reading over 300 replaces the one Hears filled in, and becomes the reference
    // level for the rest of the test.
    full = player.MixedOver(300);

    // Twenty-five steps of 2% down to half the level: a quarter of the sound.
    const size_t mark = player.Mark();
    for (int i = 0; i < 25; ++i) ASSERT_TRUE(player.Do(CMD_VOLUME_DOWN));
    // Only the last of the 25 announcements is awaited. The presses themselves do not wait for
    // speech.
    ASSERT_TRUE(player.WaitSpoken(mark, "Volume 50%"));
    EXPECT_TRUE(player.Hears("a quarter of the level", [&](const MixedPeaks& p) {
        return NearLevel(p.left, 0.25f * full.left) && NearLevel(p.right, 0.25f * full.right);
    }));
    EXPECT_EQ(player.Ask(CMD_MUTE), "Muted");
    EXPECT_TRUE(
        player.Hears("silence", [](const MixedPeaks& p) { return p.left < kSilentPeak && p.right < kSilentPeak; }));
    EXPECT_EQ(player.Ask(CMD_MUTE), "Unmuted");
    EXPECT_TRUE(
        player.Hears("the quarter again", [&](const MixedPeaks& p) { return NearLevel(p.left, 0.25f * full.left); }));
    EXPECT_EQ(player.Close(), 0);
}

TEST(VolumeE2e, AmplifyingGoesAboveFullAndTheLevelIsKept) {
    Player player;
    ASSERT_TRUE(player.Prepare({L"short-one.wav"}, "[Playback]\r\nAllowAmplify=1\r\n"));
    ASSERT_TRUE(player.Start({L"short-one.wav"}));
    // With AllowAmplify=1, one press up from full goes past 100%, to 102.
    EXPECT_EQ(player.Ask(CMD_VOLUME_UP), "Volume 102%");
    EXPECT_EQ(player.Close(), 0);
    wchar_t value[32] = {};
    GetPrivateProfileStringW(L"Playback", L"Volume", L"", value, 32, player.Path(L"Corvanta.ini").c_str());
    EXPECT_STREQ(value, L"102");
}

TEST(VolumeE2e, WithVolumeSpeechOffOnlyMuteSpeaks) {
    Player player;
    // No files are given and speech for volume changes is off. Start is called without a file
    // list.
    ASSERT_TRUE(player.Prepare({}, "[Speech]\r\nVolume=0\r\n"));
    ASSERT_TRUE(player.Start());
    const size_t mark = player.Mark();
    ASSERT_TRUE(player.Do(CMD_VOLUME_DOWN));
    ASSERT_TRUE(player.Do(CMD_VOLUME_DOWN));
    EXPECT_EQ(player.Ask(CMD_MUTE), "Muted");
    // Exactly one phrase follows the mark: the two volume presses speak nothing, and only the mute
    // is heard.
    EXPECT_EQ(player.SpokenSince(mark), std::vector<std::string>{"Muted"});
    EXPECT_EQ(player.Close(), 0);
    wchar_t value[32] = {};
    GetPrivateProfileStringW(L"Playback", L"Volume", L"", value, 32, player.Path(L"Corvanta.ini").c_str());
    // 100 − 2 × 2 = 96. The two silent presses still moved the stored level.
    EXPECT_STREQ(value, L"96");  // the level still changed
}

}  // namespace
