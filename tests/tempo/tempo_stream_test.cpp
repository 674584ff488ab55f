// The audio library's tempo stream over SoundTouch, read as a decoding
// stream so that what it makes is measured in samples, not by the clock.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "platform/audio/audio_library.h"
#include "tests/tempo/audio_fixtures.h"

namespace {

// Decode-only channels are never played; the tempo stream built with these flags hands out 32-bit
// float samples that the tests pull themselves.
constexpr DWORD kDecodeFloat = BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT;

HSTREAM OpenSource(const std::wstring& path) {
    return BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_UNICODE | BASS_STREAM_DECODE);
}

// Integer division turns the sample count into frames before dividing by the rate: 441000 stereo
// floats are 220500 frames, which at 44100 Hz is 5.0 s.
double Seconds(const std::vector<float>& samples, DWORD channels, DWORD rate) {
    return static_cast<double>(samples.size() / channels) / rate;
}

const std::wstring& TenSecondSine() {
    // The static initialiser runs once, so every test shares one written file and later calls only
    // return its path.
    static const std::wstring path = [] {
        SineWav wav;
        wav.seconds = 10.0;
        return WriteSineWav(L"sine10.wav", wav);
    }();
    return path;
}

// The sync hands back the int registered as user data; each call adds one, so the test can count
// how often the end was reported.
void CALLBACK CountEnd(HSYNC, DWORD, DWORD, void* user) { ++*static_cast<int*>(user); }

struct StretchCase {
    const char* name;
    DWORD attrib;
    float value;
    // Expected output length in seconds.
    double seconds;  // output length
    // Expected frequency measured in the output.
    double hz;       // output frequency of the 440 Hz input
};

// What each attribute does to a 10 s, 440 Hz sine: tempo changes the length
// only, pitch the frequency only, the rate both.
const StretchCase kStretchCases[] = {
    {"tempo +100", BASS_ATTRIB_TEMPO, 100.0f, 5.0, 440.0},
    {"tempo -50", BASS_ATTRIB_TEMPO, -50.0f, 20.0, 440.0},
    {"pitch +12", BASS_ATTRIB_TEMPO_PITCH, 12.0f, 10.0, 880.0},
    {"pitch -12", BASS_ATTRIB_TEMPO_PITCH, -12.0f, 10.0, 220.0},
    {"rate 1.5", BASS_ATTRIB_TEMPO_FREQ, 1.5f * 44100.0f, 10.0 / 1.5, 660.0},
};

TEST(TempoStream, StretchesLengthAndPitchAsTheAttributesSay) {
    for (const StretchCase& c : kStretchCases) {
        SCOPED_TRACE(c.name);
        HSTREAM source = OpenSource(TenSecondSine());
        ASSERT_NE(source, 0u);
        // With BASS_FX_FREESOURCE, freeing the tempo stream also frees the source, so each case
        // frees only the tempo handle.
        HSTREAM tempo = BASS_FX_TempoCreate(source, kDecodeFloat | BASS_FX_FREESOURCE);
        ASSERT_NE(tempo, 0u) << BASS_ErrorGetCode();
        ASSERT_TRUE(BASS_ChannelSetAttribute(tempo, c.attrib, c.value));
        int ends = 0;
        ASSERT_NE(BASS_ChannelSetSync(tempo, BASS_SYNC_END, 0, CountEnd, &ends), 0u);
        std::vector<float> out = PullAll(tempo);
        // Exactly one call: the end sync fires once, and only once the stream has run out.
        EXPECT_EQ(ends, 1);  // the end sync, once, when the last sample has been delivered
        // The tolerance is 1% of the expected length, so the "tempo +100" case accepts 5.0 s ±
        // 0.05 s.
        EXPECT_NEAR(Seconds(out, 2, 44100), c.seconds, c.seconds * 0.01);
        // The tolerance is 1.5% of the expected frequency, so "pitch +12" accepts 880 Hz ± 13.2
        // Hz.
        EXPECT_NEAR(ZeroCrossingHz(out, 2, 44100), c.hz, c.hz * 0.015);
        // Once everything has come out the stream says it has ended.
        float sample;
        // A read after the end must return the library's failure value, (DWORD)-1, and not 0
        // bytes; a return of 0 means no data yet, as in the stalled-source test.
        EXPECT_EQ(BASS_ChannelGetData(tempo, &sample, sizeof(sample) | BASS_DATA_FLOAT), static_cast<DWORD>(-1));
        EXPECT_TRUE(BASS_StreamFree(tempo));
    }
}

