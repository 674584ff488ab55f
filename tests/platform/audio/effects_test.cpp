// The library's own effects, measured: generated audio goes through a
// decoding stream whose chain runs inside BASS_ChannelGetData, and what
// comes out is compared with what each effect's parameters promise.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/audio/audio_library.h"
#include "tests/support/read_to_end.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// A decoding float stream playing a signal (interleaved frames) once.
struct Signal {
    std::vector<float> samples;
    size_t read = 0;
};

// Serves the next slice from signal.read: with 1000 floats left and a request of 4096 bytes (1024
// floats), it copies 1000, returns 4000 with BASS_STREAMPROC_END set, and the stream ends after
// the last sample.
DWORD CALLBACK PlaySignal(HSTREAM, void* buffer, DWORD length, void* user) {
    Signal& signal = *static_cast<Signal*>(user);
    const size_t wanted = length / sizeof(float);
    const size_t n = std::min(wanted, signal.samples.size() - signal.read);
    std::memcpy(buffer, signal.samples.data() + signal.read, n * sizeof(float));
    signal.read += n;
    return static_cast<DWORD>(n * sizeof(float)) | (signal.read == signal.samples.size() ? BASS_STREAMPROC_END : 0);
}

class EffectRun {
  public:
    // The stream keeps &signal_ as its user pointer, so the signal is read inside this object for
    // as long as the stream lives; the destructor frees stream_ before signal_ is destroyed.
    EffectRun(std::vector<float> samples, DWORD freq = 44100, DWORD chans = 2) : chans_(chans) {
        signal_.samples = std::move(samples);
        stream_ = BASS_StreamCreate(freq, chans, BASS_SAMPLE_FLOAT | BASS_STREAM_DECODE, PlaySignal, &signal_);
    }
    ~EffectRun() { BASS_StreamFree(stream_); }
    HSTREAM stream() const { return stream_; }

    template <class Record>
    HFX Attach(DWORD type, const Record& record, int priority = 0) {
        // Adds the effect and sets its record in one step; either failure becomes a test failure
        // carrying the library's error code, and the handle is returned either way.
        HFX fx = BASS_ChannelSetFX(stream_, type, priority);
        EXPECT_NE(fx, 0u) << "type " << type << " error " << BASS_ErrorGetCode();
        EXPECT_TRUE(BASS_FXSetParameters(fx, &record)) << "type " << type << " error " << BASS_ErrorGetCode();
        return fx;
    }
    // Everything the stream gives, through its chain.
    std::vector<float> Pull() { return E2eReadToEnd(stream_); }

  private:
    DWORD chans_;
    Signal signal_;
    HSTREAM stream_ = 0;
};

// Every channel gets the same sample, and the frame count truncates: 0.5 s at 22050 Hz gives 11025
// frames.
std::vector<float> Sine(double hz, double amplitude, double seconds, DWORD freq = 44100, DWORD chans = 2) {
    const size_t frames = static_cast<size_t>(seconds * freq);
    std::vector<float> out(frames * chans);
    for (size_t f = 0; f < frames; ++f)
        for (DWORD c = 0; c < chans; ++c)
            out[f * chans + c] = static_cast<float>(amplitude * std::sin(2 * kPi * hz * f / freq));
    return out;
}

// One frame of 1 on every channel (or only on one), then silence.
std::vector<float> Impulse(double seconds, DWORD freq = 44100, DWORD chans = 2, int only = -1) {
    // Only the first interleaved frame is set, since out[c] with c < chans lies in frame 0; with
    // only = 0 on stereo the left gets 1 and the right stays 0.
    std::vector<float> out(static_cast<size_t>(seconds * freq) * chans, 0.0f);
    for (DWORD c = 0; c < chans; ++c)
        if (only < 0 || static_cast<int>(c) == only) out[c] = 1.0f;
    return out;
}

// RMS of one channel over frames [from, to).
double Rms(const std::vector<float>& s, DWORD chans, DWORD channel, size_t from, size_t to) {
    // Needs from < to, since the sum is divided by the number of frames in the range.
    double sum = 0;
    for (size_t f = from; f < to; ++f) sum += double(s[f * chans + channel]) * s[f * chans + channel];
    return std::sqrt(sum / double(to - from));
}

