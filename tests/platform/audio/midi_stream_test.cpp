// MIDI streams of the audio library through bassmidi.dll: the sine font's
// notes at their pitch from memory and from files, exact length and seeks,
// the plug-in enabling MIDI for BASS_StreamCreateFile, fonts' lifetimes and
// defaults, and broken files refused.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/audio/audio_test.h"
#include "tests/platform/audio/core_support.h"
#include "tests/support/e2e.h"
#include "tests/support/midi_bytes.h"
#include "tests/tempo/audio_fixtures.h"

namespace {

// Decode-only float streams are pulled by the tests directly, without an output device.
constexpr DWORD kDecodeFloat = BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT;

// Note 69 for the first second, note 81 for the next (120 bpm, 480 ticks).
std::string TwoNotes() {
    return MidiFileBytes(0, 480,
                         {MidiTempo(0, 500000) + MidiNoteOn(0, 0, 69, 100) + MidiNoteOff(960, 0, 69) +
                          MidiNoteOn(0, 0, 81, 100) + MidiNoteOff(960, 0, 81) + MidiEndOfTrack(0)});
}

class MidiStreamTest : public ::testing::Test {
  protected:
    // The library looks for bassmidi.dll in the encoder folder, so each test points it at the
    // program's libraries and TearDown clears it again.
    void SetUp() override { AudioTestSetEncoderFolder(E2eProgramLibDir().c_str()); }
    void TearDown() override {
        // font_ is set to 0 wherever a test frees the font itself, so it is never freed twice.
        if (font_) BASS_MIDI_FontFree(font_);
        AudioTestSetEncoderFolder(nullptr);
    }
    HSOUNDFONT SineFont() {
        // Loaded once per test from a temporary file and cached in font_; a failed load returns 0
        // and fails the test that asked.
        if (!font_) font_ = BASS_MIDI_FontInit(WriteTempFile(L"sine.sf2", SineSoundFontBytes()).c_str(), BASS_UNICODE);
        EXPECT_NE(font_, 0u) << BASS_ErrorGetCode();
        return font_;
    }
    HSTREAM FromMemory(const std::string& smf, DWORD flags = kDecodeFloat, DWORD freq = 0) {
        // TRUE means memory: the stream reads from smf's buffer, so the string must outlive the
        // stream.
        return BASS_MIDI_StreamCreateFile(TRUE, smf.data(), 0, smf.size(), flags, freq);
    }
    void SetFonts(HSTREAM stream, HSOUNDFONT font) {
        BASS_MIDI_FONT f = {font, -1, 0};
        // Stream 0 sets the default for streams created later.
        ASSERT_TRUE(BASS_MIDI_StreamSetFonts(stream, &f, 1)) << BASS_ErrorGetCode();
    }
    // The sine font as the default of new streams (freed, it is none).
    void SetDefaultFont() { SetFonts(0, SineFont()); }
    HSOUNDFONT font_ = 0;
};

// The pitch of every second of a stream's output.
std::vector<double> SecondsHz(const std::vector<float>& samples, DWORD rate) {
    // Windows of rate frames, one second each, so a two-second file gives exactly two pitches.
    return WindowedHz(samples, 2, rate, rate);
}

TEST_F(MidiStreamTest, NotesSoundAtTheirPitchForTheFilesExactLength) {
    const std::string smf = TwoNotes();
    const std::wstring path = WriteTempFile(L"two notes.mid", smf);
    SetDefaultFont();
    struct Case {
        const char* name;
        bool fromFile;
        DWORD flags;
        DWORD freq;
    };
    const Case cases[] = {
        {"memory, float, linear", false, kDecodeFloat, 0},
        {"memory, float, sinc, 48000 Hz", false, kDecodeFloat | BASS_MIDI_SINCINTER, 48000},
        {"path, 16-bit", true, BASS_STREAM_DECODE | BASS_UNICODE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A freq of 0 keeps the library's 44100 Hz, as rate below assumes.
        HSTREAM stream = c.fromFile ? BASS_MIDI_StreamCreateFile(FALSE, path.c_str(), 0, 0, c.flags, c.freq)
                                    : FromMemory(smf, c.flags, c.freq);
        ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
        // Sets the font on the stream too, not only as the default.
        SetFonts(stream, SineFont());
        BASS_CHANNELINFO info;
        ASSERT_TRUE(BASS_ChannelGetInfo(stream, &info));
        DWORD rate = c.freq ? c.freq : 44100;
        EXPECT_EQ(info.ctype, DWORD(BASS_CTYPE_STREAM_MIDI));
        EXPECT_EQ(info.freq, rate);
        EXPECT_EQ(info.chans, 2u);
        // A stereo frame is 8 bytes as float and 4 as 16-bit.
        QWORD frameBytes = (c.flags & BASS_SAMPLE_FLOAT) ? 8 : 4;
        // Two notes of 960 ticks at 120 bpm last 2 s, so the length is rate × 2 frames; for float
        // at 44100 Hz that is 705600 bytes.
        EXPECT_EQ(BASS_ChannelGetLength(stream, BASS_POS_BYTE), QWORD(rate) * 2 * frameBytes);
        std::vector<float> samples = PullAll(stream);
        // Two seconds of stereo: rate × 2 frames × 2 channels.
        EXPECT_EQ(samples.size(), size_t(rate) * 2 * 2);
        std::vector<double> hz = SecondsHz(samples, rate);
        ASSERT_EQ(hz.size(), 2u);
        EXPECT_NEAR(hz[0], 440.0, 2.0);
        EXPECT_NEAR(hz[1], 880.0, 2.0);
        BASS_StreamFree(stream);
    }
}

TEST_F(MidiStreamTest, ASeekToTwoSecondsLandsOnTheNoteStartingThere) {
    // The first note lasts 1920 ticks, 2 s, so a seek to 2 s lands exactly on the 880 Hz note and
    // 1 s is left.
    const std::string smf =
        MidiFileBytes(0, 480, {MidiTempo(0, 500000) + MidiNoteOn(0, 0, 69, 100) + MidiNoteOff(1920, 0, 69) +
                               MidiNoteOn(0, 0, 81, 100) + MidiNoteOff(960, 0, 81) + MidiEndOfTrack(0)});
    SetDefaultFont();
    HSTREAM stream = FromMemory(smf);
    ASSERT_NE(stream, 0u);
    // Decoding 4410 first means the seek is made from a stream that has already rendered sound.
    Pull(stream, 4410);
    ASSERT_TRUE(BASS_ChannelSetPosition(stream, BASS_ChannelSeconds2Bytes(stream, 2.0), BASS_POS_BYTE));
    EXPECT_NEAR(BASS_ChannelBytes2Seconds(stream, BASS_ChannelGetPosition(stream, BASS_POS_BYTE)), 2.0, 0.001);
    std::vector<float> rest = PullAll(stream);
    // One second of stereo is left after the seek.
    EXPECT_EQ(rest.size(), size_t(44100) * 2);
    EXPECT_NEAR(ZeroCrossingHz(rest, 2, 44100), 880.0, 2.0);
    BASS_StreamFree(stream);
}

TEST_F(MidiStreamTest, FileStreamsOpenMidiByContentOnlyAfterThePluginIsLoaded) {
    // The wrong extension shows that the plug-in picks MIDI by content, not by file name.
    const std::wstring path = WriteTempFile(L"not really.wav", TwoNotes());
    const std::wstring rmid = WriteTempFile(L"wrapped.rmi", RmidFileBytes(TwoNotes()));
    // Before the plug-in is loaded the core library does not recognise MIDI and gives a format
    // error.
    EXPECT_EQ(BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_UNICODE | kDecodeFloat), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEFORM);

    HPLUGIN plugin = LoadPluginForTest(L"bassmidi.dll");
    ASSERT_NE(plugin, 0u) << BASS_ErrorGetCode();
    BASS_MIDI_FONT font = {SineFont(), -1, 0};
    // A default font is needed, because without one a MIDI stream is refused with
    // BASS_ERROR_NOFONT.
    ASSERT_TRUE(BASS_MIDI_StreamSetFonts(0, &font, 1));
    for (const std::wstring& file : {path, rmid}) {
        HSTREAM stream = BASS_StreamCreateFile(FALSE, file.c_str(), 0, 0, BASS_UNICODE | kDecodeFloat);
        ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
        BASS_CHANNELINFO info;
        ASSERT_TRUE(BASS_ChannelGetInfo(stream, &info));
        EXPECT_EQ(info.ctype, DWORD(BASS_CTYPE_STREAM_MIDI));
        // The plug-in handle recorded on the stream shows that the plug-in, not the core, opened
        // the file.
        EXPECT_EQ(info.plugin, plugin);
        std::vector<double> hz = SecondsHz(PullAll(stream), 44100);
        ASSERT_EQ(hz.size(), 2u);
        EXPECT_NEAR(hz[0], 440.0, 2.0);
        BASS_StreamFree(stream);
    }
}

TEST_F(MidiStreamTest, AStreamOpensOnlyWithAFontAndAFontFreedWhilePlayingPlaysOn) {
    // Nothing has set a default font at this point in the test, so opening fails.
    EXPECT_EQ(FromMemory(TwoNotes()), 0u) << "no default font";
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_NOFONT);
    HSOUNDFONT font = SineFont();
    SetDefaultFont();
    HSTREAM playing = FromMemory(TwoNotes());
    ASSERT_NE(playing, 0u) << BASS_ErrorGetCode();
    ASSERT_TRUE(BASS_MIDI_FontFree(font));
    // Cleared so TearDown does not free it again; the second free below fails with
    // BASS_ERROR_HANDLE.
    font_ = 0;
    EXPECT_FALSE(BASS_MIDI_FontFree(font));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);

    std::vector<float> heard = PullAll(playing);
    // Only the first second is checked: the stream opened before the free still plays the 440 Hz
    // note.
    EXPECT_NEAR(ZeroCrossingHz(std::vector<float>(heard.begin(), heard.begin() + 44100 * 2), 2, 44100), 440.0, 2.0);
    BASS_StreamFree(playing);
    // The freed font is no longer a default.
    EXPECT_EQ(FromMemory(TwoNotes()), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_NOFONT);
}

