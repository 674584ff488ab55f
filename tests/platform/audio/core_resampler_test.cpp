// The mixer's rate conversion on its own: exact at a ratio of 1, the right
// frequency and level at other ratios, and positions that follow the input.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/audio/resampler.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// A mono sine of amplitude 0.5 at hz, sampled at rate.
std::vector<float> Sine(double hz, double rate, size_t frames) {
    std::vector<float> out(frames);
    for (size_t i = 0; i < frames; ++i) out[i] = 0.5f * static_cast<float>(std::sin(2 * kPi * hz * i / rate));
    return out;
}

// Each round asks how much input 256 outputs need at this step, feeds what is left of in (0 once
// it is all used), and pulls up to 256. The first short block means the input has run out, and the
// loop stops there.
std::vector<float> Resample(AudioResampler& r, const std::vector<float>& in, double step) {
    std::vector<float> out;
    std::vector<float> block(256);
    size_t fed = 0;
    for (;;) {
        size_t need = r.InputNeeded(256, step);
        size_t n = std::min(need, in.size() - fed);
        r.Push(in.data() + fed, n);
        fed += n;
        size_t made = r.Pull(block.data(), 256, step);
        out.insert(out.end(), block.begin(), block.begin() + made);
        if (made < 256) break;
    }
    return out;
}

// Counts rises from negative to non-negative. The crossings minus one give that many whole cycles
// between the first and last rise; for example, 11 rises 440 samples apart at 44100 Hz give 1000
// Hz. Fewer than two rises divide by zero.
double Frequency(const std::vector<float>& s, double rate) {
    int crossings = 0;
    size_t first = 0, last = 0;
    for (size_t i = 1; i < s.size(); ++i)
        if (s[i - 1] < 0 && s[i] >= 0) {
            if (!crossings) first = i;
            last = i;
            ++crossings;
        }
    return (crossings - 1) * rate / static_cast<double>(last - first);
}

TEST(AudioResampler, RatioOneIsAnExactCopyFromTheOrigin) {
    AudioResampler r;
    // The position starts at the given origin, 1000 here.
    r.Reset(1, 1000);
    EXPECT_DOUBLE_EQ(r.Position(), 1000.0);
    std::vector<float> in(5000);
    for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<float>(i);
    std::vector<float> out = Resample(r, in, 1.0);
    // The output may fall short of the input by at most kHalf frames.
    ASSERT_GE(out.size(), in.size() - AudioResampler::kHalf);
    for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], in[i]) << i;
    // At step 1 the position moves on by one per frame output.
    EXPECT_DOUBLE_EQ(r.Position(), 1000.0 + static_cast<double>(out.size()));
}

TEST(AudioResampler, OtherRatiosKeepFrequencyAndLevel) {
    struct Case {
        double inRate, outRate;
    } cases[] = {{48000, 44100}, {44100, 48000}, {88200, 44100}, {44100 * 2.5, 44100}, {22050, 44100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inRate);
        AudioResampler r;
        r.Reset(1, 0);
        std::vector<float> in = Sine(1000.0, c.inRate, static_cast<size_t>(c.inRate));
        // The step is input frames per output frame; for example, 48000 / 44100 is about 1.088.
        std::vector<float> out = Resample(r, in, c.inRate / c.outRate);
        EXPECT_NEAR(out.size(), c.outRate, 64.0);
        EXPECT_NEAR(Frequency(out, c.outRate), 1000.0, 1.0);
        float peak = 0;
        // 100 frames are skipped at each end to avoid the filter's edges.
        for (size_t i = 100; i + 100 < out.size(); ++i) peak = std::max(peak, std::fabs(out[i]));
        EXPECT_NEAR(peak, 0.5f, 0.02f);
    }
}

TEST(AudioResampler, TonesAboveTheOutputNyquistAreFilteredOut) {
    // Played three times as fast, a 9 kHz tone would be 27 kHz: above what
    // 44.1 kHz can carry, so it must vanish instead of folding back.
    AudioResampler r;
    r.Reset(1, 0);
    std::vector<float> in = Sine(9000.0, 44100, 44100 * 3);
    std::vector<float> out = Resample(r, in, 3.0);
    double energy = 0;
    for (size_t i = 200; i + 200 < out.size(); ++i) energy += out[i] * out[i];
    // The sum covers every frame except 200 at each end, so it is divided by size - 400.
    double rms = std::sqrt(energy / (out.size() - 400));
    EXPECT_LT(rms, 0.01);
}

}  // namespace