// Amplitude ratio to decibels: 0.5 gives about -6.02 dB, 0.25 about -12.04 dB.
double Db(double ratio) { return 20 * std::log10(ratio); }

// The 60 dB decay time of an impulse response (one channel, from frame
// 1 on, so a unity dry impulse at 0 is left out): the backward-integrated
// energy's fall from -5 to -25 dB, times three.
double DecayTimeS(const std::vector<float>& s, DWORD chans, DWORD freq, DWORD channel = 0) {
    const size_t frames = s.size() / chans;
    std::vector<double> energy(frames + 1, 0.0);
    // Backward integration: energy[f] is the sum of squares from frame f to the end,
    // energy[frames] stays 0 as the end point, and index 0 is never filled, which leaves the dry
    // impulse out.
    for (size_t f = frames; f-- > 1;)
        energy[f] = energy[f + 1] + double(s[f * chans + channel]) * s[f * chans + channel];
    const double total = energy[1];
    if (total <= 0) return 0;
    size_t at5 = 0, at25 = 0;
    for (size_t f = 1; f < frames; ++f) {
        // The tiny term keeps log10 finite once the remaining energy reaches zero.
        const double db = 10 * std::log10(energy[f] / total + 1e-30);
        if (!at5 && db <= -5) at5 = f;
        if (!at25 && db <= -25) {
            at25 = f;
            break;
        }
    }
    if (!at5 || !at25) return 1e9;  // never decayed 25 dB in the signal
    // A 20 dB fall scaled up to 60 dB: -5 dB at frame 4410 and -25 dB at frame 17640 give 3 *
    // 13230 / 44100 = 0.9 s.
    return 3.0 * double(at25 - at5) / freq;
}

// The high part of a signal (first difference), where treble decay shows.
std::vector<float> Treble(const std::vector<float>& s, DWORD chans) {
    std::vector<float> out(s.size(), 0.0f);
    // Starting at index chans pairs each sample with the same channel one frame earlier; the first
    // frame stays 0.
    for (size_t i = chans; i < s.size(); ++i) out[i] = s[i] - s[i - chans];
    return out;
}

// Sets a record given by value (a temporary has no address to pass).
template <class Record>
BOOL SetRecord(HFX fx, const Record& record) {
    return BASS_FXSetParameters(fx, &record);
}

bool AllFinite(const std::vector<float>& s) {
    for (float v : s)
        if (!std::isfinite(v)) return false;
    return true;
}

// ---- Echo -------------------------------------------------------------------------

TEST(EffectsMeasured, EchoRepeatsAtItsDelayWithFallingLevels) {
    EffectRun run(Impulse(1.2));
    run.Attach(BASS_FX_BFX_ECHO4, BASS_BFX_ECHO4{0.7f, 0.3f, 0.4f, 0.3f, TRUE, BASS_BFX_CHANALL});
    std::vector<float> out = run.Pull();
    // The record's 0.3 s delay in frames at 44100 Hz.
    const size_t d = 13230;  // 0.3 s
    // The 1.2 s impulse gives 52920 frames, more than the 39691 that the third repeat needs.
    ASSERT_GE(out.size(), (3 * d + 1) * 2);
    const struct {
        size_t frame;
        float level;
    } expected[] = {{0, 0.7f}, {d, 0.3f}, {2 * d, 0.12f}, {3 * d, 0.048f}};
    double elsewhere = 0;
    // Only the left channel is scanned for stray output away from the four expected frames.
    for (size_t f = 0; f < out.size() / 2; ++f) {
        bool echo = false;
        for (const auto& e : expected) echo = echo || e.frame == f;
        if (!echo) elsewhere = std::max(elsewhere, double(std::fabs(out[f * 2])));
    }
    for (const auto& e : expected) {
        EXPECT_NEAR(out[e.frame * 2], e.level, 1e-5) << e.frame;
        EXPECT_NEAR(out[e.frame * 2 + 1], e.level, 1e-5) << e.frame;
    }
    EXPECT_LT(elsewhere, 1e-6);
}