TEST_F(MidiStreamTest, AFileOpensWhenTheFontPlaysAnyOfItsNotes) {
    // Each case shows whether the check at open time counts a note the font can only play by
    // fallback.
    SetDefaultFont();  // bank 0 program 0 only, no drum kit
    auto note = [](const std::string& before, int channel) {
        return before + MidiNoteOn(0, channel, 69, 100) + MidiNoteOff(480, channel, 69) + MidiEndOfTrack(0);
    };
    const std::string program5 = MidiEventBytes(0, {char(0xC0), 5});
    struct Case {
        const char* name;
        std::vector<std::string> tracks;
        // Channel 9 holds drums, which this font has no kit for, so a file of drum notes alone
        // gets BASS_ERROR_NOFONT.
        bool sounds;  // else refused
    };
    const Case cases[] = {
        {"program 5 falls back to program 0", {note(program5, 0)}, true},
        {"bank 3 falls back to bank 0", {note(MidiControl(0, 0, 0, 3), 0)}, true},
        {"drums only, and no drum kit", {note("", 9)}, false},
        {"drums and one piano note", {note("", 9), note(program5, 1)}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HSTREAM stream = FromMemory(MidiFileBytes(1, 480, c.tracks));
        EXPECT_EQ(stream != 0, c.sounds);
        if (stream) {
            // A peak above 0.05 shows that the fallback note really sounds, and not only that the
            // stream opened.
            EXPECT_GT(Peak(PullAll(stream)), 0.05f);
        } else {
            EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_NOFONT);
        }
        // Called for refused streams too, where the handle is 0.
        BASS_StreamFree(stream);
    }
    // A file without notes needs only a font.
    HSTREAM quiet = FromMemory(MidiFileBytes(0, 480, {MidiTempo(0, 500000) + MidiEndOfTrack(480)}));
    EXPECT_NE(quiet, 0u) << BASS_ErrorGetCode();
    BASS_StreamFree(quiet);
}