TEST(TempoStream, A16BitStreamGivesTheSameSound) {
    HSTREAM tempo = BASS_FX_TempoCreate(OpenSource(TenSecondSine()), BASS_STREAM_DECODE | BASS_FX_FREESOURCE);
    ASSERT_NE(tempo, 0u);
    BASS_CHANNELINFO info{};
    ASSERT_TRUE(BASS_ChannelGetInfo(tempo, &info));
    EXPECT_FALSE(info.flags & BASS_SAMPLE_FLOAT);
    BASS_ChannelSetAttribute(tempo, BASS_ATTRIB_TEMPO, 100.0f);
    std::vector<float> out = PullAll(tempo);
    EXPECT_NEAR(Seconds(out, 2, 44100), 5.0, 0.05);
    EXPECT_NEAR(ZeroCrossingHz(out, 2, 44100), 440.0, 440.0 * 0.015);
    // 16000 / 32768 is about 0.488, and the measured peak may differ from it by 0.05.
    EXPECT_NEAR(Peak(out), 16000.0f / 32768.0f, 0.05f);
    BASS_StreamFree(tempo);
}

TEST(TempoStream, PreventClickFadesInAfterASeek) {
    HSTREAM tempo = BASS_FX_TempoCreate(OpenSource(TenSecondSine()), kDecodeFloat | BASS_FX_FREESOURCE);
    ASSERT_NE(tempo, 0u);
    // A value of 1 turns the option on before any data flows.
    BASS_ChannelSetAttribute(tempo, BASS_ATTRIB_TEMPO_OPTION_PREVENT_CLICK, 1.0f);
    // One second is pulled first so that the seek happens in a stream that is already producing
    // sound.
    Pull(tempo, 44100);
    // A place where the tone is far from a zero crossing.
    ASSERT_TRUE(
        BASS_ChannelSetPosition(tempo, BASS_ChannelSeconds2Bytes(tempo, 4.1234), BASS_POS_BYTE | BASS_POS_FLUSH));
    // The 4410 frames are 0.1 s of stereo audio, which is why 8820 floats are expected.
    std::vector<float> after = Pull(tempo, 4410);
    ASSERT_EQ(after.size(), 4410u * 2);
    // The first milliseconds rise from silence; from 5 ms on the tone is whole.
    std::vector<float> first(after.begin(), after.begin() + 2 * 22);
    // Starts at frame 441, 10 ms in, where the tone must be back near its full level.
    std::vector<float> later(after.begin() + 2 * 441, after.end());
    EXPECT_LT(Peak(first), 0.05f);
    EXPECT_GT(Peak(later), 0.45f);
    BASS_StreamFree(tempo);
}

TEST(TempoStream, LengthAndPositionAreOnTheSourcesTimeline) {
    HSTREAM source = OpenSource(TenSecondSine());
    HSTREAM tempo = BASS_FX_TempoCreate(source, kDecodeFloat | BASS_FX_FREESOURCE);
    ASSERT_NE(tempo, 0u);
    BASS_ChannelSetAttribute(tempo, BASS_ATTRIB_TEMPO, 100.0f);
    // At double tempo the reported length is still the source's 10 s, not the 5 s that will come
    // out.
    EXPECT_NEAR(BASS_ChannelBytes2Seconds(tempo, BASS_ChannelGetLength(tempo, BASS_POS_BYTE)), 10.0, 0.001);

    // 2.5 s of output at twice the speed is 5 s of the source.
    std::vector<float> out = Pull(tempo, 44100 * 5 / 2);
    // 44100 × 5 / 2 is 110250 frames, which is 220500 floats, or 44100 × 5.
    ASSERT_EQ(out.size(), 44100u * 5);
    EXPECT_NEAR(BASS_ChannelBytes2Seconds(tempo, BASS_ChannelGetPosition(tempo, BASS_POS_BYTE)), 5.0, 0.02);

    // A seek names a place of the source; the rest of the source follows.
    ASSERT_TRUE(BASS_ChannelSetPosition(tempo, BASS_ChannelSeconds2Bytes(tempo, 8.0), BASS_POS_BYTE | BASS_POS_FLUSH));
    // Straight after a flushing seek the position is exactly the requested source time.
    EXPECT_NEAR(BASS_ChannelBytes2Seconds(tempo, BASS_ChannelGetPosition(tempo, BASS_POS_BYTE)), 8.0, 0.001);
    std::vector<float> rest = PullAll(tempo);
    // The last 2 s of the source, played at double speed, come out as 1 s.
    EXPECT_NEAR(Seconds(rest, 2, 44100), 1.0, 0.02);
    // After the final read, the position has reached the source's full length.
    EXPECT_NEAR(BASS_ChannelBytes2Seconds(tempo, BASS_ChannelGetPosition(tempo, BASS_POS_BYTE)), 10.0, 0.001);
    BASS_StreamFree(tempo);
}