TEST(EffectsMeasured, StereoEchoCrossesItsFeedback) {
    EffectRun run(Impulse(0.5, 44100, 2, 0));
    run.Attach(BASS_FX_BFX_ECHO4, BASS_BFX_ECHO4{1.0f, 0.5f, 0.5f, 0.1f, TRUE, BASS_BFX_CHANALL});
    std::vector<float> out = run.Pull();
    // The 0.1 s delay in frames.
    const size_t d = 4410;
    // The first echo on the left, its repeat on the right, then left again.
    EXPECT_NEAR(out[d * 2], 0.5f, 1e-6);
    EXPECT_NEAR(out[d * 2 + 1], 0.0f, 1e-6);
    EXPECT_NEAR(out[2 * d * 2], 0.0f, 1e-6);
    // Each crossing multiplies by the feedback 0.5 after the 0.5 wet level: 0.5, then 0.25, then
    // 0.125.
    EXPECT_NEAR(out[2 * d * 2 + 1], 0.25f, 1e-6);
    EXPECT_NEAR(out[3 * d * 2], 0.125f, 1e-6);
}

// ---- Reverbs ----------------------------------------------------------------------

TEST(EffectsMeasured, FreeverbDecayGrowsWithRoomAndFreezeHolds) {
    double decays[2];
    const float rooms[2] = {0.3f, 0.9f};
    for (int i = 0; i < 2; ++i) {
        EffectRun run(Impulse(6.0));
        // A dry level of 0 leaves only the tail, so DecayTimeS measures the reverb alone.
        run.Attach(BASS_FX_BFX_FREEVERB, BASS_BFX_FREEVERB{0.0f, 1.0f, rooms[i], 0.5f, 1.0f, 0, BASS_BFX_CHANALL});
        decays[i] = DecayTimeS(run.Pull(), 2, 44100);
    }
    // The small room must ring measurably before the ratio between the two rooms means anything.
    EXPECT_GT(decays[0], 0.1);
    EXPECT_GT(decays[1], 2.0 * decays[0]) << decays[0] << " " << decays[1];

    // Frozen, the tail neither takes input nor fades.
    EffectRun run(Impulse(3.0));
    HFX fx = run.Attach(BASS_FX_BFX_FREEVERB, BASS_BFX_FREEVERB{0.0f, 1.0f, 0.5f, 0.5f, 1.0f, 0, BASS_BFX_CHANALL});
    // 8820 frames (0.2 s) are pulled first, so the impulse is already in the tail when freeze mode
    // is switched on.
    std::vector<float> block(8820 * 2);
    // The length is in bytes (17640 floats times 4), and BASS_DATA_FLOAT asks for float samples.
    BASS_ChannelGetData(run.stream(), block.data(), DWORD(block.size() * 4) | BASS_DATA_FLOAT);
    BASS_BFX_FREEVERB frozen{0.0f, 1.0f, 0.5f, 0.5f, 1.0f, 1, BASS_BFX_CHANALL};
    ASSERT_TRUE(BASS_FXSetParameters(fx, &frozen));
    std::vector<float> rest = run.Pull();
    // Compares the first 0.5 s after freezing with the last 0.5 s; rest.size() / 2 is the frame
    // count of the stereo data.
    const double early = Rms(rest, 2, 0, 0, 22050), late = Rms(rest, 2, 0, rest.size() / 2 - 22050, rest.size() / 2);
    ASSERT_GT(early, 1e-5);
    EXPECT_NEAR(Db(late / early), 0.0, 1.0);
}

TEST(EffectsMeasured, Dx8ReverbDecaysInItsReverbTime) {
    // Each impulse lasts 2.5 times the reverb time (1000 ms gives 2.5 s), so the -25 dB point
    // falls inside the signal.
    for (float ms : {1000.0f, 2000.0f}) {
        EffectRun run(Impulse(ms / 1000 * 2.5));
        // A high-frequency ratio near 1 keeps the decay nearly the same across frequencies, so the
        // broadband time matches the reverb time.
        run.Attach(BASS_FX_DX8_REVERB, BASS_DX8_REVERB{0.0f, 0.0f, ms, 0.999f});
        const double t = DecayTimeS(run.Pull(), 2, 44100);
        EXPECT_NEAR(t, ms / 1000, 0.2 * ms / 1000) << ms;
    }
}

