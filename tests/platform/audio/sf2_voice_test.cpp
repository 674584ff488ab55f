// The synthesizer's voice over small fonts written here, each feature
// measured: modulator curves and the rules that combine a font's
// modulators with the defaults, the filter in the spectrum, the
// modulation envelope's pitch sweep, the LFOs' rate and depth, exclusive
// classes, sample modes, reverb and chorus, the controllers and resets,
// the output gain and the sinc's anti-aliasing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/audio/midi/midi_sequencer.h"
#include "platform/audio/midi/sf2_modulator.h"
#include "platform/audio/midi/sf2_synth.h"
#include "tests/platform/audio/general_midi_font.h"
#include "tests/support/midi_bytes.h"

namespace {

constexpr uint32_t kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

std::shared_ptr<const SoundFont> FontOf(const TestSoundFont& f) {
    std::string bytes = TestSoundFontBytes(f);
    return SoundFont::Read(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// The sine font with these records in its one instrument zone.
std::shared_ptr<const SoundFont> SineWith(const std::string& gens, const std::string& mods = std::string()) {
    TestSoundFont f;
    f.instrumentZones = {{gens, mods}};
    return FontOf(f);
}

std::vector<float> Render(Sf2Synth& synth, double seconds) {
    std::vector<float> out(size_t(seconds * kRate) * 2);
    synth.Render(out.data(), uint32_t(out.size() / 2));
    return out;
}

// Plays key at velocity on a fresh synthesizer after the messages before.
std::vector<float> PlayNote(std::shared_ptr<const SoundFont> font, double seconds, int key = 69, int velocity = 127,
                            const std::vector<std::vector<uint8_t>>& before = {}, bool sinc = false) {
    Sf2Synth synth(kRate, 64, sinc);
    synth.SetFonts({font});
    for (const auto& m : before) synth.Event(m[0], m[1], m[2]);
    synth.Event(0x90, uint8_t(key), uint8_t(velocity));
    return Render(synth, seconds);
}

double Rms(const std::vector<float>& stereo, int channel, double from = 0, double to = 1e9) {
    size_t a = size_t(from * kRate), b = std::min(stereo.size() / 2, size_t(to * kRate));
    double sum = 0;
    for (size_t i = a; i < b; ++i) sum += double(stereo[2 * i + channel]) * stereo[2 * i + channel];
    return b > a ? std::sqrt(sum / double(b - a)) : 0;
}

double Db(double ratio) { return 20 * std::log10(ratio); }

// Amplitude of frequency hz in channel 0 over [from, to) s, Hann-windowed.
double AmplitudeAt(const std::vector<float>& stereo, double hz, double from = 0.1, double to = 0.6) {
    size_t a = size_t(from * kRate), b = std::min(stereo.size() / 2, size_t(to * kRate));
    double re = 0, im = 0, weight = 0;
    for (size_t i = a; i < b; ++i) {
        double w = 0.5 - 0.5 * std::cos(2 * kPi * double(i - a) / double(b - a));
        double phase = 2 * kPi * hz * double(i) / kRate;
        re += w * stereo[2 * i] * std::cos(phase);
        im += w * stereo[2 * i] * std::sin(phase);
        weight += w;
    }
    return 2 * std::sqrt(re * re + im * im) / weight;
}

// The frequency of each cycle of channel 0 (between interpolated upward
// zero crossings), with the time it ends at.
struct Cycle {
    double seconds, hz;
};
std::vector<Cycle> Cycles(const std::vector<float>& stereo) {
    std::vector<Cycle> cycles;
    double last = -1;
    for (size_t i = 1; i < stereo.size() / 2; ++i) {
        float a = stereo[2 * (i - 1)], b = stereo[2 * i];
        if (a < 0 && b >= 0) {
            double t = (double(i - 1) + a / (a - b)) / kRate;
            if (last >= 0) cycles.push_back({t, 1.0 / (t - last)});
            last = t;
        }
    }
    return cycles;
}
// The mean frequency of the cycles ending within [from, to).
double HzBetween(const std::vector<Cycle>& cycles, double from, double to) {
    double sum = 0;
    int n = 0;
    for (const Cycle& c : cycles)
        if (c.seconds >= from && c.seconds < to) sum += c.hz, ++n;
    return n ? sum / n : 0;
}
double Cents(double hz, double reference) { return 1200 * std::log2(hz / reference); }

// One period of a sample of `period` frames: a sine, or a band-limited
// saw of harmonics below the sample's Nyquist.
std::string PeriodicSamples(int period, bool saw, uint32_t frames = kSineFontFrames) {
    std::string out;
    for (uint32_t i = 0; i < frames; ++i) {
        double x = 2 * kPi * double(i % uint32_t(period)) / period, v = 0;
        if (!saw) {
            v = std::sin(x);
        } else {
            for (int h = 1; h < period / 2; ++h) v += std::sin(h * x) / h * (h % 2 ? 1 : -1);
            v *= 0.5;
        }
        E2eAppendLe16(out, uint16_t(int16_t(std::lround(16000.0 * v))));
    }
    out.append(46 * 2, '\0');
    return out;
}

TEST(Sf2Modulators, SourceCurvesMapTheControllerAsTheirTypeSays) {
    uint8_t cc[128] = {};
    ModulatorInputs in;
    in.controllers = cc;
    struct Case {
        const char* name;
        uint16_t source;
        int value;  // of CC1
        double expected;
    };
    const Case cases[] = {
        {"linear", 0x0081, 64, 0.5},
        {"linear, falling", 0x0181, 0, 1.0},
        {"concave: the level of a squared amplitude", 0x0481, 64, -(40.0 / 96) * std::log10(0.5)},
        {"convex mirrors concave", 0x0881, 64, 1 + (40.0 / 96) * std::log10(0.5)},
        {"concave near its top", 0x0481, 127, -(40.0 / 96) * std::log10(1.0 / 128)},
        {"switch below half", 0x0C81, 63, 0.0},
        {"switch from half", 0x0C81, 64, 1.0},
        {"bipolar linear at the bottom", 0x0281, 0, -1.0},
        {"bipolar linear at the centre", 0x0281, 64, 0.0},
        {"bipolar concave, lower half negative", 0x0681, 32, -(-(40.0 / 96) * std::log10(0.5))},
        {"bipolar switch", 0x0E81, 10, -1.0},
        {"no controller counts as full", 0x0000, 0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cc[1] = uint8_t(c.value);
        EXPECT_NEAR(ModulatorSourceValue(c.source, in), c.expected, 1e-9);
    }
    in.velocity = 32;
    in.pitchWheel = 0;
    EXPECT_NEAR(ModulatorSourceValue(0x0002, in), 0.25, 1e-9);   // velocity
    EXPECT_NEAR(ModulatorSourceValue(0x020E, in), -1.0, 1e-9);   // pitch wheel, bipolar
}

SoundFontModulator Mod(uint16_t source, uint16_t destination, int16_t amount, uint16_t amountSource = 0,
                       uint16_t transform = 0) {
    SoundFontModulator m;
    m.source = source;
    m.destination = destination;
    m.amount = amount;
    m.amountSource = amountSource;
    m.transform = transform;
    return m;
}

TEST(Sf2Modulators, LinksFeedTheirTargetAndCirclesGiveNothingNorHang) {
    uint8_t cc[128] = {};
    cc[1] = 127;
    ModulatorInputs in;
    in.controllers = cc;
    double out[kGenCount] = {};
    // CC1 (full, 127/128) feeds modulator 1 through a link of 16384; it
    // turns that half-scale input into 480 cB of attenuation.
    std::vector<SoundFontModulator> linked =
        ZoneModulators({Mod(0x0081, 0x8001, 16384), Mod(0x007F, kGenInitialAttenuation, 960)});
    ASSERT_EQ(linked.size(), 2u);
    ApplyModulators(linked, in, out);
    EXPECT_NEAR(out[kGenInitialAttenuation], 960 * 127.0 / 128 * 0.5, 0.01);

    // Two modulators feeding each other, one feeding itself, and one
    // naming a modulator that is not there: all give nothing.
    std::fill(out, out + kGenCount, 0.0);
    std::vector<SoundFontModulator> circle =
        ZoneModulators({Mod(0x007F, 0x8001, 1000), Mod(0x007F, 0x8000, 1000), Mod(0x007F, 0x8002, 1000),
                        Mod(0x0081, 0x8009, 1000), Mod(0x0081, kGenPan, 100)});
    ApplyModulators(circle, in, out);
    EXPECT_NEAR(out[kGenPan], 100 * 127.0 / 128, 1e-6);
    for (int g = 0; g < kGenCount; ++g) {
        if (g != kGenPan) EXPECT_EQ(out[g], 0.0) << g;
    }

    // A font whose zone holds such a circle still plays.
    auto font = SineWith(std::string(), SoundFontMod(0x007F, 0x8001, 1000) + SoundFontMod(0x007F, 0x8000, 1000) +
                                            SoundFontMod(0x007F, 0x8002, 30000));
    ASSERT_TRUE(font);
    std::vector<float> sound = PlayNote(font, 0.3);
    EXPECT_GT(Rms(sound, 0, 0.1), 0.1);
}

TEST(Sf2Modulators, TheFontsModulatorsOverrideOrAddToTheDefaults) {
    // Velocity 64 against 127 through the default velocity curve: -12 dB.
    const double quiet = Db(Rms(PlayNote(SineWith(""), 0.5, 69, 64), 0, 0.2) /
                            Rms(PlayNote(SineWith(""), 0.5, 69, 127), 0, 0.2));
    EXPECT_NEAR(quiet, 40 * std::log10(64.0 / 127), 0.3);

    const std::string velocityOff = SoundFontMod(0x0502, kGenInitialAttenuation, 0);
    const std::string wheel100 = SoundFontMod(0x0081, kGenInitialAttenuation, 100);
    const std::string wheel400 = SoundFontMod(0x0081, kGenInitialAttenuation, 400);
    struct Case {
        const char* name;
        TestSoundFont font;
        int velocity, wheel;
        double db;  // against the plain font at velocity 127 and wheel 0
    };
    auto font = [](std::string instMods, std::string instGlobalMods, std::string presetMods,
                   std::string presetGlobalMods = std::string()) {
        TestSoundFont f;
        f.instrumentZones = {{std::string(), instMods}};
        f.instrumentGlobal.mods = instGlobalMods;
        f.preset.mods = presetMods;
        f.presetGlobal.mods = presetGlobalMods;
        return f;
    };
    const double wheelDb = -100 * 127.0 / 128 / 10;  // 100 cB at 127/128 of full
    const Case cases[] = {
        {"an instrument modulator replaces the identical default", font(velocityOff, "", ""), 64, 0, 0.0},
        {"a preset modulator adds to it instead", font("", "", velocityOff), 64, 0, quiet},
        {"a new instrument modulator joins the defaults", font(wheel100, "", ""), 64, 127, quiet + wheelDb},
        {"the preset's identical one adds its amount", font(wheel100, "", wheel100), 127, 127, 2 * wheelDb},
        {"a local zone's replaces its global zone's", font(wheel100, wheel400, ""), 127, 127, wheelDb},
        {"the global zone's acts where the local has none", font("", wheel400, ""), 127, 127, 4 * wheelDb},
        {"a local preset zone's replaces the global preset zone's", font("", "", wheel100, wheel400), 127, 127, wheelDb},
    };
    const double reference = Rms(PlayNote(SineWith(""), 0.5, 69, 127), 0, 0.2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto f = FontOf(c.font);
        ASSERT_TRUE(f);
        std::vector<float> out = PlayNote(f, 0.5, 69, c.velocity, {{0xB0, 1, uint8_t(c.wheel)}});
        EXPECT_NEAR(Db(Rms(out, 0, 0.2) / reference), c.db, 0.3);
    }
}

TEST(Sf2Voice, TheFilterCutsAboveItsCutoffAndResonatesAtIt) {
    // A saw of 100-frame periods: harmonics of 440 Hz up to 21.5 kHz.
    auto font = [](int cutoffCents, int q) {
        TestSoundFont f;
        f.sampleData = PeriodicSamples(100, true);
        f.instrumentZones = {{SoundFontGen(kGenInitialFilterFc, int16_t(cutoffCents)) +
                                  SoundFontGen(kGenInitialFilterQ, int16_t(q)),
                              SoundFontMod(0x0102, kGenInitialFilterFc, 0)}};  // the velocity's darkening off
        return FontOf(f);
    };
    std::vector<float> open = PlayNote(font(13500, 0), 0.7);
    // 1 kHz: 8.176 Hz * 2^(8321/1200).
    std::vector<float> low = PlayNote(font(8321, 0), 0.7);
    // Without resonance the response is the flat two-pole one: -3 dB at the
    // cutoff, 12 dB an octave above it (a little more near Nyquist).
    struct Harmonic {
        double hz, tolerance;
    };
    for (Harmonic h : {Harmonic{440, 0.5}, Harmonic{880, 0.5}, Harmonic{4400, 2.0}, Harmonic{8800, 3.0}}) {
        SCOPED_TRACE(h.hz);
        double butterworth = -10 * std::log10(1 + std::pow(h.hz / 1000, 4));
        EXPECT_NEAR(Db(AmplitudeAt(low, h.hz) / AmplitudeAt(open, h.hz)), butterworth, h.tolerance);
    }
    // At 2640 Hz with 12 dB of resonance, the sixth harmonic stands out by
    // that less the 3 dB the flat response loses at its cutoff.
    const int cents2640 = int(std::lround(1200 * std::log2(2640 / 8.176)));
    std::vector<float> peak = PlayNote(font(cents2640, 120), 0.7);
    EXPECT_NEAR(Db(AmplitudeAt(peak, 2640) / AmplitudeAt(open, 2640)), 12.0 - 3.0, 1.0);
    EXPECT_LT(Db(AmplitudeAt(peak, 8800) / AmplitudeAt(open, 8800)), -15.0);
}

TEST(Sf2Voice, TheModulationEnvelopeSweepsPitchAndCutoffScaledByKey) {
    // An octave up at the start, falling linearly to the note over a
    // second's decay (sustain 0), twice as fast an octave higher.
    const std::string sweep = SoundFontGen(kGenModEnvToPitch, 1200) + SoundFontGen(kGenDecayModEnv, 0) +
                              SoundFontGen(kGenSustainModEnv, 1000) + SoundFontGen(kGenKeyToModEnvDecay, 100);
    auto font = SineWith(sweep);
    struct Case {
        int key;
        double at, cents;
    };
    for (const Case& c : {Case{60, 0.05, 1140}, Case{60, 0.5, 600}, Case{60, 1.2, 0}, Case{72, 0.25, 600},
                          Case{72, 0.6, 0}}) {
        SCOPED_TRACE(::testing::Message() << "key " << c.key << " at " << c.at);
        std::vector<Cycle> cycles = Cycles(PlayNote(font, 1.3, c.key));
        double keyHz = 440 * std::pow(2.0, (c.key - 69) / 12.0);
        EXPECT_NEAR(Cents(HzBetween(cycles, c.at - 0.01, c.at + 0.01), keyHz), c.cents, 25);
    }
    // A second's attack rises on the convex curve: most of the way early.
    std::vector<Cycle> rising =
        Cycles(PlayNote(SineWith(SoundFontGen(kGenModEnvToPitch, 1200) + SoundFontGen(kGenAttackModEnv, 0)), 1.2));
    for (double at : {0.1, 0.5, 1.1}) {
        SCOPED_TRACE(at);
        double convex = std::min(1.0, 1 + (40.0 / 96) * std::log10(at));
        EXPECT_NEAR(Cents(HzBetween(rising, at - 0.01, at + 0.01), 440), 1200 * convex, 25);
    }
    // The envelope to the filter: a sine of 4400 Hz passes at the attack's
    // peak (an open cutoff) and is cut once the envelope has fallen.
    TestSoundFont f;
    f.sampleData = PeriodicSamples(10, false);
    f.instrumentZones = {{SoundFontGen(kGenInitialFilterFc, 7000) + SoundFontGen(kGenModEnvToFilterFc, 6500) +
                              SoundFontGen(kGenHoldModEnv, -1200) + SoundFontGen(kGenDecayModEnv, -2400) +
                              SoundFontGen(kGenSustainModEnv, 1000),
                          std::string()}};
    std::vector<float> out = PlayNote(FontOf(f), 1.0);
    EXPECT_GT(Db(AmplitudeAt(out, 4400, 0.1, 0.4) / AmplitudeAt(out, 4400, 0.8, 1.0)), 30.0);
}

// Depth (cents, half the swing) and rate (Hz) of the pitch's wobble over [from, to).
struct Wobble {
    double depthCents, hz;
};
Wobble Vibrato(const std::vector<float>& out, double reference, double from, double to) {
    std::vector<Cycle> cycles = Cycles(out);
    double lo = 1e9, hi = -1e9;
    int ups = 0;
    double previous = 0;
    for (const Cycle& c : cycles) {
        if (c.seconds < from || c.seconds >= to) continue;
        double cents = Cents(c.hz, reference);
        lo = std::min(lo, cents), hi = std::max(hi, cents);
        if (previous < 0 && cents >= 0) ++ups;
        previous = cents;
    }
    return {(hi - lo) / 2, ups / (to - from)};
}

TEST(Sf2Voice, TheLfosWobblePitchAndLevelAtTheirRateAndDepth) {
    struct Case {
        const char* name;
        std::string gens;
        std::vector<std::vector<uint8_t>> before;
        double depth, hz;
    };
    const Case cases[] = {
        // 5 Hz: 8.176 Hz * 2^(-851/1200).
        {"vibrato LFO, 5 Hz, 100 cents", SoundFontGen(kGenVibLfoToPitch, 100) + SoundFontGen(kGenFreqVibLfo, -851),
         {}, 100, 5},
        {"modulation LFO to pitch, 3 Hz", SoundFontGen(kGenModLfoToPitch, 50) + SoundFontGen(kGenFreqModLfo, -1735),
         {}, 50, 3},
        {"the modulation wheel adds 50 cents of the default 8.2 Hz vibrato", "", {{0xB0, 1, 127}}, 50 * 127.0 / 128,
         8.176},
        {"so does channel pressure", "", {{0xD0, 127, 0}}, 50 * 127.0 / 128, 8.176},
        {"nothing without them", "", {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> out = PlayNote(SineWith(c.gens), 2.2, 69, 127, c.before);
        Wobble w = Vibrato(out, 440.0, 0.2, 2.2);
        EXPECT_NEAR(w.depthCents, c.depth, 4.0);
        if (c.hz > 0) {
            EXPECT_NEAR(w.hz, c.hz, 0.6);
        }
    }
    // The LFO's delay: no wobble during its first half second.
    std::vector<float> delayed = PlayNote(
        SineWith(SoundFontGen(kGenVibLfoToPitch, 100) + SoundFontGen(kGenDelayVibLfo, -1200)), 1.5);
    EXPECT_LT(Vibrato(delayed, 440.0, 0.05, 0.45).depthCents, 2.0);
    EXPECT_GT(Vibrato(delayed, 440.0, 0.6, 1.5).depthCents, 90.0);
    // Tremolo: 60 cB each way moves the level 6 dB up and down.
    std::vector<float> tremolo =
        PlayNote(SineWith(SoundFontGen(kGenModLfoToVolume, 60) + SoundFontGen(kGenFreqModLfo, -1735)), 1.5);
    double lo = 1e9, hi = 0;
    for (double t = 0.2; t < 1.4; t += 0.01) {
        double level = Rms(tremolo, 0, t, t + 0.01);
        lo = std::min(lo, level), hi = std::max(hi, level);
    }
    EXPECT_NEAR(Db(hi / lo), 12.0, 1.0);
}

// A font of one sine zone per key range, each zone's records given.
std::shared_ptr<const SoundFont> ZonesFont(const std::vector<std::string>& zoneGens) {
    TestSoundFont f;
    f.instrumentZones.clear();
    for (const std::string& g : zoneGens) f.instrumentZones.push_back({g, std::string()});
    return FontOf(f);
}
std::string KeyRange(int lo, int hi) {
    std::string out;
    E2eAppendLe16(out, kGenKeyRange);
    out += char(lo);
    out += char(hi);
    return out;
}

TEST(Sf2Voice, AnExclusiveClassCutsItsPartnerOnTheSameChannelOnly) {
    // Keys 42 and 46 (closed and open hi-hat) share class 1; key 50 has class 2.
    auto font = ZonesFont({KeyRange(42, 42) + SoundFontGen(kGenExclusiveClass, 1),
                           KeyRange(46, 46) + SoundFontGen(kGenExclusiveClass, 1),
                           KeyRange(50, 50) + SoundFontGen(kGenExclusiveClass, 2)});
    ASSERT_TRUE(font);
    struct Case {
        const char* name;
        std::vector<std::vector<uint8_t>> notes;
        int voicesAfter;
    };
    const Case cases[] = {
        {"closed after open", {{0x90, 46, 100}, {0x90, 42, 100}}, 1},
        {"another class stays", {{0x90, 46, 100}, {0x90, 50, 100}}, 2},
        {"another channel stays", {{0x90, 46, 100}, {0x91, 42, 100}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sf2Synth synth(kRate, 16, false);
        synth.SetFonts({font});
        for (const auto& n : c.notes) {
            synth.Event(n[0], n[1], n[2]);
            Render(synth, 0.05);
        }
        Render(synth, 0.05);
        EXPECT_EQ(synth.ActiveVoices(), c.voicesAfter);
    }
}

TEST(Sf2Voice, SampleModesLoopHoldOrPlayTheRestOnRelease) {
    // A 4400-frame sine looped over [400, 2000), a second's release.
    auto font = [](int mode) {
        TestSoundFont f;
        f.loopEnd = 2000;
        f.instrumentZones = {{SoundFontGen(kGenSampleModes, int16_t(mode)) + SoundFontGen(kGenReleaseVolEnv, 0),
                              std::string()}};
        return FontOf(f);
    };
    struct Case {
        int mode;
        bool soundingAtHalfASecond, soundingAfterRelease;
    };
    for (const Case& c : {Case{0, false, false}, Case{1, true, true}, Case{3, true, false}}) {
        SCOPED_TRACE(c.mode);
        Sf2Synth synth(kRate, 16, false);
        synth.SetFonts({font(c.mode)});
        synth.Event(0x90, 69, 127);
        std::vector<float> held = Render(synth, 0.5);
        EXPECT_EQ(Rms(held, 0, 0.4, 0.5) > 0.05, c.soundingAtHalfASecond);
        synth.Event(0x80, 69, 0);
        // The rest after the loop is at most 4000 frames: mode 3 ends within 91 ms.
        Render(synth, 0.15);
        EXPECT_EQ(synth.ActiveVoices() == 1, c.soundingAfterRelease);
    }
    // The sample's own pitch correction tunes it.
    TestSoundFont corrected;
    std::string bytes = TestSoundFontBytes(corrected);
    size_t shdr = bytes.find("shdr");
    bytes[shdr + 8 + 41] = char(50);  // chPitchCorrection of the first sample
    auto tuned = SoundFont::Read(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ASSERT_TRUE(tuned);
    EXPECT_NEAR(HzBetween(Cycles(PlayNote(tuned, 0.5)), 0.1, 0.5), 440 * std::pow(2.0, 50 / 1200.0), 0.3);
}

namespace {

// A note held half a second on a channel of the given volume and sends,
// then the second after its release.
struct NoteAndTail {
    std::vector<float> note, after;
};
NoteAndTail PlayWithSends(int volume, int reverb, int chorus) {
    Sf2Synth synth(kRate, 16, false);
    synth.SetFonts({SineWith("")});
    synth.Event(0xB0, 7, uint8_t(volume));
    synth.Event(0xB0, 91, uint8_t(reverb));
    synth.Event(0xB0, 93, uint8_t(chorus));
    synth.Event(0x90, 69, 127);
    NoteAndTail heard;
    heard.note = Render(synth, 0.5);
    synth.Event(0x80, 69, 0);
    heard.after = Render(synth, 1.0);
    return heard;
}

}  // namespace

TEST(Sf2Synth, ReverbAndChorusSoundOnlyWithTheirSends) {
    struct Case {
        const char* name;
        int reverb, chorus;
        bool tail, wide;
    };
    for (const Case& c : {Case{"dry", 0, 0, false, false}, Case{"reverb", 127, 0, true, false},
                          Case{"chorus", 0, 127, false, true}}) {
        SCOPED_TRACE(c.name);
        // 100 is every channel's volume after a reset.
        const NoteAndTail heard = PlayWithSends(100, c.reverb, c.chorus);
        const std::vector<float>& note = heard.note;
        const std::vector<float>& after = heard.after;
        // The release is a millisecond: what remains after 0.1 s is reverb.
        double tail = Rms(after, 0, 0.1, 0.6) / Rms(note, 0, 0.2, 0.5);
        if (c.tail) {
            EXPECT_GT(Db(tail), -40.0);
        } else {
            EXPECT_EQ(tail, 0.0);
        }
        double side = 0;
        for (size_t i = size_t(0.2 * kRate); i < note.size() / 2; ++i)
            side = std::max(side, double(std::fabs(note[2 * i] - note[2 * i + 1])));
        if (c.wide) {
            EXPECT_GT(side, 0.01);
        } else if (!c.tail) {
            EXPECT_LT(side, 1e-6);
        }
    }
}

TEST(Sf2Synth, TheSendsCarryTheNoteAtItsOwnLevel) {
    // A softer channel sends a softer signal: its reverb tail falls by as
    // much as its dry sound does.
    struct Heard {
        double dry, tail;
    };
    auto play = [](int volume) {
        const NoteAndTail heard = PlayWithSends(volume, 127, 0);
        return Heard{Rms(heard.note, 0, 0.2, 0.5), Rms(heard.after, 0, 0.1, 0.6)};
    };
    const Heard loud = play(127), soft = play(40);
    const double dryDrop = Db(loud.dry / soft.dry);
    ASSERT_GT(dryDrop, 10.0);
    EXPECT_NEAR(Db(loud.tail / soft.tail), dryDrop, 1.0);
}

TEST(Sf2Synth, PedalsHoldAndSoftenAsTheyShould) {
    auto font = SineWith("");
    // Sostenuto holds the notes down when it is pressed, not later ones.
    Sf2Synth synth(kRate, 16, false);
    synth.SetFonts({font});
    synth.Event(0x90, 60, 100);
    synth.Event(0xB0, 66, 127);
    synth.Event(0x90, 64, 100);
    synth.Event(0x80, 60, 0);
    synth.Event(0x80, 64, 0);
    Render(synth, 0.05);
    EXPECT_EQ(synth.ActiveVoices(), 1);
    std::vector<float> held = Render(synth, 0.5);
    EXPECT_NEAR(HzBetween(Cycles(held), 0.1, 0.5), 440 * std::pow(2.0, -9 / 12.0), 0.5);
    synth.Event(0xB0, 66, 0);
    Render(synth, 0.05);
    EXPECT_EQ(synth.ActiveVoices(), 0);
    // Sustain and sostenuto together: lifting one leaves the other holding.
    synth.Event(0x90, 60, 100);
    synth.Event(0xB0, 66, 127);
    synth.Event(0xB0, 64, 127);
    synth.Event(0x80, 60, 0);
    synth.Event(0xB0, 64, 0);
    Render(synth, 0.05);
    EXPECT_EQ(synth.ActiveVoices(), 1);
    synth.Event(0xB0, 66, 0);
    Render(synth, 0.05);
    EXPECT_EQ(synth.ActiveVoices(), 0);

    // The soft pedal: notes struck under it are quieter.
    double plain = Rms(PlayNote(font, 0.5), 0, 0.2);
    double soft = Rms(PlayNote(font, 0.5, 69, 127, {{0xB0, 67, 127}}), 0, 0.2);
    EXPECT_NEAR(Db(soft / plain), -5.0, 0.5);
}

TEST(Sf2Synth, ChannelMessagesTuneSilenceAndReset) {
    auto font = SineWith("");
    struct Case {
        const char* name;
        std::vector<std::vector<uint8_t>> before;  // then note 69
        std::vector<std::vector<uint8_t>> after;   // 0.1 s into it
        double hz;                                 // at 0.3 s; 0 silent
    };
    const Case cases[] = {
        {"coarse tuning by RPN 2", {{0xB0, 101, 0}, {0xB0, 100, 2}, {0xB0, 6, 66}}, {}, 440 * std::pow(2.0, 2 / 12.0)},
        {"fine tuning by RPN 1, +50 cents",
         {{0xB0, 101, 0}, {0xB0, 100, 1}, {0xB0, 6, 96}, {0xB0, 38, 0}},
         {},
         440 * std::pow(2.0, 50 / 1200.0)},
        {"an NRPN's data entry tunes nothing", {{0xB0, 99, 0}, {0xB0, 98, 2}, {0xB0, 6, 66}}, {}, 440},
        {"bend range 12 with its cents by RPN 0, then bend down",
         {{0xB0, 101, 0}, {0xB0, 100, 0}, {0xB0, 6, 12}, {0xB0, 38, 0}, {0xE0, 0, 0}},
         {},
         220},
        {"reset all controllers centres the bend", {{0xE0, 0x7F, 0x7F}}, {{0xB0, 121, 0}}, 440},
        {"all notes off ends the note", {}, {{0xB0, 123, 0}}, 0},
        {"all sound off too", {}, {{0xB0, 120, 0}}, 0},
        {"all notes off leaves the sustain pedal's notes held", {{0xB0, 64, 127}}, {{0xB0, 123, 0}}, 440},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sf2Synth synth(kRate, 16, false);
        synth.SetFonts({font});
        for (const auto& m : c.before) synth.Event(m[0], m[1], m[2]);
        synth.Event(0x90, 69, 127);
        Render(synth, 0.1);
        for (const auto& m : c.after) synth.Event(m[0], m[1], m[2]);
        std::vector<float> out = Render(synth, 0.4);
        if (c.hz == 0) {
            EXPECT_LT(Rms(out, 0, 0.1), 1e-4);
            continue;
        }
        EXPECT_NEAR(HzBetween(Cycles(out), 0.1, 0.4), c.hz, c.hz * 0.001);
    }
}

TEST(Sf2Synth, BankSelectAndTheSystemResetsPickThePreset) {
    // Bank 0 plays 440 Hz at key 69; bank 8 (a second font) 880 Hz.
    TestSoundFont upper;
    upper.bank = 8;
    upper.rootKey = 57;
    auto fonts = std::vector<std::shared_ptr<const SoundFont>>{SineWith(""), FontOf(upper)};
    const std::string gm("\x7E\x7F\x09\x01\xF7", 5), gs("\x41\x10\x42\x12\x40\x00\x7F\x00\x41\xF7", 10),
        xg("\x43\x10\x4C\x00\x00\x7E\x00\xF7", 8);
    struct Case {
        const char* name;
        std::string sysex;
        std::vector<std::vector<uint8_t>> before;
        double hz;
    };
    const Case cases[] = {
        {"bank 8 by its MSB", "", {{0xB0, 0, 8}}, 880},
        {"a missing bank falls back to bank 0", "", {{0xB0, 0, 9}}, 440},
        {"the LSB alone selects nothing in GM mode", "", {{0xB0, 32, 8}}, 440},
        {"XG mode: bank 8 by the LSB", xg, {{0xB0, 0, 0}, {0xB0, 32, 8}}, 880},
        {"GS mode: by the MSB", gs, {{0xB0, 0, 8}, {0xB0, 32, 3}}, 880},
        {"a GM reset after the bank select restores bank 0", "", {{0xB0, 0, 8}}, 440},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        Sf2Synth synth(kRate, 16, false);
        synth.SetFonts(fonts);
        if (!c.sysex.empty()) synth.SysEx(reinterpret_cast<const uint8_t*>(c.sysex.data()), c.sysex.size());
        for (const auto& m : c.before) synth.Event(m[0], m[1], m[2]);
        if (i + 1 == std::size(cases)) synth.SysEx(reinterpret_cast<const uint8_t*>(gm.data()), gm.size());
        synth.Event(0x90, 69, 127);
        EXPECT_NEAR(HzBetween(Cycles(Render(synth, 0.4)), 0.1, 0.4), c.hz, 1.0);
    }
    // XG mode: bank 127 on any channel is the drum kit (bank 128), which
    // these fonts lack, so nothing sounds.
    Sf2Synth synth(kRate, 16, false);
    synth.SetFonts(fonts);
    synth.SysEx(reinterpret_cast<const uint8_t*>(xg.data()), xg.size());
    synth.Event(0xB0, 0, 127);
    synth.Event(0x90, 69, 127);
    EXPECT_EQ(synth.ActiveVoices(), 0);
    // A reset in the file reaches the synthesizer through the sequencer:
    // the program change before it is undone.
    std::string track = MidiEventBytes(0, {char(0xC0), 5}) + MidiEventBytes(0, "\xF0\x05" + gm) +
                        MidiNoteOn(0, 0, 69, 100) + MidiNoteOff(480, 0, 69) + MidiEndOfTrack(0);
    std::string smf = MidiFileBytes(0, 480, {track});
    MidiFile file;
    ASSERT_TRUE(ReadMidiFile(reinterpret_cast<const uint8_t*>(smf.data()), smf.size(), kRate, file));
    Sf2Synth played(kRate, 16, false);
    played.SetFonts(fonts);
    MidiSequencer sequencer(file, played, reinterpret_cast<const uint8_t*>(smf.data()), smf.size());
    std::vector<float> out(size_t(kRate) / 4 * 2);
    sequencer.Render(out.data(), kRate / 4);
    EXPECT_GT(Rms(out, 0, 0.05), 0.05);  // program 0 plays; program 5 has no preset
}

TEST(Sf2Synth, TheOutputGainPlaysADensePieceLoudWithoutClipping) {
    auto font = GeneralMidiFont();
    ASSERT_TRUE(font) << "TimGM6mb.sf2 missing or refused";
    Sf2Synth synth(kRate, 256, false, kSf2OutputGain);
    synth.SetFonts({font});
    // Piano, strings, brass and bass chords at velocity 100 with drums, twice.
    const int programs[] = {0, 48, 61, 33};
    std::vector<float> out;
    for (int bar = 0; bar < 4; ++bar) {
        for (int c = 0; c < 4; ++c) {
            synth.Event(uint8_t(0xC0 | c), uint8_t(programs[c]), 0);
            for (int k : {48, 52, 55, 60}) synth.Event(uint8_t(0x90 | c), uint8_t(k + 12 * (c == 0) - 24 * (c == 3)), 100);
        }
        for (int k : {36, 38, 42, 49}) synth.Event(0x99, uint8_t(k), 110);
        std::vector<float> bar1 = Render(synth, 1.0);
        out.insert(out.end(), bar1.begin(), bar1.end());
        for (int c = 0; c < 4; ++c) synth.Event(uint8_t(0xB0 | c), 123, 0);
    }
    double rms = std::sqrt((Rms(out, 0) * Rms(out, 0) + Rms(out, 1) * Rms(out, 1)) / 2);
    float peak = 0;
    for (float v : out) peak = std::max(peak, std::fabs(v));
    // A wall of sixteen notes with drums: loud, a little above the -20 dBFS
    // of an ordinary piece, and unclipped.
    EXPECT_GT(Db(rms), -22.0);
    EXPECT_LT(Db(rms), -10.0);
    EXPECT_LT(peak, 1.0f);
    // Sixteen-fold louder, the limiter holds the peaks below full scale
    // (where the output would be clipped).
    Sf2Synth loud(kRate, 256, false, 16 * kSf2OutputGain);
    loud.SetFonts({font});
    for (int c = 0; c < 4; ++c) {
        loud.Event(uint8_t(0xC0 | c), uint8_t(programs[c]), 0);
        for (int k : {48, 52, 55, 60, 64, 67}) loud.Event(uint8_t(0x90 | c), uint8_t(k), 127);
    }
    std::vector<float> overload = Render(loud, 1.0);
    float loudPeak = 0;
    for (float v : overload) loudPeak = std::max(loudPeak, std::fabs(v));
    EXPECT_GT(loudPeak, 0.5f);
    EXPECT_LT(loudPeak, 0.99f);
}

TEST(Sf2Synth, SincKeepsATonePitchedPastNyquistFromFoldingBack) {
    auto font = [](int period) {
        TestSoundFont f;
        f.sampleData = PeriodicSamples(period, false);
        f.loopStart = 0;
        f.loopEnd = kSineFontFrames - kSineFontFrames % uint32_t(period);
        return FontOf(f);
    };
    // A 14.7 kHz sine (3-frame periods) an octave up is 29.3 kHz: past
    // Nyquist, so all that is heard is its fold-back near 14.8 kHz.
    std::vector<float> linear = PlayNote(font(3), 0.5, 81, 127, {}, false);
    std::vector<float> sinc = PlayNote(font(3), 0.5, 81, 127, {}, true);
    const double source = Rms(PlayNote(font(3), 0.5, 69, 127, {}, true), 0, 0.1);
    EXPECT_GT(Db(Rms(linear, 0, 0.1) / source), -20.0);
    EXPECT_LT(Db(Rms(sinc, 0, 0.1) / source), -50.0);
    // A 1 kHz sine (44 frames) an octave up passes the sinc whole.
    double passed = AmplitudeAt(PlayNote(font(44), 0.7, 81, 127, {}, true), 2000.0);
    double plain = AmplitudeAt(PlayNote(font(44), 0.7, 69, 127, {}, true), 1000.0);
    EXPECT_NEAR(Db(passed / plain), 0.0, 0.3);
}

}  // namespace