TEST(TempoStream, AFlushingSeekDropsWhatWasBuffered) {
    // 5 s of sine, then 5 s of silence: after a seek into the silence
    // nothing of the sine SoundTouch held may come out.
    SineWav wav;
    wav.seconds = 5.0;
    wav.silenceSeconds = 5.0;
    HSTREAM source = OpenSource(WriteSineWav(L"sine_then_silence.wav", wav));
    HSTREAM tempo = BASS_FX_TempoCreate(source, kDecodeFloat | BASS_FX_FREESOURCE);
    ASSERT_NE(tempo, 0u);
    // A tempo of +50 plays 1.5 times as fast, so the first second of output covers 1.5 s of source
    // and lies inside the sine.
    BASS_ChannelSetAttribute(tempo, BASS_ATTRIB_TEMPO, 50.0f);
    EXPECT_GT(Peak(Pull(tempo, 44100)), 0.3f);
    // 7 s is inside the silent half; the flush must throw away the sine that was already buffered.
    ASSERT_TRUE(BASS_ChannelSetPosition(tempo, BASS_ChannelSeconds2Bytes(tempo, 7.0), BASS_POS_BYTE | BASS_POS_FLUSH));
    std::vector<float> after = Pull(tempo, 22050);
    ASSERT_EQ(after.size(), 22050u * 2);
    // Any sine left in the buffer would show a peak far above 0.001.
    EXPECT_LT(Peak(after), 0.001f);
    BASS_StreamFree(tempo);
}

TEST(TempoStream, AnyOptionValueFromASettingsFileIsMadeSafe) {
    const DWORD options[] = {
        BASS_ATTRIB_TEMPO_OPTION_USE_AA_FILTER, BASS_ATTRIB_TEMPO_OPTION_AA_FILTER_LENGTH,
        BASS_ATTRIB_TEMPO_OPTION_USE_QUICKALGO, BASS_ATTRIB_TEMPO_OPTION_SEQUENCE_MS,
        BASS_ATTRIB_TEMPO_OPTION_SEEKWINDOW_MS, BASS_ATTRIB_TEMPO_OPTION_OVERLAP_MS,
        BASS_ATTRIB_TEMPO_OPTION_PREVENT_CLICK,
    };
    // The values include negatives, zero, small odd sizes, and numbers too large or infinite for
    // any option.
    const float values[] = {
        -1e9f, -1.0f, 0.0f, 1.0f, 7.0f, 13.0f, 129.0f, 1e9f, std::numeric_limits<float>::infinity()};
    SineWav wav;
    wav.seconds = 2.0;
    const std::wstring path = WriteSineWav(L"sine2.wav", wav);
    for (float v : values) {
        SCOPED_TRACE(v);
        HSTREAM tempo = BASS_FX_TempoCreate(OpenSource(path), kDecodeFloat | BASS_FX_FREESOURCE);
        ASSERT_NE(tempo, 0u);
        // The setter must accept every option with every value, even ones it then has to correct.
        for (DWORD option : options) EXPECT_TRUE(BASS_ChannelSetAttribute(tempo, option, v));
        BASS_ChannelSetAttribute(tempo, BASS_ATTRIB_TEMPO, 30.0f);
        BASS_ChannelSetAttribute(tempo, BASS_ATTRIB_TEMPO_PITCH, 2.0f);
        // After the settings are made safe, a second of changed tempo and pitch must still carry
        // sound.
        EXPECT_GT(Peak(Pull(tempo, 44100)), 0.1f);
        BASS_StreamFree(tempo);
    }
}

