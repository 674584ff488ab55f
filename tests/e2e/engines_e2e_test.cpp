// The Rubber Band and Speedy engines in the real program: with the tempo
// algorithm set to each, a list plays through, every entry's end coming
// from the engine's own end of stream.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/player.h"

namespace {

TEST(EnginesE2e, EachEnginePlaysAListThroughToItsEnd) {
    for (int algorithm : {1, 2, 3}) {
        SCOPED_TRACE("TempoAlgorithm " + std::to_string(algorithm));
        Player player;
        const std::string ini = "[Advanced]\r\nTempoAlgorithm=" + std::to_string(algorithm) +
                                "\r\n[Playback]\r\nTempo=20\r\n[Speech]\r\nTrackChange=1\r\n";
        ASSERT_TRUE(player.Prepare({L"blip.wav", L"two-seconds.wav"}, ini));
        ASSERT_TRUE(player.Start({L"blip.wav", L"two-seconds.wav"}));
        // The 20 ms file ends at once and the next entry follows.
        ASSERT_TRUE(player.WaitSpoken(0, "two-seconds.wav", 30000)) << player.box.SpokenTexts().size();
        EXPECT_EQ(player.SpokenSince(0), (std::vector<std::string>{"blip.wav", "two-seconds.wav"}));
        // It plays, ends, and playback stops on the last entry at its start.
        ASSERT_TRUE(E2eWaitFor(
            [&] {
                const std::string elapsed = player.Elapsed();
                return elapsed == "0:01" || elapsed == "0:02";
            },
            20000))
            << player.Elapsed();
        ASSERT_TRUE(E2eWaitFor([&] { return player.Elapsed() == "0:00"; }, 20000)) << player.Elapsed();
        EXPECT_EQ(player.Location(), "Filename: two-seconds.wav");
        EXPECT_EQ(player.Close(), 0);
    }
}

}  // namespace