TEST_F(MidiStreamTest, DefaultFontsSurviveTheLibrarysRestart) {
    {
        // Inside this block the library is set up and shut down; the default set here must outlast
        // that.
        AudioSession session;
        ASSERT_TRUE(session.ok());
        BASS_MIDI_FONT entry = {SineFont(), -1, 0};
        ASSERT_TRUE(BASS_MIDI_StreamSetFonts(0, &entry, 1));
    }
    AudioSession again;
    ASSERT_TRUE(again.ok());
    HSTREAM stream = FromMemory(TwoNotes());
    ASSERT_NE(stream, 0u);
    EXPECT_NEAR(SecondsHz(PullAll(stream), 44100).at(0), 440.0, 2.0);
    BASS_StreamFree(stream);
}

// Sixteen notes, 48 to 78 in whole steps, all struck at tick 0 and sounding for 960 ticks.
TEST_F(MidiStreamTest, TheVoiceLimitAppliesToLaterStreams) {
    std::string chord = MidiTempo(0, 500000);
    for (int n = 0; n < 16; ++n) chord += MidiNoteOn(0, 0, 48 + 2 * n, 100);
    chord += MidiNoteOff(960, 0, 48) + MidiEndOfTrack(0);
    BASS_MIDI_FONT entry = {SineFont(), -1, 0};
    ASSERT_TRUE(BASS_MIDI_StreamSetFonts(0, &entry, 1));
    float peaks[2];
    for (DWORD voices : {1u, 128u}) {
        // The voice limit is read when a stream is created, so it is set before each stream.
        ASSERT_TRUE(BASS_SetConfig(BASS_CONFIG_MIDI_VOICES, voices));
        HSTREAM stream = FromMemory(MidiFileBytes(0, 480, {chord}));
        ASSERT_NE(stream, 0u);
        std::vector<float> out = PullAll(stream);
        // Index 0 holds the one-voice peak and index 1 the 128-voice peak.
        peaks[voices > 1] = Peak(out);
        if (voices == 1) {
            // Only the last note struck sounds.
            EXPECT_NEAR(ZeroCrossingHz(out, 2, 44100), 440.0 * std::pow(2.0, (78 - 69) / 12.0), 2.0);
        }
        BASS_StreamFree(stream);
    }
    // Sixteen voices summed must peak at more than four times one voice.
    EXPECT_GT(peaks[1], peaks[0] * 4);
    // The setting is global, so it is put back at 128 for later tests.
    BASS_SetConfig(BASS_CONFIG_MIDI_VOICES, 128);
}