TEST(EffectsMeasured, Dx8HighFrequencyRatioShortensTheTrebleDecay) {
    double treble[2];
    const float ratios[2] = {0.999f, 0.2f};
    for (int i = 0; i < 2; ++i) {
        EffectRun run(Impulse(3.0));
        run.Attach(BASS_FX_DX8_REVERB, BASS_DX8_REVERB{0.0f, 0.0f, 1500.0f, ratios[i]});
        // The first difference weights high frequencies, so this decay time follows the treble of
        // the tail.
        treble[i] = DecayTimeS(Treble(run.Pull(), 2), 2, 44100);
    }
    EXPECT_LT(treble[1], 0.5 * treble[0]) << treble[0] << " " << treble[1];
}

// Only the room level, decay time and decay HF ratio vary between calls; all other I3DL2 fields
// stay fixed.
BASS_DX8_I3DL2REVERB I3dl2(int room, float decay, float hfRatio = 1.0f) {
    return BASS_DX8_I3DL2REVERB{room, 0, 0.0f, decay, hfRatio, -2602, 0.007f, 200, 0.011f, 100.0f, 100.0f, 5000.0f};
}

TEST(EffectsMeasured, I3dl2ReverbDecaysInItsDecayTime) {
    for (float seconds : {1.0f, 3.0f}) {
        EffectRun run(Impulse(seconds * 2.5));
        run.Attach(BASS_FX_DX8_I3DL2REVERB, I3dl2(-1000, seconds));
        const double t = DecayTimeS(run.Pull(), 2, 44100);
        EXPECT_NEAR(t, seconds, 0.2 * seconds) << seconds;
    }
    double treble[2];
    const float ratios[2] = {1.0f, 0.2f};
    for (int i = 0; i < 2; ++i) {
        EffectRun run(Impulse(4.0));
        run.Attach(BASS_FX_DX8_I3DL2REVERB, I3dl2(-1000, 1.5f, ratios[i]));
        treble[i] = DecayTimeS(Treble(run.Pull(), 2), 2, 44100);
    }
    EXPECT_LT(treble[1], 0.5 * treble[0]) << treble[0] << " " << treble[1];
}

TEST(EffectsMeasured, SilentReverbsLeaveTheDrySignal) {
    const std::vector<float> input = Sine(440, 0.5, 1.0);
    EffectRun freeverb(input), dx8(input), i3dl2(input);
    freeverb.Attach(BASS_FX_BFX_FREEVERB, BASS_BFX_FREEVERB{1.0f, 0.0f, 0.9f, 0.5f, 1.0f, 0, BASS_BFX_CHANALL});
    dx8.Attach(BASS_FX_DX8_REVERB, BASS_DX8_REVERB{0.0f, -96.0f, 3000.0f, 0.5f});
    i3dl2.Attach(BASS_FX_DX8_I3DL2REVERB, I3dl2(-10000, 5.0f));
    // Exact equality: a silent wet path must leave every sample bit for bit unchanged.
    EXPECT_EQ(freeverb.Pull(), input);
    EXPECT_EQ(dx8.Pull(), input);
    EXPECT_EQ(i3dl2.Pull(), input);
}

// ---- EQ, volume, compressor -------------------------------------------------------

BASS_BFX_PEAKEQ Band(float centre, float gain, int band = 0) {
    // A width of 2.5 octaves with Q 0, so the bandwidth sets the band's width; band 0 unless
    // another is given.
    return BASS_BFX_PEAKEQ{band, 2.5f, 0.0f, centre, gain, BASS_BFX_CHANALL};
}

