// The tempo engines really stretch: tempo +50% gives about 2/3 of the
// frames, and the pitch (measured by zero crossings) stays where it was.
#include <gtest/gtest.h>
#include <rubberband/RubberBandStretcher.h>
#include <soundtouch/SoundTouch.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "tests/deps/signal.h"

namespace {

using deps_test::kRate;
using RubberBand::RubberBandStretcher;

constexpr double kTempo = 1.5;
constexpr double kHz = 440.0;
constexpr size_t kBlock = 1024;

// Real-time mode as the player drives it: the preferred start pad goes in
// first, the start delay is dropped from the output.
std::vector<float> StretchWithRubberBand(const std::vector<float>& in, RubberBandStretcher::Options engine) {
    RubberBandStretcher stretcher(kRate, 1, RubberBandStretcher::OptionProcessRealTime | engine, 1.0 / kTempo);
    stretcher.setMaxProcessSize(kBlock);
    std::vector<float> out;
    std::vector<float> chunk(kBlock * 4);
    auto drain = [&] {
        int available;
        while ((available = stretcher.available()) > 0) {
            const size_t n = std::min(static_cast<size_t>(available), chunk.size());
            float* channels[] = {chunk.data()};
            const size_t got = stretcher.retrieve(channels, n);
            out.insert(out.end(), chunk.begin(), chunk.begin() + got);
        }
    };
    std::vector<float> pad(stretcher.getPreferredStartPad(), 0.0f);
    for (size_t at = 0; at < pad.size(); at += kBlock) {
        const float* channels[] = {pad.data() + at};
        stretcher.process(channels, std::min(kBlock, pad.size() - at), false);
        drain();
    }
    const size_t delay = stretcher.getStartDelay();
    for (size_t at = 0; at < in.size(); at += kBlock) {
        const size_t n = std::min(kBlock, in.size() - at);
        const float* channels[] = {in.data() + at};
        stretcher.process(channels, n, at + n == in.size());
        drain();
    }
    drain();
    out.erase(out.begin(), out.begin() + std::min(delay, out.size()));
    return out;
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
