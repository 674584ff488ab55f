// The Speedy stream over plain buffers: the nonlinear speedup shortens
// steady tones more than noise bursts while holding the requested mean
// speed; without it, or at speed 1, the stream is plain Sonic.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "platform/speedy/speed_plan.h"
#include "platform/speedy/speedy.h"
#include "tests/tempo/audio_fixtures.h"

namespace {

// Writes the input in blocks of 2048 frames, flushes, reads everything.
std::vector<float> Process(const std::vector<float>& in, float speed, float strength, bool enable = true) {
    // Each stream is stereo at 44100 Hz, so every buffer here is interleaved and one frame is two
    // floats; the RefusesWhatSonicCannotTake test shows creation can return null.
    sonicStream s = sonicCreateStream(44100, 2);
    EXPECT_NE(s, nullptr);
    if (!s) return {};
    // With enable false the speedup is never switched on at all, which
    // OffOrAtStrengthZeroEverythingIsShortenedAlike compares with switching it on at strength 0.
    if (enable) sonicEnableNonlinearSpeedup(s, strength);
    sonicSetSpeed(s, speed);
    std::vector<float> out, buffer(4096 * 2);
    // Reads up to 4096 frames at a time into the 8192-float buffer and appends n * 2 samples,
    // looping until a read returns 0, so whatever the stream has ready is collected after every
    // write.
    auto drain = [&] {
        for (int n; (n = sonicReadFloatFromStream(s, buffer.data(), 4096)) > 0;)
            out.insert(out.end(), buffer.begin(), buffer.begin() + n * 2);
    };
    // The position steps in samples, 2048 frames of two channels, and the last block takes only
    // the remaining frames: for 5000 samples the blocks are 2048, 2048, then (5000 - 4096) / 2 =
    // 452 frames.
    for (size_t at = 0; at < in.size(); at += 2048 * 2) {
        const int frames = static_cast<int>(std::min<size_t>(2048, (in.size() - at) / 2));
        EXPECT_TRUE(sonicWriteFloatToStream(s, in.data() + at, frames));
        drain();
    }
    // The flush pushes out what the stream still holds, and the final drain collects it; without
    // both the output would fall short of the expected lengths.
    EXPECT_TRUE(sonicFlushStream(s));
    drain();
    sonicDestroyStream(s);
    return out;
}

TEST(NonlinearSpeedup, ShortensTonesMoreThanBurstsAtTheRequestedMeanSpeed) {
    const std::vector<float> in = TonesAndBursts(12);
    // The source is measured first, so the fixture's own measurement is checked before it judges
    // the processed audio.
    const ToneAndBurstSeconds source = MeasureTonesAndBursts(in, 2);
    ASSERT_NEAR(source.tones, 12 * kToneSeconds, 0.05);
    ASSERT_NEAR(source.bursts, 12 * kBurstSeconds, 0.03);

    std::vector<float> out = Process(in, 2.0f, 1.0f);
    // At speed 2 about half the samples must come out, within 5%, so the mean speed holds even
    // though tones and bursts are shortened by different amounts.
    EXPECT_NEAR(static_cast<double>(out.size()), in.size() / 2.0, in.size() / 2.0 * 0.05);
    const ToneAndBurstSeconds fast = MeasureTonesAndBursts(out, 2);
    // A ratio above 2 for tones and below 2 for bursts, at a mean of 2, shows tones were shortened
    // more than bursts.
    EXPECT_GT(source.tones / fast.tones, 2.0) << "tones " << fast.tones << " s";
    EXPECT_LT(source.bursts / fast.bursts, 2.0) << "bursts " << fast.bursts << " s";
}

TEST(NonlinearSpeedup, HoldsTheRequestedSpeedOnChangingMaterial) {
    // A chord under a slow tremolo with a little hiss: every frame differs a
    // little from the last, so the local speeds change all the time.
    constexpr double kPi = 3.14159265358979323846;
    std::vector<float> in(44100 * 20 * 2);
    unsigned noise = 12345;
    for (size_t i = 0; i < in.size() / 2; ++i) {
        const double t = static_cast<double>(i) / 44100;
        const double chord =
            std::sin(2 * kPi * 220 * t) + 0.6 * std::sin(2 * kPi * 277.2 * t) + 0.4 * std::sin(2 * kPi * 329.6 * t);
        // A linear congruential step with unsigned wraparound; the top 24 bits over 2^24 give [0,
        // 1), so after the shift and scale the hiss stays within plus or minus 0.025.
        noise = noise * 1664525u + 1013904223u;
        const double hiss = (static_cast<double>(noise >> 8) / (1u << 24) - 0.5) * 0.05;
        // The tremolo gain runs from 0.2 to 1.0 at 0.5 Hz and the chord peaks at 2.0, so samples
        // stay within about plus or minus 0.525.
        in[2 * i] = in[2 * i + 1] = static_cast<float>(0.25 * chord * (0.6 + 0.4 * std::sin(2 * kPi * 0.5 * t)) + hiss);
    }
    for (float speed : {0.7f, 1.5f, 2.5f}) {
        SCOPED_TRACE(speed);
        std::vector<float> out = Process(in, speed, 1.0f);
        // The length ratio must match 1 / speed within 2% of itself: at speed 2.5 that is 0.4 plus
        // or minus 0.008.
        EXPECT_NEAR(static_cast<double>(out.size()) / in.size(), 1.0 / speed, 0.02 / speed);
    }
}

TEST(NonlinearSpeedup, OffOrAtStrengthZeroEverythingIsShortenedAlike) {
    const std::vector<float> in = TonesAndBursts(12);
    const ToneAndBurstSeconds source = MeasureTonesAndBursts(in, 2);
    struct Case {
        const char* name;
        bool enable;
        float strength;
    };
    // Both cases must act as a plain uniform speedup, shortening tones and bursts alike by about
    // 2.
    for (const Case& c : {Case{"never enabled", false, 0.0f}, Case{"strength 0", true, 0.0f}}) {
        SCOPED_TRACE(c.name);
        std::vector<float> out = Process(in, 2.0f, c.strength, c.enable);
        EXPECT_NEAR(static_cast<double>(out.size()), in.size() / 2.0, in.size() / 2.0 * 0.03);
        const ToneAndBurstSeconds uniform = MeasureTonesAndBursts(out, 2);
        EXPECT_NEAR(source.tones / uniform.tones, 2.0, 0.2);
        EXPECT_NEAR(source.bursts / uniform.bursts, 2.0, 0.3);
    }
}

TEST(NonlinearSpeedup, AtSpeedOneTheAudioIsUnchanged) {
    const std::vector<float> in = TonesAndBursts(4);
    std::vector<float> out = Process(in, 1.0f, 1.0f);
    ASSERT_EQ(out.size(), in.size());
    float worst = 0.0f;
    for (size_t i = 0; i < in.size(); ++i) worst = std::max(worst, std::fabs(out[i] - in[i]));
    // The output must have exactly as many samples as the input, and 1/8192 allows four steps of a
    // 16-bit sample.
    EXPECT_LT(worst, 1.0f / 8192);  // Sonic keeps 16-bit samples inside
}

// The speedup switched off (or on) while a stream runs: what it held for
// planning is played, not dropped, so at speed 1 every frame comes out, the
// same as it went in, and at speed 2 half of them.
TEST(NonlinearSpeedup, SwitchedWhileTheStreamRunsLosesNoAudio) {
    const std::vector<float> in = TonesAndBursts(4);
    const size_t frames = in.size() / 2;
    for (float speed : {1.0f, 2.0f}) {
        for (bool onFirst : {true, false}) {
            SCOPED_TRACE(std::to_string(speed) + (onFirst ? " on, then off" : " off, then on"));
            sonicStream s = sonicCreateStream(44100, 2);
            ASSERT_NE(s, nullptr);
            // Strength 0 stands for off here, as the strength-0 case above behaves like never
            // enabling.
            sonicEnableNonlinearSpeedup(s, onFirst ? 1.0f : 0.0f);
            sonicSetSpeed(s, speed);
            std::vector<float> out, buffer(4096 * 2);
            auto drain = [&] {
                for (int n; (n = sonicReadFloatFromStream(s, buffer.data(), 4096)) > 0;)
                    out.insert(out.end(), buffer.begin(), buffer.begin() + n * 2);
            };
            // A third of the input, the switch, then the rest.
            const size_t switchAt = frames / 3;
            for (size_t at = 0; at < frames; at += 1000) {
                // The switch happens once, before the 1000-frame block that contains switchAt: for
                // switchAt 2500 it comes before the block starting at frame 2000.
                if (at <= switchAt && switchAt < at + 1000) sonicEnableNonlinearSpeedup(s, onFirst ? 0.0f : 1.0f);
                const int n = static_cast<int>(std::min<size_t>(1000, frames - at));
                // The offset is in frames, so it is doubled to index the interleaved samples.
                ASSERT_TRUE(sonicWriteFloatToStream(s, in.data() + at * 2, n));
                drain();
            }
            ASSERT_TRUE(sonicFlushStream(s));
            drain();
            sonicDestroyStream(s);
            if (speed == 1.0f) {
                ASSERT_EQ(out.size(), in.size());
                float worst = 0.0f;
                for (size_t i = 0; i < in.size(); ++i) worst = std::max(worst, std::fabs(out[i] - in[i]));
                EXPECT_LT(worst, 1.0f / 8192);
            } else {
                EXPECT_NEAR(static_cast<double>(out.size()), in.size() / 2.0, in.size() / 2.0 * 0.03);
            }
        }
    }
}

TEST(SpeedPlan, EachBlockLastsItsLengthOverTheRequestedSpeed) {
    // A fixed seed gives the same 172 fluxes in [0, 2) on every run.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> flux(0.0f, 2.0f);
    std::vector<float> fluxes(172);
    for (float& f : fluxes) f = flux(random);
    fluxes[3] = 0.0f;  // a perfectly steady segment
    for (float strength : {0.0f, 1.0f, 2.0f}) {
        std::shared_ptr<SpeedPlanBlock> block = PlanSpeedBlock(fluxes, strength);
        for (float speed : {0.5f, 1.0f, 2.0f, 4.0f}) {
            SCOPED_TRACE(testing::Message() << "strength " << strength << " speed " << speed);
            double time = 0.0;
            float slowest = 100.0f, fastest = 0.0f;
            for (size_t i = 0; i < fluxes.size(); ++i) {
                const float local = block->SpeedOf(i, speed);
                // Each segment lasts 1 / local in units of a segment's length, so the total must
                // equal the count over the speed: 172 segments at speed 2 take 86.
                time += 1.0 / local;
                slowest = std::min(slowest, local);
                fastest = std::max(fastest, local);
            }
            EXPECT_NEAR(time, fluxes.size() / speed, fluxes.size() / speed * 1e-4);
            // Without strength, or at speed 1, every segment gets exactly the requested speed;
            // otherwise the fastest must exceed the slowest by more than 1.2 times.
            if (strength == 0.0f || speed == 1.0f) {
                EXPECT_EQ(slowest, speed);
                EXPECT_EQ(fastest, speed);
            } else {
                EXPECT_GT(fastest / slowest, 1.2f);
            }
        }
        if (strength > 0.0f) {
            // The steadiest segment changes most, the most changing one least.
            size_t most = std::max_element(fluxes.begin(), fluxes.end()) - fluxes.begin();
            // Segment 3, with flux 0, is sped up most at speed 2 and slowed down most at speed
            // 0.5.
            EXPECT_GT(block->SpeedOf(3, 2.0f), block->SpeedOf(most, 2.0f));
            EXPECT_LT(block->SpeedOf(3, 0.5f), block->SpeedOf(most, 0.5f));
        }
    }
}

// A rate of 0, no channels or 33 channels give no stream, and the null stream is then passed to
// destroy, write and read, where writing and reading must return 0.
TEST(SpeedyStream, RefusesWhatSonicCannotTake) {
    EXPECT_EQ(sonicCreateStream(0, 2), nullptr);
    EXPECT_EQ(sonicCreateStream(44100, 0), nullptr);
    EXPECT_EQ(sonicCreateStream(44100, 33), nullptr);
    sonicDestroyStream(nullptr);
    float sample = 0.0f;
    EXPECT_EQ(sonicWriteFloatToStream(nullptr, &sample, 1), 0);
    EXPECT_EQ(sonicReadFloatFromStream(nullptr, &sample, 1), 0);
}

}  // namespace