// The gain in dB the chain gives a sine, measured after it settled.
double SineGainDb(DWORD freq, double hz, const std::vector<BASS_BFX_PEAKEQ>& bands) {
    // An amplitude of 0.1 keeps a +12 dB lift (about 0.4) well under full scale.
    const std::vector<float> input = Sine(hz, 0.1, 1.0, freq);
    EffectRun run(input, freq);
    // The effect is added without Attach so several records can be set on it, each naming its own
    // band.
    HFX fx = BASS_ChannelSetFX(run.stream(), BASS_FX_BFX_PEAKEQ, 0);
    for (const BASS_BFX_PEAKEQ& b : bands) EXPECT_TRUE(BASS_FXSetParameters(fx, &b));
    std::vector<float> out = run.Pull();
    const size_t frames = out.size() / 2;
    // Right channel, second half of the run, after the filter has settled; input and output are
    // compared over the same frames.
    return Db(Rms(out, 2, 1, frames / 2, frames) / Rms(input, 2, 1, frames / 2, frames));
}

TEST(EffectsMeasured, PeakingBandLiftsItsCentreAndLeavesFarFrequencies) {
    for (float centre : {125.0f, 1000.0f, 4000.0f}) {
        EXPECT_NEAR(SineGainDb(44100, centre, {Band(centre, 12)}), 12.0, 0.5) << centre;
        // Four octaves below the centre must change the level by less than 1 dB.
        EXPECT_LT(std::fabs(SineGainDb(44100, centre / 16, {Band(centre, 12)})), 1.0) << centre;
    }
    EXPECT_NEAR(SineGainDb(44100, 1000, {Band(1000, -12)}), -12.0, 0.5);
    // By Q instead of octaves: a narrow band leaves an octave away nearly alone.
    BASS_BFX_PEAKEQ narrow{0, 0.0f, 8.0f, 1000.0f, 12.0f, BASS_BFX_CHANALL};
    EXPECT_NEAR(SineGainDb(44100, 1000, {narrow}), 12.0, 0.5);
    // One octave up, Q 8 must lift by less than 1 dB.
    EXPECT_LT(SineGainDb(44100, 2000, {narrow}), 1.0);
}

TEST(EffectsMeasured, TrebleBandAboveNyquistStillActsOnTheTop) {
    // 12 kHz on a 22.05 kHz audiobook: the top is lifted, the voice is not.
    EXPECT_NEAR(SineGainDb(22050, 10000, {Band(12000, 12)}), 12.0, 1.0);
    EXPECT_LT(std::fabs(SineGainDb(22050, 1000, {Band(12000, 12)})), 1.0);

    // A short run used only to read the record back.
    EffectRun run(Sine(1000, 0.1, 0.1, 22050), 22050);
    HFX fx = run.Attach(BASS_FX_BFX_PEAKEQ, Band(12000, 12));
    BASS_BFX_PEAKEQ read{};
    ASSERT_TRUE(BASS_FXGetParameters(fx, &read));
    EXPECT_EQ(read.fCenter, 12000.0f);  // the centre as it was set
}

TEST(EffectsMeasured, BandsByNumberAndReadBackByTheBandNamed) {
    // Two bands of 6 dB on the same centre add up to 12 dB.
    EXPECT_NEAR(SineGainDb(44100, 1000, {Band(1000, 6, 0), Band(1000, 6, 1)}), 12.0, 0.5);

    EffectRun run(Sine(1000, 0.1, 0.1));
    HFX fx = run.Attach(BASS_FX_BFX_PEAKEQ, Band(100, 3, 0));
    ASSERT_TRUE(SetRecord(fx, Band(5000, -7, 2)));
    BASS_BFX_PEAKEQ read{};
    // lBand chooses which band the read fills.
    read.lBand = 2;
    ASSERT_TRUE(BASS_FXGetParameters(fx, &read));
    EXPECT_EQ(read.fCenter, 5000.0f);
    EXPECT_EQ(read.fGain, -7.0f);
    read = BASS_BFX_PEAKEQ{};
    // A zeroed record reads band 0.
    ASSERT_TRUE(BASS_FXGetParameters(fx, &read));
    EXPECT_EQ(read.fCenter, 100.0f);
    read.lBand = 1;  // never set
    EXPECT_FALSE(BASS_FXGetParameters(fx, &read));
}

