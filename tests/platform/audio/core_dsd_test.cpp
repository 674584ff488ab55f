// DSD files (DSF, DSDIFF and DSD inside WavPack, made by make_dsd_fixtures.sh)
// decode to PCM at the configured rate that a tempo stream takes, at their
// length, with the 1 kHz tone clean: the modulator's ultrasonic noise is
// filtered away rather than folded into the audible band. And a WavPack
// file whose header does not state its length gets it from its last block.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/audio/dsd_decimator.h"
#include "platform/audio/wavpack_length.h"
#include "tests/platform/audio/core_support.h"
#include "tests/support/read_to_end.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

std::vector<float> PullAll(HSTREAM s) { return E2eReadToEnd(s); }

// Power of one channel at a frequency over a Blackman-Harris window of n
// frames from first (Goertzel).
double PowerAt(const std::vector<float>& x, unsigned chans, size_t first, size_t n, double hz, double rate) {
    const double w = 2.0 * kPi * hz / rate, coeff = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;
    for (size_t i = 0; i < n; ++i) {
        double t = 2.0 * kPi * static_cast<double>(i) / static_cast<double>(n - 1);
        double window = 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
        double s0 = x[(first + i) * chans] * window + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - coeff * s1 * s2;
}

struct Spectrum {
    double toneHz = 0.0;
    double bandBelowToneDb = 0.0;  // power in 2-15 kHz, harmonics left out, below the tone's
};

// Looks at 8192 frames from the middle of the output in steps of a bin.
Spectrum Measure(const std::vector<float>& x, unsigned chans, double rate) {
    const size_t n = 8192;
    const size_t frames = x.size() / chans;
    const size_t first = frames / 2 - n / 2;
    const double bin = rate / n;
    Spectrum result;
    double tone = 0.0, peak = 0.0;
    for (double hz = 900.0; hz <= 1100.0; hz += bin) {
        double p = PowerAt(x, chans, first, n, hz, rate);
        tone += p;
        if (p > peak) {
            peak = p;
            result.toneHz = hz;
        }
    }
    double band = 0.0;
    for (double hz = 2000.0; hz <= 15000.0; hz += bin) {
        double harmonic = std::round(hz / 1000.0) * 1000.0;
        if (std::fabs(hz - harmonic) < 8 * bin) continue;
        band += PowerAt(x, chans, first, n, hz, rate);
    }
    result.bandBelowToneDb = 10.0 * std::log10(tone / std::max(band, 1e-30));
    return result;
}

struct DsdFile {
    const wchar_t* file;
    const wchar_t* plugin;
    DWORD chans;
    double seconds;
};

const DsdFile kDsdFiles[] = {
    {L"dsd64.dsf", L"bassdsd.dll", 2, 3.0},  {L"dsd128.dsf", L"bassdsd.dll", 1, 2.0},
    {L"dsd256.dsf", L"bassdsd.dll", 2, 2.0}, {L"dsd64.dff", L"bassdsd.dll", 2, 2.0},
    {L"dsd64.wv", L"basswv.dll", 2, 3.0},
};

class DsdDecode : public ::testing::TestWithParam<DsdFile> {};

TEST_P(DsdDecode, PlaysAt88kWithTheToneCleanAndEndsAtItsLength) {
    const DsdFile& f = GetParam();
    ASSERT_NE(LoadPluginForTest(f.plugin), 0u);
    const DWORD flags = BASS_UNICODE | BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT;
    HSTREAM source = BASS_StreamCreateFile(FALSE, CoreFixture(f.file).c_str(), 0, 0, flags);
    ASSERT_NE(source, 0u) << BASS_ErrorGetCode();
    BASS_CHANNELINFO info;
    ASSERT_TRUE(BASS_ChannelGetInfo(source, &info));
    EXPECT_EQ(info.freq, 88200u);
    EXPECT_EQ(info.chans, f.chans);
    EXPECT_NEAR(BASS_ChannelBytes2Seconds(source, BASS_ChannelGetLength(source, BASS_POS_BYTE)), f.seconds, 0.05);
    std::vector<float> pcm = PullAll(source);
    EXPECT_NEAR(pcm.size() / f.chans / 88200.0, f.seconds, 0.05);
    Spectrum spectrum = Measure(pcm, f.chans, 88200.0);
    EXPECT_NEAR(spectrum.toneHz, 1000.0, 88200.0 / 8192);
    EXPECT_GE(spectrum.bandBelowToneDb, 70.0);
    BASS_StreamFree(source);

    // The playback stream is a tempo stream over the source; it takes this
    // rate and ends once, at the file's length.
    source = BASS_StreamCreateFile(FALSE, CoreFixture(f.file).c_str(), 0, 0, flags);
    ASSERT_NE(source, 0u);
    HSTREAM tempo = BASS_FX_TempoCreate(source, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT | BASS_FX_FREESOURCE);
    ASSERT_NE(tempo, 0u) << BASS_ErrorGetCode();
    int ends = 0;
    ASSERT_NE(BASS_ChannelSetSync(
                  tempo, BASS_SYNC_END, 0, [](HSYNC, DWORD, DWORD, void* user) { ++*static_cast<int*>(user); }, &ends),
              0u);
    std::vector<float> played = PullAll(tempo);
    EXPECT_EQ(ends, 1);
    EXPECT_NEAR(played.size() / f.chans / 88200.0, f.seconds, 0.05);
    BASS_StreamFree(tempo);
}

INSTANTIATE_TEST_SUITE_P(Files, DsdDecode, ::testing::ValuesIn(kDsdFiles),
                         [](const ::testing::TestParamInfo<DsdFile>& info) {
                             std::wstring name = info.param.file;
                             std::string out;
                             for (wchar_t c : name) out += std::isalnum(c) ? static_cast<char>(c) : '_';
                             return out;
                         });

TEST(DsdDecode, TheConfiguredRateIsUsedAndOnlyTheThreeRatesAreTaken) {
    ASSERT_NE(LoadPluginForTest(L"bassdsd.dll"), 0u);
    struct Case {
        const wchar_t* file;
        DWORD wanted;
        DWORD freq;
    } cases[] = {
        {L"dsd128.dsf", 176400, 176400},
        {L"dsd256.dsf", 352800, 352800},
        {L"dsd64.dsf", 352800, 352800},  // DSD64 decodes to 352.8 kHz without a filter
        {L"dsd64.dsf", 176400, 176400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wanted);
        ASSERT_TRUE(BASS_SetConfig(BASS_CONFIG_DSD_FREQ, c.wanted));
        EXPECT_EQ(BASS_GetConfig(BASS_CONFIG_DSD_FREQ), c.wanted);
        HSTREAM s = BASS_StreamCreateFile(FALSE, CoreFixture(c.file).c_str(), 0, 0,
                                          BASS_UNICODE | BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
        ASSERT_NE(s, 0u) << BASS_ErrorGetCode();
        BASS_CHANNELINFO info;
        ASSERT_TRUE(BASS_ChannelGetInfo(s, &info));
        EXPECT_EQ(info.freq, c.freq);
        std::vector<float> pcm = PullAll(s);
        EXPECT_NEAR(Measure(pcm, info.chans, info.freq).toneHz, 1000.0, static_cast<double>(info.freq) / 8192);
        BASS_StreamFree(s);
    }
    for (DWORD bad : {DWORD(44100), DWORD(96000), DWORD(705600), DWORD(0)}) {
        EXPECT_FALSE(BASS_SetConfig(BASS_CONFIG_DSD_FREQ, bad));
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);
    }
    ASSERT_TRUE(BASS_SetConfig(BASS_CONFIG_DSD_FREQ, 88200));
}

// The decimator alone: a tone in the passband keeps its level, noise at the
// frequencies that would fold onto it is stopped, and the output frames
// line up with the input (no delay).
TEST(DsdDecimator, PassesTheBandStopsWhatWouldFoldAndKeepsTiming) {
    const double inRate = 352800.0;
    DsdDecimator d;
    d.Reset(1, 4);
    std::vector<float> in(352800), out;
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<float>(0.5 * std::sin(2 * kPi * 1000.0 * i / inRate) +
                                   0.5 * std::sin(2 * kPi * 80000.0 * i / inRate));  // would fold onto 8.2 kHz
    size_t made = d.Process(in.data(), in.size() / 2, out);
    made += d.Process(in.data() + in.size() / 2, in.size() - in.size() / 2, out);
    made += d.Flush(out);
    EXPECT_EQ(made, in.size() / 4);
    ASSERT_EQ(out.size(), made);
    for (size_t k = 1000; k < 1010; ++k) {
        double expected = 0.5 * std::sin(2 * kPi * 1000.0 * (4.0 * k) / inRate);
        EXPECT_NEAR(out[k], expected, 1e-3) << "frame " << k;
    }
    Spectrum s = Measure(out, 1, 88200.0);
    EXPECT_GE(s.bandBelowToneDb, 90.0);
    EXPECT_EQ(DsdOutputRate(1411200, 88200), 88200u);
    EXPECT_EQ(DsdOutputRate(384000, 88200), 96000u);  // a DSD rate of the 48 kHz family
}

TEST(WavPackLength, AFileWithoutItsSampleCountGetsItFromItsLastBlock) {
    ASSERT_NE(LoadPluginForTest(L"basswv.dll"), 0u);
    HSTREAM s =
        BASS_StreamCreateFile(FALSE, CoreFixture(L"nolength.wv").c_str(), 0, 0, BASS_UNICODE | BASS_STREAM_DECODE);
    ASSERT_NE(s, 0u) << BASS_ErrorGetCode();
    QWORD length = BASS_ChannelGetLength(s, BASS_POS_BYTE);
    ASSERT_NE(length, (QWORD)-1);
    EXPECT_EQ(length, QWORD(2.5 * 44100) * 4);
    // A seek near the end works with that length.
    ASSERT_TRUE(BASS_ChannelSetPosition(s, BASS_ChannelSeconds2Bytes(s, 2.0), BASS_POS_BYTE));
    BASS_StreamFree(s);

    // Blocks found from the end: the last whole one with samples counts, a
    // cut one or one without samples does not.
    auto block = [](uint32_t index, uint32_t samples, uint32_t bodyBytes) {
        std::vector<uint8_t> b(32 + bodyBytes, 0);
        std::memcpy(b.data(), "wvpk", 4);
        uint32_t size = 24 + bodyBytes;
        for (int i = 0; i < 4; ++i) {
            b[4 + i] = uint8_t(size >> (8 * i));
            b[12 + i] = 0xFF;
            b[16 + i] = uint8_t(index >> (8 * i));
            b[20 + i] = uint8_t(samples >> (8 * i));
        }
        b[8] = 0x10;
        b[9] = 0x04;
        return b;
    };
    std::vector<uint8_t> tail = block(1000, 500, 100);
    std::vector<uint8_t> last = block(1500, 700, 100);
    tail.insert(tail.end(), last.begin(), last.end());
    EXPECT_EQ(WavPackEndFromTail(tail.data(), tail.size()), 2200);
    std::vector<uint8_t> empty = block(2200, 0, 20);
    std::vector<uint8_t> withEmpty = tail;
    withEmpty.insert(withEmpty.end(), empty.begin(), empty.end());
    EXPECT_EQ(WavPackEndFromTail(withEmpty.data(), withEmpty.size()), 2200);
    EXPECT_EQ(WavPackEndFromTail(tail.data(), tail.size() - 10), 1500);  // the last block is cut
    const char ape[] = "APETAGEX and other trailing bytes";
    withEmpty.insert(withEmpty.end(), ape, ape + sizeof(ape));
    EXPECT_EQ(WavPackEndFromTail(withEmpty.data(), withEmpty.size()), 2200);
    EXPECT_EQ(WavPackEndFromTail(tail.data(), 20), -1);
}

}  // namespace
