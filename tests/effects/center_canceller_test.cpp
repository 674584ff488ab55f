// The centre canceller on generated stereo: narrowing, the block lag, what
// is cancelled and what stays, and that processing never allocates.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effects/center_canceller.h"
#include "tests/effects/allocation_counter.h"
#include "tests/effects/dsp_signal.h"

namespace {

const int kLag = 4095;

// Runs frames through a fresh canceller at amount in pieces of 700 frames
// (not a multiple of the hop), in place.
std::vector<float> Cancel(std::vector<float> frames, float amount) {
    CenterCanceller canceller;
    canceller.Init(4096);
    canceller.amount = amount;
    const int total = static_cast<int>(frames.size() / 2);
    for (int done = 0; done < total;) {
        const int piece = std::min(700, total - done);
        int produced = 0;
        canceller.ProcessFloat(&frames[2 * done], piece, &frames[2 * done], produced);
        EXPECT_EQ(produced, piece);
        done += piece;
    }
    return frames;
}

TEST(CenterCanceller, ZeroAndNegativeAmountsWorkFrameByFrameWithoutDelay) {
    const std::vector<float> input = dsp_test::Noise(2 * 3000, 0.8f, 3);
    struct Case {
        float amount;
        float keep;  // the share of each channel's difference from the mid that stays
    } cases[] = {{0.0f, 1.0f}, {-0.5f, 0.5f}, {-1.0f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        const std::vector<float> output = Cancel(input, c.amount);
        for (size_t i = 0; i < input.size(); i += 2) {
            const float mid = (input[i] + input[i + 1]) * 0.5f;
            ASSERT_NEAR(output[i], (input[i] - mid) * c.keep + mid, 1e-6) << i / 2;
            ASSERT_NEAR(output[i + 1], (input[i + 1] - mid) * c.keep + mid, 1e-6) << i / 2;
        }
    }
}

TEST(CenterCanceller, IdenticalChannelsAtFullAmountBecomeSilenceAfterTheLag) {
    std::vector<float> input = dsp_test::StereoTones(30000, 440, 0.5, 440, 0.5);
    const std::vector<float> output = Cancel(input, 1.0f);
    double loudest = 0;
    for (float s : output) loudest = std::max(loudest, std::fabs(double(s)));
    EXPECT_LT(loudest, 1e-4);
}

TEST(CenterCanceller, OppositeChannelsComeOutAtThreeQuartersAfterTheLag) {
    std::vector<float> input(2 * 30000);
    const std::vector<float> noise = dsp_test::Noise(30000, 0.5f, 11);
    for (size_t i = 0; i < noise.size(); ++i) {
        input[2 * i] = noise[i];
        input[2 * i + 1] = -noise[i];
    }
    const std::vector<float> output = Cancel(input, 1.0f);
    for (int i = 0; i < kLag; ++i) {
        ASSERT_EQ(output[2 * i], 0.0f) << i;  // nothing before the first block
        ASSERT_EQ(output[2 * i + 1], 0.0f) << i;
    }
    // Once four blocks overlap, each output frame is 0.75 of the input frame
    // that came 4095 frames before it.
    for (int i = kLag + 4096; i < 30000; ++i) {
        ASSERT_NEAR(output[2 * i], 0.75f * input[2 * (i - kLag)], 0.01) << i;
        ASSERT_NEAR(output[2 * i + 1], 0.75f * input[2 * (i - kLag) + 1], 0.01) << i;
    }
}

// Between 0 and 1 the mid of a fully central bin is lowered by the amount:
// identical channels keep 1 - amount of their level (times the 0.75 of the
// overlapping windows), while opposite channels, with no mid, keep 0.75.
TEST(CenterCanceller, PartialAmountsLowerTheCentreByTheAmount) {
    const std::vector<float> noise = dsp_test::Noise(30000, 0.5f, 7);
    for (float amount : {0.25f, 0.5f, 0.75f}) {
        SCOPED_TRACE(amount);
        for (float rightSign : {1.0f, -1.0f}) {
            std::vector<float> input(2 * noise.size());
            for (size_t i = 0; i < noise.size(); ++i) {
                input[2 * i] = noise[i];
                input[2 * i + 1] = rightSign * noise[i];
            }
            const float keep = rightSign > 0 ? 0.75f * (1.0f - amount) : 0.75f;
            const std::vector<float> output = Cancel(input, amount);
            for (int i = kLag + 4096; i < 30000; ++i) {
                ASSERT_NEAR(output[2 * i], keep * input[2 * (i - kLag)], 0.01) << i;
                ASSERT_NEAR(output[2 * i + 1], keep * input[2 * (i - kLag) + 1], 0.01) << i;
            }
        }
    }
}

TEST(CenterCanceller, FullAmountTakesOutACentredToneAndKeepsASideTone) {
    // 440 Hz in both channels, 660 Hz on the left only.
    std::vector<float> input = dsp_test::StereoTones(60000, 440, 0.3, 440, 0.3);
    const std::vector<float> side = dsp_test::StereoTones(60000, 660, 0.3, 0, 0);
    for (size_t i = 0; i < input.size(); ++i) input[i] += side[i];
    const std::vector<float> output = Cancel(input, 1.0f);

    const std::vector<float> inLeft = dsp_test::Channel(input, 2, 0);
    const std::vector<float> outLeft = dsp_test::Channel(output, 2, 0);
    const std::vector<float> outRight = dsp_test::Channel(output, 2, 1);
    const size_t start = 20000, count = 32768;  // well after the lag and the first blocks
    const double centreIn = dsp_test::ToneAmplitude(inLeft, start - kLag, count, 440);
    const double sideIn = dsp_test::ToneAmplitude(inLeft, start - kLag, count, 660);
    EXPECT_LT(dsp_test::Decibels(dsp_test::ToneAmplitude(outLeft, start, count, 440) / centreIn), -30.0);
    EXPECT_LT(dsp_test::Decibels(dsp_test::ToneAmplitude(outRight, start, count, 440) / centreIn), -30.0);
    EXPECT_GT(dsp_test::Decibels(dsp_test::ToneAmplitude(outLeft, start, count, 660) / sideIn), -8.0);
}

TEST(CenterCanceller, SixteenBitSamplesGoThroughTheFloatPath) {
    CenterCanceller canceller;
    canceller.Init(4096);
    canceller.amount = -1.0f;
    // More frames than one scratch piece, in place.
    std::vector<int16_t> frames(2 * 1500);
    for (size_t i = 0; i < frames.size(); i += 2) {
        frames[i] = 16384;
        frames[i + 1] = -32768;
    }
    int produced = 0;
    canceller.Process16(frames.data(), 1500, frames.data(), produced);
    EXPECT_EQ(produced, 1500);
    for (size_t i = 0; i < frames.size(); ++i) ASSERT_EQ(frames[i], -8191) << i;  // (0.5 - 1) / 2 x 32767
}

TEST(CenterCanceller, ProcessingAllocatesNothing) {
    CenterCanceller canceller;
    canceller.Init(4096);
    canceller.amount = 1.0f;
    std::vector<float> frames = dsp_test::Noise(2 * 10000, 0.5f, 2);
    std::vector<int16_t> samples(2 * 10000, 1000);
    const uint64_t before = dsp_test::HeapAllocations();
    const uint64_t freesBefore = dsp_test::HeapFrees();
    int produced = 0;
    canceller.ProcessFloat(frames.data(), 10000, frames.data(), produced);
    canceller.Process16(samples.data(), 10000, samples.data(), produced);
    EXPECT_EQ(dsp_test::HeapAllocations() - before, 0u);
    EXPECT_EQ(dsp_test::HeapFrees() - freesBefore, 0u);
}

}  // namespace
