// The SoundFont synthesizer and the sequencer over the looped-sine font:
// pitch from key and tuning, controllers, the voice limit, sinc playback,
// event onsets across tempo changes and seeking.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/audio/midi/midi_sequencer.h"
#include "platform/audio/midi/sf2_synth.h"
#include "platform/audio/midi_file.h"
#include "tests/deps/encoders.h"
#include "tests/deps/signal.h"
#include "tests/platform/audio/general_midi_font.h"
#include "tests/support/midi_bytes.h"
#include "tests/support/soundfont_faults.h"
#include "tests/tempo/audio_fixtures.h"

namespace {

constexpr uint32_t kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

// The font is parsed only on the first call; both the byte string and the parsed font are static,
// so every later call returns the same shared pointer without reading again.
std::shared_ptr<const SoundFont> SineFont() {
    static const std::string bytes = SineSoundFontBytes();
    static const auto font = SoundFont::Read(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return font;
}

// Sizes the buffer as seconds * kRate interleaved stereo frames (1.0 s gives 44100 frames, 88200
// floats) and fills all of it in a single Render call, whose frame count is the float count
// halved.
std::vector<float> Render(MidiSynth& synth, double seconds) {
    std::vector<float> out(size_t(seconds * kRate) * 2);
    synth.Render(out.data(), uint32_t(out.size() / 2));
    return out;
}

// Amplitude of frequency hz in channel 0 (a one-bin DFT).
double AmplitudeAt(const std::vector<float>& stereo, double hz) {
    // Correlates channel 0 with a cosine and a sine at hz; the magnitude times 2 / frames is the
    // peak amplitude of a sine at that frequency, so a steady sine of amplitude 0.5 gives about
    // 0.5. Other frequencies leak in unless they complete whole cycles over the buffer.
    double re = 0, im = 0;
    size_t frames = stereo.size() / 2;
    for (size_t i = 0; i < frames; ++i) {
        double phase = 2 * kPi * hz * double(i) / kRate;
        re += stereo[2 * i] * std::cos(phase);
        im += stereo[2 * i] * std::sin(phase);
    }
    return 2 * std::sqrt(re * re + im * im) / double(frames);
}

// The channel is chosen by starting the stride-2 walk at index 0 or 1; the mean is taken over
// frames, not floats.
double Rms(const std::vector<float>& stereo, int channel) {
    double sum = 0;
    for (size_t i = channel; i < stereo.size(); i += 2) sum += double(stereo[i]) * stereo[i];
    return std::sqrt(sum / double(stereo.size() / 2));
}

// Equal temperament with key 69 at 440 Hz: key 81 gives 880, key 57 gives 220, key 71 about 493.9.
double KeyHz(int key) { return 440.0 * std::pow(2.0, (key - 69) / 12.0); }

// Bank 0 program 0 must exist and the percussion bank 128 must not; a file with its last ten bytes
// cut off is refused outright rather than read in part.
TEST(Sf2Synth, ReadsTheFontsOnePresetAndRefusesBrokenFonts) {
    ASSERT_TRUE(SineFont());
    EXPECT_TRUE(SineFont()->FindPreset(0, 0));
    EXPECT_FALSE(SineFont()->FindPreset(128, 0));
    std::string cut = SineSoundFontBytes();
    cut.resize(cut.size() - 10);
    EXPECT_FALSE(SoundFont::Read(reinterpret_cast<const uint8_t*>(cut.data()), cut.size()));
}

// What note 69's channel gets before it, and what should be heard.
struct ChannelCase {
    const char* name;
    int channel;
    std::vector<std::vector<uint8_t>> before;
    int key;
    // Zero makes the loop expect exact silence instead of measuring pitch and level.
    double hz;          // 0: silent
    // Ratio of this case's left RMS to the plain centred note's; hard left expects sqrt(2) because
    // a centred note sits at 1/sqrt(2) of the side's full level.
    double leftGain;    // of the left channel against a plain centred note
    double rightGain;
};

TEST(Sf2Synth, KeysControllersAndBendShapeTheNote) {
    // Sample rate, voice limit, and whether sinc interpolation is used (false: linear).
    Sf2Synth plain(kRate, 128, false);
    plain.SetFonts({SineFont()});
    plain.Event(0x90, 69, 127);
    std::vector<float> reference = Render(plain, 1.0);
    double refLeft = Rms(reference, 0), refRight = Rms(reference, 1);
    ASSERT_GT(refLeft, 0.05);
    // A centred note must be equally loud on both sides, within 1%.
    EXPECT_NEAR(refLeft, refRight, refLeft * 0.01);

    // Volume 64 is heard as (64/100)^2 against the reset volume of 100, expression 64 as
    // (64/127)^2 against full; bend 0x7F7F is full up, two semitones by default, and after RPN 0
    // sets a range of 12, bend 0,0 drops a full octave to 220 Hz. Channel index 9 uses the
    // percussion bank, which this font lacks, so it is silent.
    const ChannelCase cases[] = {
        {"root key", 0, {}, 69, 440.0, 1.0, 1.0},
        {"an octave up", 0, {}, 81, 880.0, 1.0, 1.0},
        {"an octave down", 0, {}, 57, 220.0, 1.0, 1.0},
        {"bend full up, two semitones", 0, {{0xE0, 0x7F, 0x7F}}, 69, KeyHz(71), 1.0, 1.0},
        {"bend range of twelve by RPN 0", 0, {{0xB0, 101, 0}, {0xB0, 100, 0}, {0xB0, 6, 12}, {0xE0, 0, 0}}, 69, 220.0,
         1.0, 1.0},
        {"volume 64", 0, {{0xB0, 7, 64}}, 69, 440.0, std::pow(64.0 / 100, 2), std::pow(64.0 / 100, 2)},
        {"expression 64", 0, {{0xB0, 11, 64}}, 69, 440.0, std::pow(64.0 / 127, 2), std::pow(64.0 / 127, 2)},
        {"pan hard left", 0, {{0xB0, 10, 0}}, 69, 440.0, std::sqrt(2.0), 0.0},
        {"bank 0 program 0 on channel 2", 1, {}, 69, 440.0, 1.0, 1.0},
        {"program without a preset falls back to program 0", 0, {{0xC0, 5, 0}}, 69, 440.0, 1.0, 1.0},
        {"bank without the program falls back to bank 0", 0, {{0xB0, 0, 3}}, 69, 440.0, 1.0, 1.0},
        {"channel 10 plays the percussion bank", 9, {}, 69, 0.0, 0.0, 0.0},
    };
    for (const ChannelCase& c : cases) {
        SCOPED_TRACE(c.name);
        Sf2Synth synth(kRate, 128, false);
        synth.SetFonts({SineFont()});
        // The channel is ORed into each status byte, so every case's messages are written for
        // channel 0.
        for (const auto& m : c.before) synth.Event(uint8_t(m[0] | c.channel), m[1], m[2]);
        synth.Event(uint8_t(0x90 | c.channel), uint8_t(c.key), 127);
        std::vector<float> out = Render(synth, 1.0);
        if (c.hz == 0) {
            EXPECT_EQ(Peak(out), 0.0f);
            continue;
        }
        // Pitch within 0.3%: at 440 Hz anything from about 438.7 to 441.3 passes.
        EXPECT_NEAR(ZeroCrossingHz(out, 2, kRate), c.hz, c.hz * 0.003);
        EXPECT_NEAR(Rms(out, 0) / refLeft, c.leftGain, 0.02);
        EXPECT_NEAR(Rms(out, 1) / refRight, c.rightGain, 0.02);
    }
}

TEST(Sf2Synth, AMissingProgramFallsBackToBankZeroOfTheSameProgramThenToProgramZero) {
    // One font with program 0 (440 Hz at key 69), another with program 5
    // an octave up, both in bank 0, and no drum kit.
    std::string up = SineFontWithField("phdr", 20, 5, SineFontWithGenerator(51, 12));
    // The second font plays an octave up (coarse tune +12) under program 5.
    auto octaveUp = SoundFont::Read(reinterpret_cast<const uint8_t*>(up.data()), up.size());
    ASSERT_TRUE(octaveUp);
    struct Case {
        int channel, bank, program;
        double hz;  // 0: silent
    };
    // Program 5 in bank 0 plays the octave-up font; bank 7 lacks program 5 and falls back to bank
    // 0's program 5; bank 7 program 6 and bank 0 program 127 have neither and fall to program 0 at
    // 440 Hz; channel 10 looks only in bank 128, absent, so it is silent.
    const Case cases[] = {
        {0, 0, 5, 880.0}, {0, 7, 5, 880.0}, {0, 7, 6, 440.0}, {0, 0, 127, 440.0}, {9, 0, 5, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "channel " << c.channel << " bank " << c.bank << " program " << c.program);
        Sf2Synth synth(kRate, 128, false);
        synth.SetFonts({SineFont(), octaveUp});
        synth.Event(uint8_t(0xB0 | c.channel), 0, uint8_t(c.bank));
        synth.Event(uint8_t(0xC0 | c.channel), uint8_t(c.program), 0);
        // Channel index 9 is looked up in bank 128; a preset must be found exactly when sound is
        // expected, so lookup and playback agree.
        EXPECT_EQ(synth.FindPreset(c.channel == 9 ? 128 : c.bank, c.program, nullptr) != nullptr, c.hz > 0);
        synth.Event(uint8_t(0x90 | c.channel), 69, 127);
        std::vector<float> out = Render(synth, 0.5);
        if (c.hz == 0) {
            EXPECT_EQ(Peak(out), 0.0f);
        } else {
            EXPECT_NEAR(ZeroCrossingHz(out, 2, kRate), c.hz, c.hz * 0.003);
        }
    }
}

// The sine font's compressed twin: its sample as Ogg Vorbis, loop points
// in decoded frames.
std::shared_ptr<const SoundFont> CompressedSineFont() {
    std::vector<float> sine;
    // A sine of 100-frame periods at half scale, kSineFontFrames long.
    for (uint32_t i = 0; i < kSineFontFrames; ++i) sine.push_back(float(0.5 * std::sin(2 * kPi * double(i) / 100.0)));
    std::string path = deps_test::ScratchPath("sine-sample.ogg");
    // A failed encode returns null, which the test's ASSERT_TRUE reports.
    if (!deps_test::WriteOggVorbis(path, sine, int(kSineFontRate))) return nullptr;
    std::ifstream in(path, std::ios::binary);
    std::string ogg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Loop points stay in decoded frames while the size given is the compressed byte count.
    std::string bytes = SineSoundFontBytes(ogg, 0x11, 3, uint32_t(ogg.size()), kSineFontLoopStart, kSineFontLoopEnd);
    return SoundFont::Read(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

TEST(Sf2Synth, ACompressedFontPlaysLikeItsUncompressedTwin) {
    auto font = CompressedSineFont();
    ASSERT_TRUE(font);
    // Both the root key and an octave above must keep equal-tempered pitch and a real level after
    // decoding.
    for (int key : {69, 81}) {
        SCOPED_TRACE(key);
        Sf2Synth synth(kRate, 128, false);
        synth.SetFonts({font});
        synth.Event(0x90, uint8_t(key), 127);
        std::vector<float> out = Render(synth, 1.0);
        EXPECT_NEAR(ZeroCrossingHz(out, 2, kRate), KeyHz(key), KeyHz(key) * 0.003);
        EXPECT_GT(Rms(out, 0), 0.1);
    }
    // A compressed sample that does not decode refuses the font.
    std::string garbage(300, 'x');
    // Loop end 4000 lies far past anything 300 bytes of non-audio could decode to; the read must
    // fail.
    std::string broken = SineSoundFontBytes(garbage, 0x11, 3, 300, 0, 4000);
    EXPECT_FALSE(SoundFont::Read(reinterpret_cast<const uint8_t*>(broken.data()), broken.size()));
    // A sample in a sound chip's memory claims bytes the file does not hold:
    // the font is read and the sample stays silent.
    std::string rom = SineSoundFontBytes(garbage, 0x8011, 3, 100000, 0, 4000);
    auto romFont = SoundFont::Read(reinterpret_cast<const uint8_t*>(rom.data()), rom.size());
    ASSERT_TRUE(romFont);
    Sf2Synth synth(kRate, 128, false);
    synth.SetFonts({romFont});
    synth.Event(0x90, 69, 127);
    EXPECT_EQ(Peak(Render(synth, 0.1)), 0.0f);
}

TEST(Sf2Synth, TheGeneralMidiFontPlaysPianoAtItsPitchAndDrumsOnChannelTen) {
    auto font = GeneralMidiFont();
    ASSERT_TRUE(font) << "TimGM6mb.sf2 missing or refused (scripts/install-packages.sh installs it)";
    Sf2Synth synth(kRate, 128, false);
    synth.SetFonts({font});
    synth.Event(0x90, 60, 100);
    std::vector<float> piano = Render(synth, 1.0);
    // The lowest strong partial (at least half the strongest below 600 Hz;
    // this piano's second partial is a little louder) is middle C's.
    std::vector<double> amplitude;
    // Half-hertz steps from 100 Hz, so index at maps back to 100 + 0.5 * at Hz.
    for (double hz = 100; hz < 600; hz += 0.5) amplitude.push_back(AmplitudeAt(piano, hz));
    double strongest = *std::max_element(amplitude.begin(), amplitude.end());
    // Walks to the first bin reaching half the strongest, then climbs to that bin's local peak;
    // middle C is 261.6 Hz, and the peak must land within 1 Hz.
    size_t at = 0;
    while (amplitude[at] < strongest / 2) ++at;
    while (at + 1 < amplitude.size() && amplitude[at + 1] > amplitude[at]) ++at;
    EXPECT_NEAR(100 + 0.5 * double(at), 261.6, 1.0);
    EXPECT_GT(strongest, 0.002);

    // Each drum key on channel 10 (status 0x99) must make audible sound within 0.3 s.
    for (int key : {36, 38, 42}) {  // bass drum, snare, closed hi-hat
        SCOPED_TRACE(key);
        Sf2Synth drums(kRate, 128, false);
        drums.SetFonts({font});
        drums.Event(0x99, uint8_t(key), 100);
        EXPECT_GT(Rms(Render(drums, 0.3), 0), 0.001);
    }
    // Key 42 is a hi-hat's noise on channel 10, a low piano note elsewhere.
    double crossings[2];
    for (int channel : {9, 0}) {
        Sf2Synth synth(kRate, 128, false);
        synth.SetFonts({font});
        synth.Event(uint8_t(0x90 | channel), 42, 100);
        // The bool converts to 1 for channel 9 and 0 for channel 0, giving each result its own
        // slot.
        crossings[channel == 9] = ZeroCrossingHz(Render(synth, 0.2), 2, kRate);
    }
    EXPECT_GT(crossings[1], 1000.0);
    EXPECT_LT(crossings[0], 500.0);
}

// The plain sine sample and loop, with the extra instrument generator records gens added to its
// zone.
std::shared_ptr<const SoundFont> SineFontWith(const std::string& gens) {
    std::string bytes = SineSoundFontBytes(SineFontSamples(), 1, 2, kSineFontFrames, kSineFontLoopStart,
                                           kSineFontLoopEnd, gens);
    return SoundFont::Read(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// RMS of one channel over [from, from + 20 ms).
double LevelAt(const std::vector<float>& stereo, double from, int channel = 0) {
    // Both bounds are float indices, frames times 2: from 0.5 spans floats 44100 to 45864 (882
    // frames); nothing checks that from + 20 ms lies inside the buffer.
    size_t a = size_t(from * kRate) * 2, b = a + size_t(0.02 * kRate) * 2;
    return Rms(std::vector<float>(stereo.begin() + a, stereo.begin() + b), channel);
}

TEST(Sf2Synth, TheInstrumentsGeneratorsTuneShapeAndPlaceTheNote) {
    Sf2Synth plain(kRate, 128, false);
    plain.SetFonts({SineFont()});
    plain.Event(0x90, 69, 127);
    const double full = LevelAt(Render(plain, 1.0), 0.5);
    struct Case {
        const char* name;
        std::string gens;
        double hz;
        double left, right;  // levels at 0.5 s against the plain note's
    };
    // A font's attenuation counts at 0.4, as the hardware fonts are voiced for.
    const double minus6dB = std::pow(10.0, -0.3);
    // Root 57 at key 69 is twelve keys up, 880 Hz; with scale tuning 50 those twelve keys give 600
    // cents, 440 * sqrt(2) = KeyHz(75). Timecents 0 is one second and -3986 about 0.1 s; a 200 cB
    // sustain is 20 dB down, level 0.1; halfway through a linear one-second attack the level is
    // 0.5, and a one-second delay leaves 0.5 s silent.
    const Case cases[] = {
        {"coarse tune +12", SoundFontGen(51, 12), 880.0, 1, 1},
        {"fine tune -100", SoundFontGen(52, -100), KeyHz(68), 1, 1},
        {"scale tuning 50 from root 57", SoundFontGen(56, 50) + SoundFontGen(58, 57), KeyHz(75), 1, 1},
        {"overriding root key 57", SoundFontGen(58, 57), 880.0, 1, 1},
        {"attenuation 150 cB", SoundFontGen(48, 150), 440.0, minus6dB, minus6dB},
        {"pan hard right", SoundFontGen(17, 500), 440.0, 0, std::sqrt(2.0)},
        {"a 0.1 s decay to a 200 cB sustain", SoundFontGen(36, -3986) + SoundFontGen(37, 200), 440.0, 0.1, 0.1},
        {"attack of a second, at half way", SoundFontGen(34, 0), 440.0, 0.5, 0.5},
        {"delay of a second: not yet", SoundFontGen(33, 0), 0.0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto font = SineFontWith(c.gens);
        ASSERT_TRUE(font);
        Sf2Synth synth(kRate, 128, false);
        synth.SetFonts({font});
        synth.Event(0x90, 69, 127);
        std::vector<float> out = Render(synth, 1.0);
        // Silent cases skip the pitch check; their expected levels are zero.
        if (c.hz > 0) EXPECT_NEAR(ZeroCrossingHz(out, 2, kRate), c.hz, c.hz * 0.003);
        EXPECT_NEAR(LevelAt(out, 0.5) / full, c.left, 0.03);
        EXPECT_NEAR(LevelAt(out, 0.5, 1) / full, c.right, 0.03);
    }
}

// Plays a note of the font with both interpolations, bent a long way up:
// its peak, or -1 when a sample was not finite. A voice that never ends its
// loop hangs here, and the test harness ends the test as hung by its name.
float PeakOfANote(std::shared_ptr<const SoundFont> font) {
    // loudest carries over both interpolations; a non-finite sample sets it to 1e30, which
    // std::max then keeps.
    float loudest = 0;
    for (bool sinc : {false, true}) {
        Sf2Synth synth(kRate, 8, sinc);
        synth.SetFonts({font});
        synth.Event(0x90, 69, 127);
        // A second note at key 0 sounds beside key 69; RPN 0 with data 127 and a full bend then
        // push the playback step far past the sample's own rate.
        synth.Event(0x90, 0, 127);
        synth.Event(0xB0, 101, 0);  // a bend range of 127 semitones, fully up
        synth.Event(0xB0, 100, 0);
        synth.Event(0xB0, 6, 127);
        synth.Event(0xE0, 0x7F, 0x7F);
        std::vector<float> out = Render(synth, 0.2);
        // Only key 69 is released; key 0 keeps sounding into the tail.
        synth.Event(0x80, 69, 0);
        std::vector<float> tail = Render(synth, 0.1);
        out.insert(out.end(), tail.begin(), tail.end());
        for (float v : out) loudest = std::isfinite(v) ? std::max(loudest, std::fabs(v)) : 1e30f;
    }
    // The sticky 1e30 becomes -1, so callers test peak >= 0.
    return loudest > 1e29f ? -1.0f : loudest;
}

TEST(Sf2Synth, GeneratorsAtTheEndsOfTheirFieldsAreHeldToTheirRangesAndNoVoiceHangs) {
    // Each fault names a generator, an amount at its field's end, and the value the zone must hold
    // after clamping.
    for (const GeneratorFault& c : ExtremeGenerators()) {
        SCOPED_TRACE(c.name);
        std::string bytes = SineFontWithGenerator(c.generator, c.amount);
        auto font = SoundFont::Read(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        ASSERT_TRUE(font);
        std::vector<SoundFontVoiceZone> zones;
        // Key 69 at velocity 100 must select exactly one zone.
        font->ZonesFor(*font->FindPreset(0, 0), 69, 100, zones);
        ASSERT_EQ(zones.size(), 1u);
        EXPECT_EQ(zones[0].gen[c.generator], c.clamped);
        float peak = PeakOfANote(font);
        EXPECT_GE(peak, 0.0f) << "gave samples that are not finite";
        EXPECT_LE(peak, 2.0f);
    }
    // A sample rate of 2^32 - 1 Hz steps past any loop in one frame.
    std::string fast = SineFontWithField("shdr", 36, 0xFFFF);
    // Offsets 36 and 38 into the first sample header (8 skips the chunk header) both become
    // 0xFFFF, a 32-bit rate of 2^32 - 1.
    FontPatchLe16(fast, FontChunkAt(fast, "shdr") + 8 + 38, 0xFFFF);
    auto font = SoundFont::Read(reinterpret_cast<const uint8_t*>(fast.data()), fast.size());
    ASSERT_TRUE(font);
    float peak = PeakOfANote(font);
    EXPECT_GE(peak, 0.0f) << "a sample rate of 2^32 - 1 gave samples that are not finite";
    EXPECT_LE(peak, 2.0f);
}

TEST(Sf2Synth, AReleaseOfASecondFallsFiftyDecibelsInHalfOfIt) {
    Sf2Synth synth(kRate, 128, false);
    // Generator 38 at 0 timecents is a one-second release.
    synth.SetFonts({SineFontWith(SoundFontGen(38, 0))});
    synth.Event(0x90, 69, 127);
    const double held = LevelAt(Render(synth, 0.5), 0.4);
    synth.Event(0x80, 69, 0);
    std::vector<float> out = Render(synth, 0.6);
    // Measured 0.49 to 0.51 s after note-off, the level must sit 50 dB below the held level,
    // within 1.5 dB.
    EXPECT_NEAR(20 * std::log10(LevelAt(out, 0.49) / held), -50.0, 1.5);
    // Still active 0.6 s into the release, and ended once 1.2 s have passed.
    EXPECT_EQ(synth.ActiveVoices(), 1);
    Render(synth, 0.6);
    EXPECT_EQ(synth.ActiveVoices(), 0);
}

TEST(Sf2Synth, NoteOffEndsTheSoundAndTheVoice) {
    Sf2Synth synth(kRate, 128, false);
    synth.SetFonts({SineFont()});
    synth.Event(0x90, 69, 100);
    Render(synth, 0.2);
    EXPECT_EQ(synth.ActiveVoices(), 1);
    synth.Event(0x80, 69, 0);
    Render(synth, 0.05);  // the default release is a millisecond
    EXPECT_EQ(synth.ActiveVoices(), 0);
    // Once the voice has ended, the synthesizer renders exact zeros.
    EXPECT_EQ(Peak(Render(synth, 0.1)), 0.0f);
    // The sustain pedal holds it until it is lifted.
    synth.Event(0xB0, 64, 127);
    synth.Event(0x90, 69, 100);
    synth.Event(0x80, 69, 0);
    EXPECT_GT(Peak(Render(synth, 0.1)), 0.05f);
    synth.Event(0xB0, 64, 0);
    Render(synth, 0.05);
    EXPECT_EQ(synth.ActiveVoices(), 0);
}

TEST(Sf2Synth, AChordOfSixteenSoundsOnlyAsManyNotesAsTheVoiceLimit) {
    for (int limit : {4, 128}) {
        SCOPED_TRACE(limit);
        Sf2Synth synth(kRate, limit, false);
        synth.SetFonts({SineFont()});
        // Keys 48, 50 up to 78, two semitones apart, so each note's partial is at a distinct
        // frequency.
        for (int n = 0; n < 16; ++n) synth.Event(0x90, uint8_t(48 + 2 * n), 100);
        // Voices equal the notes started, up to the limit: 4 of 16, or all 16 under 128.
        EXPECT_EQ(synth.ActiveVoices(), std::min(limit, 16));
        std::vector<float> out = Render(synth, 1.0);
        int partials = 0;
        for (int n = 0; n < 16; ++n) {
            // The 0.02 threshold separates a sounding sine from leakage of its neighbours.
            bool heard = AmplitudeAt(out, KeyHz(48 + 2 * n)) > 0.02;
            partials += heard;
            // The oldest notes are the ones stolen.
            if (limit == 4) {
                // With a limit of 4 only n 12 to 15, keys 72 to 78, remain.
                EXPECT_EQ(heard, n >= 12) << "note " << 48 + 2 * n;
            }
        }
        EXPECT_EQ(partials, std::min(limit, 16));
    }
}

TEST(Sf2Synth, SincInterpolationPlaysASparseSampleCleaner) {
    // A sine of ten frames a period (4400 Hz at root key 69) played two
    // octaves down: everything but its 1100 Hz is interpolation error.
    std::string samples;
    for (uint32_t i = 0; i < kSineFontFrames; ++i)
        E2eAppendLe16(samples, uint16_t(int16_t(std::lround(16000.0 * std::sin(2 * kPi * double(i) / 10.0)))));
    // 46 silent frames follow the sample data.
    samples.append(46 * 2, '\0');
    std::string bytes = SineSoundFontBytes(samples);
    auto font = SoundFont::Read(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ASSERT_TRUE(font);
    double residual[2];
    for (bool sinc : {false, true}) {
        Sf2Synth synth(kRate, 128, sinc);
        synth.SetFonts({font});
        // Key 45 is 24 semitones under root 69: 4400 / 4 = 1100 Hz, each output cycle of about 40
        // frames drawn from only ten sample points.
        synth.Event(0x90, 45, 127);
        Render(synth, 0.1);  // past the attack
        std::vector<float> out = Render(synth, 1.0);
        EXPECT_NEAR(ZeroCrossingHz(out, 2, kRate), 1100.0, 2.0);
        // A sine's RMS is its amplitude over sqrt(2), so this is the fundamental's share of the
        // total RMS.
        double fundamental = AmplitudeAt(out, 1100.0) / std::sqrt(2.0);
        double total = Rms(out, 0);
        // The residual is the RMS of everything but the fundamental against the total, held at
        // zero where rounding puts the fundamental above the total.
        residual[sinc] = std::sqrt(std::max(0.0, total * total - fundamental * fundamental)) / total;
    }
    // Sinc's residual must be under a quarter of linear interpolation's.
    EXPECT_LT(residual[1], residual[0] / 4) << "linear " << residual[0] << ", sinc " << residual[1];
}

// Onset frames: where channel 0 rises above a threshold after 2 ms of quiet.
std::vector<double> OnsetSeconds(const std::vector<float>& stereo) {
    std::vector<double> onsets;
    // Starting far above the quiet count lets sound at frame 0 count as an onset.
    size_t quiet = 1000000;
    for (size_t i = 0; i < stereo.size() / 2; ++i) {
        if (std::fabs(stereo[2 * i]) > 0.01) {
            // 88 frames is 2 ms at 44100 Hz.
            if (quiet >= 88) onsets.push_back(double(i) / kRate);
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    return onsets;
}

MidiFile ReadOrFail(const std::string& smf) {
    MidiFile file;
    // A failed read is recorded as a test failure, but the file is still returned so the test goes
    // on.
    EXPECT_TRUE(ReadMidiFile(reinterpret_cast<const uint8_t*>(smf.data()), smf.size(), kRate, file));
    return file;
}

TEST(MidiSequencer, NotesStartOnTimeAcrossTempoChanges) {
    // 120 bpm: a note at 0 s for 0.5 s; 240 bpm from 1.0 s: a note there for
    // 0.125 s; 60 bpm from 1.25 s: a note there for 0.5 s.
    std::string track = MidiTempo(0, 500000) + MidiNoteOn(0, 0, 69, 100) + MidiNoteOff(480, 0, 69) +
                        MidiTempo(480, 250000) + MidiNoteOn(0, 0, 69, 100) + MidiNoteOff(240, 0, 69) +
                        MidiTempo(240, 1000000) + MidiNoteOn(0, 0, 81, 100) + MidiNoteOff(240, 0, 81) +
                        MidiEndOfTrack(0);
    // The same timing by SMPTE division: 25 frames of 40 ticks, a millisecond a tick.
    std::string smpte = MidiNoteOn(0, 0, 69, 100) + MidiNoteOff(500, 0, 69) + MidiNoteOn(500, 0, 69, 100) +
                        MidiNoteOff(125, 0, 69) + MidiNoteOn(125, 0, 81, 100) + MidiNoteOff(500, 0, 81) +
                        MidiEndOfTrack(0);
    // Format 0 at 480 ticks a quarter; in 0xE728 the high byte 0xE7 is -25 as a signed byte (25
    // frames a second) and 0x28 is 40 ticks a frame, 1000 ticks a second.
    for (const std::string& smf : {MidiFileBytes(0, 480, {track}), MidiFileBytes(0, 0xE728, {smpte})}) {
        MidiFile file = ReadOrFail(smf);
        Sf2Synth synth(kRate, 128, false);
        synth.SetFonts({SineFont()});
        MidiSequencer sequencer(file, synth);
        std::vector<float> out(size_t(kRate) * 4 * 2);
        // 480 ticks at 500000 us a quarter is 0.5 s; the tempo changes reach 1.0 s and 1.25 s, and
        // the last 240 ticks at 1000000 us end the song at 1.75 s, so Render returns about 1.75 s
        // of the 4 s asked for and then 0.
        uint32_t frames = sequencer.Render(out.data(), kRate * 4);
        EXPECT_NEAR(double(frames) / kRate, 1.75, 0.010);
        EXPECT_EQ(sequencer.Render(out.data(), 100), 0u);
        out.resize(size_t(frames) * 2);
        std::vector<double> onsets = OnsetSeconds(out);
        ASSERT_EQ(onsets.size(), 3u);
        EXPECT_NEAR(onsets[0], 0.0, 0.010);
        EXPECT_NEAR(onsets[1], 1.0, 0.010);
        EXPECT_NEAR(onsets[2], 1.25, 0.010);
        // 4410-frame windows are 0.1 s: hz[2] covers 0.2 to 0.3 s inside the first note, and
        // hz[15] covers 1.5 to 1.6 s inside key 81's note at 880 Hz.
        std::vector<double> hz = WindowedHz(out, 2, kRate, 4410);
        ASSERT_GE(hz.size(), 16u);
        EXPECT_NEAR(hz[2], 440.0, 15.0);
        EXPECT_NEAR(hz[15], 880.0, 15.0);
    }
}

TEST(MidiSequencer, ASeekLandsOnTheNoteStartingThereWithTheControllersBefore) {
    // Note 69 from 0 to 2 s, note 81 from 2 s to 3 s; volume 64 set at the start.
    std::string track = MidiTempo(0, 500000) + MidiControl(0, 0, 7, 64) + MidiNoteOn(0, 0, 69, 100) +
                        MidiNoteOff(1920, 0, 69) + MidiNoteOn(0, 0, 81, 100) + MidiNoteOff(960, 0, 81) +
                        MidiEndOfTrack(0);
    MidiFile file = ReadOrFail(MidiFileBytes(0, 480, {track}));
    Sf2Synth synth(kRate, 128, false);
    synth.SetFonts({SineFont()});
    MidiSequencer sequencer(file, synth);
    std::vector<float> straight(size_t(kRate) * 3 * 2);
    // The full three seconds are rendered first as the reference for the level after seeking.
    ASSERT_EQ(sequencer.Render(straight.data(), kRate * 3), kRate * 3);

    // Seek takes a frame position: 88200 frames is 2 s, where note 81 starts.
    sequencer.Seek(uint64_t(kRate) * 2);
    EXPECT_EQ(sequencer.Position(), uint64_t(kRate) * 2);
    std::vector<float> after(size_t(kRate) / 2 * 2);
    ASSERT_EQ(sequencer.Render(after.data(), kRate / 2), kRate / 2);
    EXPECT_NEAR(ZeroCrossingHz(after, 2, kRate), 880.0, 3.0);
    std::vector<float> expected(straight.begin() + kRate * 2 * 2, straight.begin() + (kRate * 2 + kRate / 2) * 2);
    // The level after seeking must match straight play over the same span within 1%, so volume 64
    // from the start is in force after the seek.
    EXPECT_NEAR(Rms(after, 0), Rms(expected, 0), Rms(expected, 0) * 0.01);
    // Sought back into the first note: it is not restarted (notes are not replayed).
    sequencer.Seek(kRate);
    std::vector<float> middle(size_t(kRate) / 2 * 2);
    sequencer.Render(middle.data(), kRate / 2);
    EXPECT_EQ(Peak(middle), 0.0f);
}

}  // namespace