TEST(TempoStream, TheFilterLengthIsRoundedToWhatSoundTouchTakes) {
    // Each pair is a value given and the value read back; the cases expect results held to 8..128
    // and moved to a nearby multiple of 8, so 13 becomes 16 and 33 becomes 32.
    const std::pair<float, float> lengths[] = {{32, 32}, {13, 16}, {33, 32}, {7, 8}, {0, 8}, {-40, 8}, {1000, 128}};
    HSTREAM tempo = BASS_FX_TempoCreate(OpenSource(TenSecondSine()), kDecodeFloat | BASS_FX_FREESOURCE);
    ASSERT_NE(tempo, 0u);
    for (const auto& [given, kept] : lengths) {
        float value = 0;
        ASSERT_TRUE(BASS_ChannelSetAttribute(tempo, BASS_ATTRIB_TEMPO_OPTION_AA_FILTER_LENGTH, given));
        ASSERT_TRUE(BASS_ChannelGetAttribute(tempo, BASS_ATTRIB_TEMPO_OPTION_AA_FILTER_LENGTH, &value));
        EXPECT_EQ(value, kept) << given;
    }
    BASS_StreamFree(tempo);
}

TEST(TempoStream, OwnsItsSourceOnlyWhenAskedTo) {
    HSTREAM owned = OpenSource(TenSecondSine());
    HSTREAM tempo = BASS_FX_TempoCreate(owned, kDecodeFloat | BASS_FX_FREESOURCE);
    ASSERT_NE(tempo, 0u);
    BASS_StreamFree(tempo);
    BASS_CHANNELINFO info;
    // The source was freed along with the tempo stream, so its handle is no longer known.
    EXPECT_FALSE(BASS_ChannelGetInfo(owned, &info));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);

    HSTREAM kept = OpenSource(TenSecondSine());
    // Without BASS_FX_FREESOURCE the source must outlive the tempo stream and is freed separately.
    tempo = BASS_FX_TempoCreate(kept, kDecodeFloat);
    ASSERT_NE(tempo, 0u);
    BASS_StreamFree(tempo);
    EXPECT_TRUE(BASS_ChannelGetInfo(kept, &info));
    BASS_StreamFree(kept);
}

