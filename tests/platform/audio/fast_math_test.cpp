// The per-sample math of the audio path against the C runtime it replaced.
#include "platform/audio/dsp/compressor_core.h"
#include "platform/audio/dsp/fast_math.h"
#include "platform/audio/samples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

TEST(FastMath, SampleConversionRoundsHalvesToEvenClipsAndSilencesNaN) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Inputs in 16-bit steps: the conversion scales by 32768 first.
    const struct {
        float steps;
        int16_t expected;
    } cases[] = {{0.5f, 0},          {-0.5f, 0},          {1.5f, 2},           {-1.5f, -2},        {2.5f, 2},
                 {32766.5f, 32766},  {32767.5f, 32767},   {-32767.5f, -32768}, {-32768.5f, -32768}, {1e9f, 32767},
                 {-1e9f, -32768},    {inf, 32767},        {-inf, -32768}};
    for (const auto& c : cases) {
        const float in = c.steps / 32768.0f;
        int16_t out = 1;
        AudioFloatToS16(&in, &out, 1);
        EXPECT_EQ(out, c.expected) << c.steps;
    }
    int16_t out = 1;
    AudioFloatToS16(&nan, &out, 1);
    EXPECT_EQ(out, 0);
    // The 24-bit scale of the FLAC encoder, at its own edges.
    EXPECT_EQ(fast_math::ScaleToInt(0.5 / 8388608.0, 8388608.0), 0);
    EXPECT_EQ(fast_math::ScaleToInt(1.5 / 8388608.0, 8388608.0), 2);
    EXPECT_EQ(fast_math::ScaleToInt(1.0, 8388608.0), 8388607);
    EXPECT_EQ(fast_math::ScaleToInt(-1.0, 8388608.0), -8388608);
    EXPECT_EQ(fast_math::ScaleToInt(-inf, 8388608.0), -8388608);
    EXPECT_EQ(fast_math::ScaleToInt(nan, 8388608.0), 0);
}

TEST(FastMath, LogAndPowerMatchTheLibraryOverTheCompressorsRange) {
    double worstLog = 0, worstExp = 0;
    for (double x = 1e-9; x < 64; x *= 1.0007) {
        worstLog = std::fmax(worstLog, std::fabs(fast_math::Log2(static_cast<float>(x)) - std::log2(static_cast<float>(x))));
    }
    for (double y = -60; y < 60; y += 0.0013) {
        const double exact = std::exp2(static_cast<float>(y));
        worstExp = std::fmax(worstExp, std::fabs(fast_math::Exp2(static_cast<float>(y)) - exact) / exact);
    }
    // Log2 within a few float steps of numbers up to 30; Exp2 within 1e-6
    // relative, about 1e-5 dB.
    EXPECT_LT(worstLog, 4e-6);
    EXPECT_LT(worstExp, 1e-6);
}

// The compressor as it was written with the library's log10 and pow.
std::vector<float> ReferenceCompressor(std::vector<float> frames, const CompressorSettings& s, double rate) {
    const float attack = static_cast<float>(std::exp(-1000.0 / (s.attackMs * rate)));
    const float release = static_cast<float>(std::exp(-1000.0 / (s.releaseMs * rate)));
    float peak = 0, reduction = 0;
    for (size_t f = 0; f < frames.size() / 2; ++f) {
        float* frame = &frames[f * 2];
        const float level = std::fmax(std::fabs(frame[0]), std::fabs(frame[1]));
        peak = level > peak ? level : release * peak + (1 - release) * level;
        const float levelDb = peak > 1e-9f ? 20.0f * std::log10(peak) : -180.0f;
        const float target = CompressorCore::StaticGainDb(levelDb, s) - s.makeUpDb;
        const float coef = target < reduction ? attack : release;
        reduction = coef * reduction + (1 - coef) * target;
        const float gain = std::pow(10.0f, (reduction + s.makeUpDb) / 20.0f);
        frame[0] *= gain;
        frame[1] *= gain;
    }
    return frames;
}

TEST(FastMath, CompressorOutputStaysWithinAMillionthOfItsLibraryForm) {
    // Bursts of a tone at three levels with silences between, so attack,
    // release and the floor of the detector all act.
    const double rate = 44100;
    std::vector<float> input;
    const float levels[] = {0.9f, 0.0f, 0.05f, 0.0f, 0.5f, 1e-10f};
    for (float level : levels)
        for (int i = 0; i < 11025; ++i) {
            const float v = level * static_cast<float>(std::sin(i * 2 * 3.14159265358979 * 440 / rate));
            input.push_back(v);
            input.push_back(-0.7f * v);
        }
    const CompressorSettings settings[] = {{-20, 4, 20, 200, 0, ~0u}, {-40, 20, 1, 50, 12, ~0u}, {-6, 2, 100, 1000, -3, ~0u}};
    for (const CompressorSettings& s : settings) {
        CompressorCore core;
        core.Set(s);
        core.Prepare(2, rate);
        std::vector<float> ours = input;
        core.Process(ours.data(), ours.size() / 2);
        const std::vector<float> reference = ReferenceCompressor(input, s, rate);
        double worst = 0;
        for (size_t i = 0; i < ours.size(); ++i) worst = std::fmax(worst, std::fabs(ours[i] - reference[i]));
        EXPECT_LT(worst, 1e-6) << s.thresholdDb << " " << s.ratio;
    }
}

}  // namespace