TEST_F(MidiStreamTest, BrokenFilesAndFontsGiveTheFormatError) {
    const std::string track = MidiNoteOn(0, 0, 60, 100) + MidiNoteOff(96, 0, 60) + MidiEndOfTrack(0);
    // The same track-length patch as in the reader tests, so the plug-in refuses what the reader
    // refuses.
    std::string trackPastEnd = MidiFileBytes(0, 96, {track});
    trackPastEnd[21] = char(track.size() + 10);
    const std::string font = SineSoundFontBytes();
    struct Case {
        const char* name;
        bool isFont;
        std::string bytes;
    };
    const Case cases[] = {
        {"truncated font", true, font.substr(0, font.size() / 2)},
        {"sample beyond sdta", true, SineSoundFontBytes(SineFontSamples(), 1, 2, kSineFontFrames + 47)},
        {"not a font", true, TwoNotes()},
        {"track past the end", false, trackPastEnd},
        {"no tracks", false, MidiFileBytes(1, 96, {})},
        {"five-byte length", false, MidiFileBytes(0, 96, {std::string("\x80\x80\x80\x80\x00\x90\x3C\x40", 8)})},
        {"not MIDI", false, font},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.isFont) {
            // Broken fonts are refused when they are loaded, with the same error code that broken
            // MIDI files get.
            EXPECT_EQ(BASS_MIDI_FontInit(WriteTempFile(L"broken.sf2", c.bytes).c_str(), BASS_UNICODE), 0u);
        } else {
            EXPECT_EQ(FromMemory(c.bytes), 0u);
        }
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEFORM);
    }
}

TEST(MidiStreamWithoutTheDll, MidiCallsAreNotAvailable) {
    // Pointing the folder at a file rather than a directory leaves no bassmidi.dll to load.
    AudioTestSetEncoderFolder(WriteTempFile(L"empty.txt", "").c_str());  // a folder without the DLL
    const std::string smf = TwoNotes();
    EXPECT_EQ(BASS_MIDI_StreamCreateFile(TRUE, smf.data(), 0, smf.size(), kDecodeFloat, 0), 0u);
    // Without the DLL, both MIDI calls give BASS_ERROR_NOTAVAIL rather than a format error.
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_NOTAVAIL);
    EXPECT_EQ(BASS_MIDI_FontInit(WriteTempFile(L"sine.sf2", SineSoundFontBytes()).c_str(), BASS_UNICODE), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_NOTAVAIL);
    // Cleared again, since the folder setting would otherwise carry over into later tests.
    AudioTestSetEncoderFolder(nullptr);
}

}  // namespace