TEST(EffectsMeasured, VolumeIsALinearGainOnItsChannels) {
    const std::vector<float> input = Sine(300, 0.5, 0.2);
    EffectRun all(input), left(input);
    all.Attach(BASS_FX_BFX_VOLUME, BASS_BFX_VOLUME{BASS_BFX_CHANALL, 0.5f});
    // Channel 1 is the left here: in the interleaved data, even indexes are scaled by 0.25 and odd
    // ones pass through unchanged.
    left.Attach(BASS_FX_BFX_VOLUME, BASS_BFX_VOLUME{1, 0.25f});
    std::vector<float> a = all.Pull(), l = left.Pull();
    ASSERT_EQ(a.size(), input.size());
    for (size_t i = 0; i < input.size(); ++i) {
        // ASSERT_FLOAT_EQ allows a few units of float rounding, not a gain error.
        ASSERT_FLOAT_EQ(a[i], input[i] * 0.5f) << i;
        ASSERT_FLOAT_EQ(l[i], i % 2 == 0 ? input[i] * 0.25f : input[i]) << i;
    }
}

TEST(EffectsMeasured, CompressorSteadyLevelFollowsThresholdRatioAndGain) {
    const struct {
        float threshold, ratio, gain;
    } cases[] = {{-20, 4, 0}, {-30, 2, 6}, {-12, 10, -3}, {0, 4, 0}, {-40, 20, 12}};
    const double inputDb = Db(0.5);  // the sine's peak, about -6 dBFS
    for (const auto& c : cases) {
        const std::vector<float> input = Sine(1000, 0.5, 2.0);
        EffectRun run(input);
        run.Attach(BASS_FX_BFX_COMPRESSOR2,
                   BASS_BFX_COMPRESSOR2{c.gain, c.threshold, c.ratio, 20.0f, 200.0f, BASS_BFX_CHANALL});
        std::vector<float> out = run.Pull();
        const size_t frames = out.size() / 2;
        const double over = inputDb - c.threshold;
        // Worked case: threshold -20 and ratio 4 give over = 13.98, so the level drops 13.98 *
        // 0.75 = 10.49 dB; with threshold 0 the sine stays below it and expects 0 dB.
        const double expected = (over > 0 ? -over * (1 - 1 / c.ratio) : 0.0) + c.gain;
        // The last 22050 frames (0.5 s), well past the 20 ms attack and 200 ms release, are
        // compared with the same input frames.
        const double measured = Db(Rms(out, 2, 0, frames - 22050, frames) / Rms(input, 2, 0, frames - 22050, frames));
        EXPECT_NEAR(measured, expected, 0.5) << c.threshold << " " << c.ratio << " " << c.gain;
    }
}

// ---- Records, channels, threads ---------------------------------------------------