TEST(TempoStream, AStreamThatCannotBeMadeLeavesTheSourceAlone) {
    NullAudioSession audio;
    ASSERT_TRUE(audio.ok());
    // A played stream cannot feed a tempo stream.
    HSTREAM played = BASS_StreamCreateFile(FALSE, TenSecondSine().c_str(), 0, 0, BASS_UNICODE);
    ASSERT_NE(played, 0u);
    EXPECT_EQ(BASS_FX_TempoCreate(played, kDecodeFloat | BASS_FX_FREESOURCE), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DECODE);
    BASS_CHANNELINFO info;
    // The failed creation leaves the source open, even though BASS_FX_FREESOURCE was passed.
    EXPECT_TRUE(BASS_ChannelGetInfo(played, &info));
    BASS_StreamFree(played);

    // A played tempo stream needs the library started.
    BASS_Free();
    HSTREAM source = OpenSource(TenSecondSine());
    // The tempo stream is requested without BASS_STREAM_DECODE, which needs an initialised device;
    // after BASS_Free this fails with BASS_ERROR_INIT.
    EXPECT_EQ(BASS_FX_TempoCreate(source, BASS_SAMPLE_FLOAT | BASS_FX_FREESOURCE), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
    EXPECT_TRUE(BASS_ChannelGetInfo(source, &info));
    BASS_StreamFree(source);
}

TEST(TempoStream, TagsBitrateAndInformationAreTheSources) {
    SineWav wav;
    wav.riffTitle = "Tempo Title";
    std::wstring path = WriteSineWav(L"titled.wav", wav);
    HSTREAM source = OpenSource(path);
    HSTREAM tempo = BASS_FX_TempoCreate(source, kDecodeFloat | BASS_FX_FREESOURCE);
    ASSERT_NE(tempo, 0u);

    const char* block = BASS_ChannelGetTags(tempo, BASS_TAG_RIFF_INFO);
    ASSERT_NE(block, nullptr);
    DWORD length = AudioChannelGetTagsLength(tempo, BASS_TAG_RIFF_INFO);
    ASSERT_EQ(length, AudioChannelGetTagsLength(source, BASS_TAG_RIFF_INFO));
    // The tempo stream returns byte-for-byte the same RIFF INFO block as its source.
    EXPECT_EQ(std::memcmp(block, BASS_ChannelGetTags(source, BASS_TAG_RIFF_INFO), length), 0);
    EXPECT_NE(std::string(block, length).find("Tempo Title"), std::string::npos);
    // The file has no ID3v2 tag, so none is reported through the tempo stream either.
    EXPECT_EQ(BASS_ChannelGetTags(tempo, BASS_TAG_ID3V2), nullptr);

    float sourceKbps = 0, tempoKbps = 0;
    ASSERT_TRUE(BASS_ChannelGetAttribute(source, BASS_ATTRIB_BITRATE, &sourceKbps));
    ASSERT_TRUE(BASS_ChannelGetAttribute(tempo, BASS_ATTRIB_BITRATE, &tempoKbps));
    // The bitrate is taken over from the source, and a value above 1000 kbps rules out a zero or
    // empty answer.
    EXPECT_GT(tempoKbps, 1000.0f);
    EXPECT_EQ(tempoKbps, sourceKbps);

    BASS_CHANNELINFO s{}, t{};
    ASSERT_TRUE(BASS_ChannelGetInfo(source, &s));
    ASSERT_TRUE(BASS_ChannelGetInfo(tempo, &t));
    EXPECT_EQ(t.freq, s.freq);
    EXPECT_EQ(t.chans, s.chans);
    // The channel type is the source's file type, not a type of its own.
    EXPECT_EQ(t.ctype, static_cast<DWORD>(BASS_CTYPE_STREAM_FILE));
    ASSERT_NE(t.filename, nullptr);
    EXPECT_STREQ(t.filename, s.filename);
    // The sample format comes from the tempo stream's own flags, not from the source.
    EXPECT_TRUE(t.flags & BASS_SAMPLE_FLOAT);
    BASS_StreamFree(tempo);
}

// A source that has nothing for a while (an internet stream waiting for
// data), then a second of sine, then ends.
struct StallingSource {
    // The number of calls that return no data before the sine starts.
    int emptyCalls = 3;
    // Exactly one second of frames at 44100 Hz.
    size_t framesLeft = 44100;
    double phase = 0.0;
    static DWORD CALLBACK Proc(HSTREAM, void* buffer, DWORD length, void* user) {
        auto* s = static_cast<StallingSource*>(user);
        if (s->emptyCalls > 0) {
            --s->emptyCalls;
            return 0;
        }
        float* out = static_cast<float*>(buffer);
        // One stereo float frame takes 8 bytes (2 channels × 4), so a request of 8192 bytes gives
        // 1024 frames, or fewer near the end.
        size_t frames = std::min<size_t>(length / 8, s->framesLeft);
        // Each frame advances the phase by 2π·440/44100, which keeps a 440 Hz tone continuous
        // across calls.
        for (size_t i = 0; i < frames; ++i, s->phase += 2.0 * 3.14159265358979323846 * 440.0 / 44100.0)
            out[2 * i] = out[2 * i + 1] = static_cast<float>(0.5 * std::sin(s->phase));
        s->framesLeft -= frames;
        // The call that uses up the last frame also sets BASS_STREAMPROC_END, so no extra empty
        // call is needed to signal the end.
        return static_cast<DWORD>(frames * 8) | (s->framesLeft == 0 ? BASS_STREAMPROC_END : 0);
    }
};

TEST(TempoStream, AStalledSourceDoesNotEndTheStream) {
    StallingSource stalling;
    HSTREAM source = BASS_StreamCreate(44100, 2, kDecodeFloat, StallingSource::Proc, &stalling);
    ASSERT_NE(source, 0u);
    HSTREAM tempo = BASS_FX_TempoCreate(source, kDecodeFloat | BASS_FX_FREESOURCE);
    ASSERT_NE(tempo, 0u);
    float buffer[1024];
    for (int i = 0; i < 3; ++i) {
        // While the source returns nothing, the tempo stream gives 0 bytes but keeps running
        // instead of ending.
        EXPECT_EQ(BASS_ChannelGetData(tempo, buffer, sizeof(buffer) | BASS_DATA_FLOAT), 0u);
        EXPECT_NE(BASS_ChannelIsActive(tempo), static_cast<DWORD>(BASS_ACTIVE_STOPPED));
    }
    std::vector<float> out = PullAll(tempo);
    // At the default tempo, the one second of sine comes out as one second.
    EXPECT_NEAR(Seconds(out, 2, 44100), 1.0, 0.01);
    // The stream counts as stopped only after the source has ended and everything has been pulled.
    EXPECT_EQ(BASS_ChannelIsActive(tempo), static_cast<DWORD>(BASS_ACTIVE_STOPPED));
    BASS_StreamFree(tempo);
}

}  // namespace
