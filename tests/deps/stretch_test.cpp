// The tempo engines really stretch: tempo +50% gives about 2/3 of the
// frames, and the pitch (measured by zero crossings) stays where it was.
#include <gtest/gtest.h>
#include <rubberband/RubberBandStretcher.h>
#include <soundtouch/SoundTouch.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "tests/deps/rubberband_run.h"
#include "tests/deps/signal.h"

namespace {

using deps_test::kRate;
using RubberBand::RubberBandStretcher;

constexpr double kTempo = 1.5;
constexpr double kHz = 440.0;
constexpr size_t kBlock = 1024;

std::vector<float> StretchWithRubberBand(const std::vector<float>& in, RubberBandStretcher::Options engine) {
    return deps_test::StretchRealTime<RubberBandStretcher>(in, kRate, engine, kTempo);
}

std::vector<float> StretchWithSoundTouch(const std::vector<float>& in) {
    soundtouch::SoundTouch st;
    st.setSampleRate(kRate);
    st.setChannels(1);
    st.setTempo(kTempo);
    std::vector<float> out;
    std::vector<float> chunk(kBlock * 4);
    auto drain = [&] {
        unsigned got;
        while ((got = st.receiveSamples(chunk.data(), static_cast<unsigned>(chunk.size()))) > 0)
            out.insert(out.end(), chunk.begin(), chunk.begin() + got);
    };
    for (size_t at = 0; at < in.size(); at += kBlock) {
        st.putSamples(in.data() + at, static_cast<unsigned>(std::min(kBlock, in.size() - at)));
        drain();
    }
    st.flush();
    drain();
    return out;
}

struct Engine {
    const char* name;
    std::vector<float> (*stretch)(const std::vector<float>&);
};

// Names the case in test listings instead of a dump of its bytes.
void PrintTo(const Engine& engine, std::ostream* os) { *os << engine.name; }

const Engine kEngines[] = {
    {"RubberBandR2",
     [](const std::vector<float>& in) { return StretchWithRubberBand(in, RubberBandStretcher::OptionEngineFaster); }},
    {"RubberBandR3",
     [](const std::vector<float>& in) { return StretchWithRubberBand(in, RubberBandStretcher::OptionEngineFiner); }},
    {"SoundTouch", StretchWithSoundTouch},
};

class depsStretch : public testing::TestWithParam<Engine> {};

TEST_P(depsStretch, FasterTempoShortensAndKeepsThePitch) {
    const std::vector<float> in = deps_test::Sine(kHz, 8.0);
    const std::vector<float> out = GetParam().stretch(in);
    const double expected = in.size() / kTempo;
    // The engines' edges (R3's tail after the final block is the longest,
    // about 80 ms) stay well inside this.
    EXPECT_NEAR(out.size() / expected, 1.0, 0.04) << out.size() << " frames";
    EXPECT_NEAR(deps_test::ZeroCrossingHz(out), kHz, kHz * 0.01);
}

INSTANTIATE_TEST_SUITE_P(Engines, depsStretch, testing::ValuesIn(kEngines),
                         [](const testing::TestParamInfo<Engine>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A chord under a slow tremolo with a little noise, as in the engine
// benchmark: tonal partials, a changing level and noise in every bin.
std::vector<float> ChordWithHiss(double seconds) {
    constexpr double kPi = 3.14159265358979323846;
    std::vector<float> out(static_cast<size_t>(seconds * kRate));
    unsigned noise = 12345;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double chord =
            std::sin(2 * kPi * 220 * t) + 0.6 * std::sin(2 * kPi * 277.2 * t) + 0.4 * std::sin(2 * kPi * 329.6 * t);
        noise = noise * 1664525u + 1013904223u;
        const double hiss = (static_cast<double>(noise >> 8) / (1u << 24) - 0.5) * 0.05;
        out[i] = static_cast<float>(0.25 * chord * (0.6 + 0.4 * std::sin(2 * kPi * 0.5 * t)) + hiss);
    }
    return out;
}

// FFTW and the built-in FFT differ only in rounding, so the stretched
// output is the same but for differences far below anything heard (a
// transform scaled or ordered wrongly would be heard at once).
TEST(depsRubberBandFft, FftwGivesTheOutputOfTheBuiltInFft) {
    const std::vector<float> in = ChordWithHiss(4.0);
    for (bool finer : {false, true}) {
        SCOPED_TRACE(finer ? "R3" : "R2");
        const std::vector<float> ours = deps_test::StretchRealTime<RubberBandStretcher>(
            in, kRate, finer ? RubberBandStretcher::OptionEngineFiner : 0, kTempo);
        const std::vector<float> builtin = deps_test::StretchWithBuiltinFft(in, kRate, finer, kTempo);
        ASSERT_EQ(ours.size(), builtin.size());
        ASSERT_GT(ours.size(), in.size() / 2);
        double largest = 0, error = 0, power = 0;
        for (size_t i = 0; i < ours.size(); ++i) {
            const double d = static_cast<double>(ours[i]) - builtin[i];
            largest = std::max(largest, std::fabs(d));
            error += d * d;
            power += static_cast<double>(builtin[i]) * builtin[i];
        }
        // Seen: about 1e-8 at most, 3e-10 of the signal's level in all.
        EXPECT_LT(largest, 1e-6);
        EXPECT_LT(std::sqrt(error / power), 1e-7);
    }
}

}  // namespace