TEST(EffectsRecords, BadFieldsAreRefusedAndTheEffectStaysAsItWas) {
    EffectRun run(Sine(440, 0.1, 0.1));
    const float nan = std::nanf("");
    const float inf = INFINITY;
    HFX echo = run.Attach(BASS_FX_BFX_ECHO4, BASS_BFX_ECHO4{0.7f, 0.3f, 0.4f, 0.3f, TRUE, BASS_BFX_CHANALL});
    // Each bad record changes one field of a valid one: a NaN dry mix, a 2.5 s delay, a feedback
    // of 1.5, channel -7.
    for (const BASS_BFX_ECHO4& bad :
         {BASS_BFX_ECHO4{nan, 0.3f, 0.4f, 0.3f, TRUE, -1}, BASS_BFX_ECHO4{0.7f, 0.3f, 0.4f, 2.5f, TRUE, -1},
          BASS_BFX_ECHO4{0.7f, 0.3f, 1.5f, 0.3f, TRUE, -1}, BASS_BFX_ECHO4{0.7f, 0.3f, 0.4f, 0.3f, TRUE, -7}}) {
        EXPECT_FALSE(BASS_FXSetParameters(echo, &bad));
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);
    }
    BASS_BFX_ECHO4 echoRead{};
    // The first record must survive every refused set.
    ASSERT_TRUE(BASS_FXGetParameters(echo, &echoRead));
    EXPECT_EQ(echoRead.fDelay, 0.3f);
    EXPECT_EQ(echoRead.fDryMix, 0.7f);

    HFX eq = run.Attach(BASS_FX_BFX_PEAKEQ, Band(1000, 3));
    // The zeroed record a failed read would leave: no width, no Q.
    BASS_BFX_PEAKEQ zero{};
    EXPECT_FALSE(BASS_FXSetParameters(eq, &zero));
    // One bad field each: infinite gain, centre -5 Hz, band 99, Q of -1.
    for (const BASS_BFX_PEAKEQ& bad :
         {BASS_BFX_PEAKEQ{0, 2.5f, 0, 1000, inf, -1}, BASS_BFX_PEAKEQ{0, 2.5f, 0, -5, 3, -1},
          BASS_BFX_PEAKEQ{99, 2.5f, 0, 1000, 3, -1}, BASS_BFX_PEAKEQ{0, 2.5f, -1, 1000, 3, -1}})
        EXPECT_FALSE(BASS_FXSetParameters(eq, &bad));
    BASS_BFX_PEAKEQ eqRead{};
    ASSERT_TRUE(BASS_FXGetParameters(eq, &eqRead));
    EXPECT_EQ(eqRead.fGain, 3.0f);

    HFX comp = run.Attach(BASS_FX_BFX_COMPRESSOR2, BASS_BFX_COMPRESSOR2{0, -20, 4, 20, 200, -1});
    // A ratio below 1, then a threshold above 0 dB.
    EXPECT_FALSE(SetRecord(comp, BASS_BFX_COMPRESSOR2{0, -20, 0.5f, 20, 200, -1}));
    EXPECT_FALSE(SetRecord(comp, BASS_BFX_COMPRESSOR2{0, 5, 4, 20, 200, -1}));
    HFX dx8 = run.Attach(BASS_FX_DX8_REVERB, BASS_DX8_REVERB{0, -10, 1000, 0.5f});
    // A high-frequency ratio of 1.5, then a NaN reverb time.
    EXPECT_FALSE(SetRecord(dx8, BASS_DX8_REVERB{0, -10, 1000, 1.5f}));
    EXPECT_FALSE(SetRecord(dx8, BASS_DX8_REVERB{0, -10, nan, 0.5f}));
    HFX i3dl2 = run.Attach(BASS_FX_DX8_I3DL2REVERB, I3dl2(-1000, 1.49f));
    // A room level of -12000, then a 25 s decay.
    EXPECT_FALSE(SetRecord(i3dl2, I3dl2(-12000, 1.49f)));
    EXPECT_FALSE(SetRecord(i3dl2, I3dl2(-1000, 25.0f)));
    HFX free = run.Attach(BASS_FX_BFX_FREEVERB, BASS_BFX_FREEVERB{0.7f, 0.9f, 0.5f, 0.5f, 1, 0, -1});
    // A room size of 1.5, then mode 2.
    EXPECT_FALSE(SetRecord(free, BASS_BFX_FREEVERB{0.7f, 0.9f, 1.5f, 0.5f, 1, 0, -1}));
    EXPECT_FALSE(SetRecord(free, BASS_BFX_FREEVERB{0.7f, 0.9f, 0.5f, 0.5f, 1, 2, -1}));
    BASS_BFX_FREEVERB freeRead{};
    ASSERT_TRUE(BASS_FXGetParameters(free, &freeRead));
    EXPECT_EQ(freeRead.fRoomSize, 0.5f);
    EXPECT_EQ(freeRead.lMode, 0u);

    // An unknown effect type number.
    EXPECT_EQ(BASS_ChannelSetFX(run.stream(), 0x12345, 0), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLTYPE);
}

