// Decoding files through FFmpeg: each format gives the expected length and
// content (a 440 Hz sine) as 16-bit and as float samples, and bad files
// fail with the error their open failure maps to.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/platform/audio/core_support.h"
#include "tests/support/read_to_end.h"

namespace {

struct Format {
    const wchar_t* file;
    const wchar_t* plugin;  // null: built in
    DWORD freq;
    double lengthTolerance;  // seconds the container's length may differ by before decoding
    float kbps;              // the bitrate it was made with, 0 for a variable one
};

const Format kFormats[] = {
    {L"sine.wav", nullptr, 44100, 0.0, 1411},
    {L"sine.mp3", nullptr, 44100, 0.015, 128},  // the encoder's end padding is known only at the end
    {L"tagged.mp3", nullptr, 44100, 0.015, 128},
    {L"sine.ogg", nullptr, 44100, 0.0, 0},
    {L"sine.flac", L"bassflac.dll", 44100, 0.0, 0},
    {L"sine.opus", L"bassopus.dll", 48000, 0.0, 0},
};

// Decodes a whole channel into float samples.
std::vector<float> DecodeAll(HSTREAM s, bool asFloat, DWORD chans) { return E2eReadToEnd(s, asFloat); }

// The sine's frequency from the left channel's upward zero crossings.
double Frequency(const std::vector<float>& samples, DWORD chans, DWORD freq) {
    int crossings = 0;
    size_t first = 0, last = 0;
    for (size_t i = chans; i < samples.size(); i += chans) {
        if (samples[i - chans] < 0.0f && samples[i] >= 0.0f) {
            if (!crossings) first = i / chans;
            last = i / chans;
            ++crossings;
        }
    }
    if (crossings < 2) return 0.0;
    return (crossings - 1) * static_cast<double>(freq) / static_cast<double>(last - first);
}

float Peak(const std::vector<float>& samples) {
    float peak = 0.0f;
    for (float v : samples) peak = std::max(peak, std::fabs(v));
    return peak;
}

class AudioDecode : public ::testing::TestWithParam<Format> {};

TEST_P(AudioDecode, GivesTheLengthAndTheSineAs16BitAndFloat) {
    const Format& f = GetParam();
    if (f.plugin) {
        ASSERT_NE(LoadPluginForTest(f.plugin), 0u);
    }
    for (bool asFloat : {false, true}) {
        SCOPED_TRACE(asFloat ? "float" : "16-bit");
        DWORD flags = BASS_UNICODE | BASS_STREAM_DECODE | (asFloat ? BASS_SAMPLE_FLOAT : 0);
        HSTREAM s = BASS_StreamCreateFile(FALSE, CoreFixture(f.file).c_str(), 0, 0, flags);
        ASSERT_NE(s, 0u) << BASS_ErrorGetCode();
        BASS_CHANNELINFO info;
        ASSERT_TRUE(BASS_ChannelGetInfo(s, &info));
        EXPECT_EQ(info.freq, f.freq);
        EXPECT_EQ(info.chans, 2u);
        EXPECT_EQ(info.flags & BASS_SAMPLE_FLOAT, asFloat ? (DWORD)BASS_SAMPLE_FLOAT : 0u);
        EXPECT_NE(info.flags & BASS_STREAM_DECODE, 0u);
        const DWORD frameBytes = 2 * (asFloat ? 4 : 2);
        QWORD length = BASS_ChannelGetLength(s, BASS_POS_BYTE);
        ASSERT_NE(length, (QWORD)-1);
        EXPECT_EQ(length % frameBytes, 0u);
        EXPECT_NEAR(BASS_ChannelBytes2Seconds(s, length), 2.0, f.lengthTolerance + 1e-9);
        float kbps = 0;
        ASSERT_TRUE(BASS_ChannelGetAttribute(s, BASS_ATTRIB_BITRATE, &kbps));
        EXPECT_GT(kbps, 16.0f);
        EXPECT_LT(kbps, 1500.0f);
        if (f.kbps > 0) EXPECT_EQ(static_cast<int>(kbps), static_cast<int>(f.kbps));

        std::vector<float> samples = DecodeAll(s, asFloat, 2);
        // Once decoded to its end, the length is what was really decoded.
        EXPECT_EQ(BASS_ChannelGetLength(s, BASS_POS_BYTE), samples.size() / 2 * frameBytes);
        EXPECT_EQ(BASS_ChannelGetPosition(s, BASS_POS_BYTE), samples.size() / 2 * frameBytes);
        EXPECT_EQ(samples.size() / 2, 2 * f.freq);  // every format decodes gaplessly
        EXPECT_NEAR(Frequency(samples, 2, f.freq), 440.0, 2.0);
        EXPECT_NEAR(Peak(samples), 0.5f, 0.08f);
        EXPECT_EQ(BASS_ChannelGetData(s, samples.data(), 64), (DWORD)-1);
        // A seek lands on the very frame: what follows is what a decode
        // from the start gave there.
        for (double at : {1.0, 0.25, 1.9}) {
            SCOPED_TRACE(at);
            QWORD pos = BASS_ChannelSeconds2Bytes(s, at);
            ASSERT_TRUE(BASS_ChannelSetPosition(s, pos, BASS_POS_BYTE | BASS_POS_FLUSH));
            EXPECT_EQ(BASS_ChannelGetPosition(s, BASS_POS_BYTE), pos);
            std::vector<float> rest = DecodeAll(s, asFloat, 2);
            size_t first = static_cast<size_t>(pos / frameBytes) * 2;
            ASSERT_EQ(rest.size(), samples.size() - first);
            for (size_t i = 0; i < std::min<size_t>(rest.size(), 8192); ++i)
                ASSERT_NEAR(rest[i], samples[first + i], 1e-3) << "sample " << i;
        }
        BASS_StreamFree(s);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, AudioDecode, ::testing::ValuesIn(kFormats));

TEST(AudioDecodeLength, MpegTwoAndTwoPointFiveLayerThreeLastTheirFrames) {
    // Five seconds each; their frames are 576 samples long, and the
    // encoder's delay and padding are within a frame or two.
    // Every format plug-in loaded, as the program loads them, so no other
    // container can claim these files.
    for (const wchar_t* plugin : {L"bassflac.dll", L"bassopus.dll", L"basswma.dll", L"basswv.dll", L"bassape.dll",
                                  L"bassalac.dll", L"bassdsd.dll", L"basshls.dll", L"bass_aac.dll"})
        ASSERT_NE(LoadPluginForTest(plugin), 0u);
    for (const wchar_t* file :
         {L"mpeg2_info.mp3", L"mpeg2_xing.mp3", L"mpeg25_info.mp3", L"mpeg25_xing.mp3", L"mpeg2_plain.mp3"}) {
        SCOPED_TRACE(std::string(file, file + wcslen(file)));
        HSTREAM s = BASS_StreamCreateFile(FALSE, CoreFixture(file).c_str(), 0, 0, BASS_UNICODE | BASS_STREAM_DECODE);
        ASSERT_NE(s, 0u) << BASS_ErrorGetCode();
        QWORD length = BASS_ChannelGetLength(s, BASS_POS_BYTE);
        ASSERT_NE(length, (QWORD)-1);
        EXPECT_NEAR(BASS_ChannelBytes2Seconds(s, length), 5.0, 0.15);
        std::vector<float> samples = DecodeAll(s, false, 2);
        BASS_CHANNELINFO info;
        ASSERT_TRUE(BASS_ChannelGetInfo(s, &info));
        EXPECT_NEAR(samples.size() / 2 / double(info.freq), 5.0, 0.15);
        BASS_StreamFree(s);
    }
}

TEST(AudioDecodeErrors, BadFilesFailWithTheirErrorAndNeverCrash) {
    ASSERT_NE(LoadPluginForTest(L"bassflac.dll"), 0u);
    struct Case {
        std::wstring path;
        int error;
    } cases[] = {
        {CoreFixture(L"no such file.mp3"), BASS_ERROR_FILEOPEN},
        {CoreFixture(L"notaudio.mp3"), BASS_ERROR_FILEFORM},
        {CoreFixture(L"empty.mp3"), BASS_ERROR_FILEFORM},
        {CoreFixture(L"cut_first_frame.flac"), BASS_ERROR_CODEC},
    };
    for (const Case& c : cases) {
        for (DWORD extra : {DWORD(0), DWORD(BASS_SAMPLE_FLOAT)}) {
            EXPECT_EQ(BASS_StreamCreateFile(FALSE, c.path.c_str(), 0, 0, BASS_UNICODE | BASS_STREAM_DECODE | extra),
                      0u);
            EXPECT_EQ(BASS_ErrorGetCode(), c.error);
        }
    }
    // A FLAC cut in half plays what it has and ends cleanly.
    HSTREAM s = BASS_StreamCreateFile(FALSE, CoreFixture(L"cut_half.flac").c_str(), 0, 0,
                                      BASS_UNICODE | BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
    ASSERT_NE(s, 0u) << BASS_ErrorGetCode();
    std::vector<float> samples = DecodeAll(s, true, 2);
    EXPECT_GT(samples.size() / 2, 44100u / 2);
    EXPECT_LT(samples.size() / 2, 44100u * 2);
    EXPECT_EQ(BASS_ChannelGetLength(s, BASS_POS_BYTE), samples.size() * 4);
    BASS_StreamFree(s);
}

TEST(AudioDecodeErrors, NarrowPathsMemoryBlocksAndFileWindowsOpenToo) {
    std::string wav = IndexWav(1000);
    std::wstring path = WriteTempFile(L"narrow.wav", wav);
    std::string narrow(path.begin(), path.end());  // the temporary folder's path is ASCII here
    HSTREAM s = BASS_StreamCreateFile(FALSE, narrow.c_str(), 0, 0, BASS_STREAM_DECODE);
    ASSERT_NE(s, 0u) << BASS_ErrorGetCode();
    EXPECT_EQ(BASS_ChannelGetLength(s, BASS_POS_BYTE), 4000u);
    BASS_CHANNELINFO info;
    ASSERT_TRUE(BASS_ChannelGetInfo(s, &info));
    ASSERT_NE(info.filename, nullptr);
    BASS_StreamFree(s);

    s = BASS_StreamCreateFile(TRUE, wav.data(), 0, wav.size(), BASS_STREAM_DECODE);
    ASSERT_NE(s, 0u) << BASS_ErrorGetCode();
    int16_t frame[2];
    ASSERT_TRUE(BASS_ChannelSetPosition(s, 999 * 4, BASS_POS_BYTE));
    ASSERT_EQ(BASS_ChannelGetData(s, frame, 4), 4u);
    EXPECT_EQ(IndexOf(frame), 999u);
    BASS_StreamFree(s);

    // The WAV inside a larger file, from its offset on.
    std::string padded = std::string(100, 'x') + wav + std::string(50, 'y');
    std::wstring inner = WriteTempFile(L"inner.bin", padded);
    s = BASS_StreamCreateFile(FALSE, inner.c_str(), 100, wav.size(), BASS_UNICODE | BASS_STREAM_DECODE);
    ASSERT_NE(s, 0u) << BASS_ErrorGetCode();
    EXPECT_EQ(BASS_ChannelGetLength(s, BASS_POS_BYTE), 4000u);
    BASS_StreamFree(s);
}

}  // namespace