TEST(EffectsRecords, EveryTypeWorksFromMonoToSixChannels) {
    for (DWORD chans : {1u, 2u, 6u}) {
        for (DWORD freq : {8000u, 22050u, 48000u}) {
            EffectRun run(Sine(440, 0.3, 0.5, freq, chans), freq, chans);
            // Channel -1 here is BASS_BFX_CHANALL, so every channel is processed.
            run.Attach(BASS_FX_BFX_FREEVERB, BASS_BFX_FREEVERB{0.7f, 0.9f, 0.5f, 0.5f, 1, 0, -1});
            run.Attach(BASS_FX_DX8_REVERB, BASS_DX8_REVERB{0, -10, 1000, 0.5f});
            run.Attach(BASS_FX_DX8_I3DL2REVERB, I3dl2(-1000, 1.49f, 0.83f));
            run.Attach(BASS_FX_BFX_ECHO4, BASS_BFX_ECHO4{0.7f, 0.3f, 0.4f, 0.3f, TRUE, -1});
            run.Attach(BASS_FX_BFX_VOLUME, BASS_BFX_VOLUME{-1, 0.8f});
            run.Attach(BASS_FX_BFX_PEAKEQ, Band(12000, 6));
            run.Attach(BASS_FX_BFX_COMPRESSOR2, BASS_BFX_COMPRESSOR2{0, -20, 4, 20, 200, -1});
            std::vector<float> out = run.Pull();
            // 0.5 s at each rate is freq / 2 frames per channel (4000 at 8000 Hz); the chain must
            // neither add frames nor drop any.
            EXPECT_EQ(out.size(), size_t(freq / 2) * chans) << chans << " " << freq;
            EXPECT_TRUE(AllFinite(out)) << chans << " " << freq;
            // Every channel carries sound.
            for (DWORD c = 0; c < chans; ++c)
                EXPECT_GT(Rms(out, chans, c, 0, out.size() / chans), 0.01) << chans << " " << c;
        }
    }
}

TEST(EffectsRecords, SettingWhileAnotherThreadPullsIsSafeAndTheLastRecordWins) {
    EffectRun run(Sine(440, 0.5, 20.0));
    HFX eq = run.Attach(BASS_FX_BFX_PEAKEQ, Band(1000, 0));
    HFX echo = run.Attach(BASS_FX_BFX_ECHO4, BASS_BFX_ECHO4{0.7f, 0.3f, 0.4f, 0.3f, TRUE, -1});
    HFX reverb = run.Attach(BASS_FX_DX8_I3DL2REVERB, I3dl2(-1000, 1.49f));
    std::atomic<bool> done{false};
    std::thread setter([&] {
        // Cycles the centre from 200 to 5100 Hz, the gain from -12 to 12 dB, the echo delay from
        // 0.01 to 1.891 s, and the reverb room, decay and density, for as long as the pull runs.
        for (int i = 0; !done; ++i) {
            SetRecord(eq, Band(200.0f + (i % 50) * 100.0f, float(i % 25 - 12)));
            BASS_BFX_ECHO4 e{0.7f, 0.3f, 0.4f, 0.01f + (i % 100) * 0.019f, TRUE, -1};
            BASS_FXSetParameters(echo, &e);
            BASS_DX8_I3DL2REVERB r = I3dl2(-(i % 100) * 100, 0.1f + (i % 20));
            r.flDensity = float(i % 101);
            BASS_FXSetParameters(reverb, &r);
        }
        // Written after the loop ends, so it is the last set and must be what the final read
        // returns.
        SetRecord(eq, Band(2500.0f, 7.0f));
    });
    // Pulls all 20 s on this thread while the setter keeps changing records.
    std::vector<float> out = run.Pull();
    // Set only after the pull has finished, so the setter changes records during the whole pull.
    done = true;
    setter.join();
    // 20 s of stereo at 44100 Hz: no frame may be lost or added while records change.
    EXPECT_EQ(out.size(), size_t(20 * 44100 * 2));
    EXPECT_TRUE(AllFinite(out));
    BASS_BFX_PEAKEQ last{};
    ASSERT_TRUE(BASS_FXGetParameters(eq, &last));
    EXPECT_EQ(last.fCenter, 2500.0f);
    EXPECT_EQ(last.fGain, 7.0f);
}

}  // namespace
