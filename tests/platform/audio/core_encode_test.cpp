// Encoders: what a played stream produces recorded to WAV, MP3, OGG and
// FLAC files that FFmpeg decodes; the tap's place in the chain; ending by
// Stop and with the channel; failed starts leave no file; a WAV cut off
// midway, and one past 4 GiB.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/audio/audio_test.h"
#include "tests/deps/decode.h"
#include "tests/deps/signal.h"
#include "tests/platform/audio/core_support.h"
#include "tests/support/e2e.h"

namespace {

// Each char becomes one wchar_t unchanged, so only ASCII text comes out as the same characters.
std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// Joins the high and low 32-bit halves of the size; for example, high 1 and low 5 give 4294967301.
// A file whose attributes cannot be read gives 0, the same as an empty file, so the waits and
// comparisons below treat a missing file as empty.
uint64_t FileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, &data)) return 0;
    return (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// The string is cut to gcount, so a file shorter than bytes gives a shorter string and an
// unopenable file gives an empty one.
std::string Head(const std::string& path, size_t bytes) {
    std::ifstream in(path, std::ios::binary);
    std::string out(bytes, '\0');
    in.read(&out[0], static_cast<std::streamsize>(bytes));
    out.resize(static_cast<size_t>(in.gcount()));
    return out;
}

// The root mean square over [from, to); an empty range gives 0 instead of dividing by zero. For
// the 0.5-amplitude sine used here, the whole-file value is about 0.5 / sqrt(2) = 0.354.
double Rms(const std::vector<float>& s, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += double(s[i]) * s[i];
    return to > from ? std::sqrt(sum / double(to - from)) : 0.0;
}

// A stereo sine of 440 Hz, amplitude 0.5, as a 16-bit WAV.
std::string SineFile(const char* name, double seconds) {
    std::string path = deps_test::ScratchPath(name);
    deps_test::WriteWav16(path, deps_test::Sine(440.0, seconds, 2), 2, deps_test::kRate);
    return path;
}

// The buffer is read as 32-bit floats, so length in bytes holds length / 4 samples. Scaling each
// one by 0.5 halves the RMS, which only holds on a float stream.
void CALLBACK Halve(HDSP, DWORD, void* buffer, DWORD length, void*) {
    float* s = static_cast<float*>(buffer);
    for (DWORD i = 0; i < length / 4; ++i) s[i] *= 0.5f;
}
// Zeroes every byte whatever the sample format, so anything that reads the data after this DSP
// sees only silence.
void CALLBACK Silence(HDSP, DWORD, void* buffer, DWORD length, void*) { std::memset(buffer, 0, length); }

class EncodeTest : public ::testing::Test {
  protected:
    // Each test needs a working session. The encoder folder is where the encoder DLLs are looked
    // for, and it is pointed at the program's library folder.
    void SetUp() override {
        ASSERT_TRUE(session_.ok());
        AudioTestSetEncoderFolder(E2eProgramLibDir().c_str());
    }
    // Reset after every test, including the one that points the folder at the scratch folder.
    void TearDown() override { AudioTestSetEncoderFolder(nullptr); }

    // A played float tempo stream over a decoded file.
    HSTREAM PlayedTempo(const std::string& file) {
        // The source only decodes. The tempo stream built on it has no BASS_STREAM_DECODE flag, so
        // it can be played, and BASS_FX_FREESOURCE makes freeing the tempo stream free the source
        // too. EXPECT rather than ASSERT is used because the helper returns a value, so a failure
        // hands back 0 and the caller's later asserts stop the test.
        HSTREAM source = BASS_StreamCreateFile(FALSE, Wide(file).c_str(), 0, 0,
                                               BASS_UNICODE | BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
        EXPECT_NE(source, 0u) << BASS_ErrorGetCode();
        HSTREAM tempo = BASS_FX_TempoCreate(source, BASS_SAMPLE_FLOAT | BASS_FX_FREESOURCE);
        EXPECT_NE(tempo, 0u) << BASS_ErrorGetCode();
        return tempo;
    }
    // A decoding float stream whose data the test pulls as fast as it likes.
    HSTREAM Decoding(const std::string& file) {
        HSTREAM s = BASS_StreamCreateFile(FALSE, Wide(file).c_str(), 0, 0,
                                          BASS_UNICODE | BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
        EXPECT_NE(s, 0u) << BASS_ErrorGetCode();
        return s;
    }
    // Each block is 4410 stereo frames, a tenth of a second at 44100 Hz. The seconds are rounded
    // to whole tenths, so 1.0 gives 10 calls and 5.0 gives 50. A failed ASSERT here leaves only
    // Pull, not the calling test.
    static void Pull(HSTREAM s, double seconds) {
        std::vector<float> block(4410 * 2);
        for (int tenths = static_cast<int>(seconds * 10 + 0.5); tenths > 0; --tenths)
            ASSERT_GT(BASS_ChannelGetData(s, block.data(), DWORD(block.size() * 4) | BASS_DATA_FLOAT), 0u);
    }

    AudioSession session_;
};

// One recording format: the scratch file name, a function that starts an encoder on the stream
// writing to a given path, and the decoder FFmpeg is expected to report.
struct Recorded {
    const char* name;
    HENCODE (*start)(HSTREAM, const std::wstring&);
    const char* decoder;  // FFmpeg's decoder of the file
};

TEST_F(EncodeTest, EveryFormatRecordsWhatIsPlayedAfterTheEffectsAndBeforeTheVolume) {
    const Recorded formats[] = {
        {"float.wav",
         [](HSTREAM s, const std::wstring& p) { return BASS_Encode_StartPCMFile(s, BASS_UNICODE, p.c_str()); },
         "pcm_f32le"},
        {"pcm16.wav",
         [](HSTREAM s, const std::wstring& p) {
             // BASS_ENCODE_FP_16BIT turns the float data into 16-bit samples, which is why FFmpeg
             // must report pcm_s16le rather than pcm_f32le.
             return BASS_Encode_StartPCMFile(s, BASS_UNICODE | BASS_ENCODE_FP_16BIT, p.c_str());
         },
         "pcm_s16le"},
        {"cbr.mp3",
         [](HSTREAM s, const std::wstring& p) {
             return BASS_Encode_MP3_StartFile(s, L"--preset cbr 192", BASS_UNICODE, p.c_str());
         },
         "mp3float"},
        {"abr.ogg",
         [](HSTREAM s, const std::wstring& p) {
             // Narrow options and path without BASS_UNICODE.
             std::string narrow(p.begin(), p.end());
             return BASS_Encode_OGG_StartFile(s, "--bitrate 192", 0, narrow.c_str());
         },
         "vorbis"},
        {"lossless.flac",
         [](HSTREAM s, const std::wstring& p) {
             // No options are passed, and the samples are written as 16-bit.
             return BASS_Encode_FLAC_StartFile(s, nullptr, BASS_UNICODE | BASS_ENCODE_FP_16BIT, p.c_str());
         },
         "flac"},
    };
    const std::string sine = SineFile("tap.wav", 2.0);
    // The source file decoded on its own gives the reference level that the recordings are
    // measured against.
    deps_test::Decoded played = deps_test::DecodeFile(sine);
    ASSERT_EQ(played.error, "");
    const double playedRms = Rms(played.mono, 0, played.mono.size());
    HSTREAM tempo = PlayedTempo(sine);
    // Halve at priority 0 runs before Silence at -2000000000, because higher priorities run first.
    // Each file must hold the halved sine, so the encoders have to take their data after Halve and
    // before both Silence and the volume of 0.
    ASSERT_NE(BASS_ChannelSetDSP(tempo, Halve, nullptr, 0), 0u);
    ASSERT_NE(BASS_ChannelSetDSP(tempo, Silence, nullptr, -2000000000), 0u);
    ASSERT_TRUE(BASS_ChannelSetAttribute(tempo, BASS_ATTRIB_VOL, 0.0f));
    std::vector<HENCODE> encoders;
    for (const Recorded& f : formats) {
        // All five encoders are started on the one channel before it plays, so every file records
        // the same pass.
        encoders.push_back(f.start(tempo, Wide(deps_test::ScratchPath(f.name))));
        ASSERT_NE(encoders.back(), 0u) << f.name << ": error " << BASS_ErrorGetCode();
    }
    ASSERT_TRUE(BASS_ChannelPlay(tempo, FALSE));
    // Waits up to 20 s for the 2 s stream to stop by itself.
    ASSERT_TRUE(WaitUntil([&] { return BASS_ChannelIsActive(tempo) == BASS_ACTIVE_STOPPED; }, 20000))
        << "the stream did not play to its end";
    for (HENCODE e : encoders) EXPECT_TRUE(BASS_Encode_Stop(e));
    // Stop has already ended this encoder, so stopping it again fails.
    EXPECT_FALSE(BASS_Encode_Stop(encoders[0])) << "a stopped encoder is gone";

    for (const Recorded& f : formats) {
        SCOPED_TRACE(f.name);
        deps_test::Decoded d = deps_test::DecodeFile(deps_test::ScratchPath(f.name));
        ASSERT_EQ(d.error, "");
        EXPECT_EQ(d.decoder, f.decoder);
        EXPECT_EQ(d.rate, 44100);
        EXPECT_EQ(d.channels, 2);
        // The decoded length must be within 60 ms of the 2 s source.
        EXPECT_NEAR(double(d.mono.size()) / d.rate, 2.0, 0.06);
        EXPECT_NEAR(deps_test::ZeroCrossingHz(d.mono, d.rate), 440.0, 2.0);
        // Halved by the priority-0 DSP, untouched by the later silence and the volume.
        EXPECT_NEAR(Rms(d.mono, d.mono.size() / 4, d.mono.size() * 3 / 4), playedRms / 2, 0.02);
    }
    EXPECT_EQ(Head(deps_test::ScratchPath("pcm16.wav"), 4), "RIFF");
    // Freeing the tempo stream frees the source as well, through BASS_FX_FREESOURCE.
    BASS_StreamFree(tempo);
}

TEST_F(EncodeTest, AutofreeFinishesTheFileWhenTheChannelIsFreedAndOtherEncodersWaitForStop) {
    HSTREAM s = Decoding(SineFile("autofree.wav", 3.0));
    const std::string autofree = deps_test::ScratchPath("autofree-out.wav");
    const std::string kept = deps_test::ScratchPath("kept-out.flac");
    // Only this encoder has BASS_ENCODE_AUTOFREE; the FLAC encoder on the same channel does not.
    HENCODE a = BASS_Encode_StartPCMFile(s, BASS_UNICODE | BASS_ENCODE_AUTOFREE, Wide(autofree).c_str());
    HENCODE k = BASS_Encode_FLAC_StartFile(s, nullptr, BASS_UNICODE, Wide(kept).c_str());
    ASSERT_NE(a, 0u);
    ASSERT_NE(k, 0u);
    // Exactly 1 s of data passes through both encoders before the channel is freed.
    Pull(s, 1.0);
    // Freeing the channel has to finish the AUTOFREE file and release its handle, which is why the
    // Stop below fails with BASS_ERROR_HANDLE.
    ASSERT_TRUE(BASS_StreamFree(s));
    EXPECT_FALSE(BASS_Encode_Stop(a)) << "the AUTOFREE encoder ended with its channel";
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    deps_test::Decoded d = deps_test::DecodeFile(autofree);
    ASSERT_EQ(d.error, "");
    EXPECT_NEAR(double(d.mono.size()) / d.rate, 1.0, 0.01);
    std::string head = Head(autofree, 64);
    uint32_t riff = 0;
    std::memcpy(&riff, head.data() + 4, 4);
    // The RIFF size at offset 4 counts everything after its own 8 header bytes, so it plus 8 must
    // equal the file size on disk. That only holds once the header has been rewritten at the end.
    EXPECT_EQ(uint64_t(riff) + 8, FileSize(autofree)) << "the header sizes were finished";

    // The channel is already gone, yet this handle is still valid, and stopping it finishes the
    // FLAC file with the 1 s it received.
    EXPECT_TRUE(BASS_Encode_Stop(k)) << "without AUTOFREE the encoder lasts until it is stopped";
    d = deps_test::DecodeFile(kept);
    ASSERT_EQ(d.error, "");
    EXPECT_NEAR(double(d.mono.size()) / d.rate, 1.0, 0.01);
}

// Writes 0.5 into every float it is asked for and always returns the full length, so the stream
// never ends and any amount can be pulled.
DWORD CALLBACK SteadyHalf(HSTREAM, void* buffer, DWORD length, void*) {
    float* out = static_cast<float*>(buffer);
    for (DWORD i = 0; i < length / 4; ++i) out[i] = 0.5f;
    return length;
}

// Reads width bytes at at as a little-endian number, starting from the highest byte; for example,
// the bytes 10 27 00 00 (hex) give 10000. The caller must keep at + width within the string.
uint32_t Le(const std::string& bytes, size_t at, int width) {
    uint32_t v = 0;
    for (int i = width - 1; i >= 0; --i) v = (v << 8) | uint8_t(bytes[at + size_t(i)]);
    return v;
}

// Small recordings of several formats, their header read back chunk by
// chunk: the format, the byte rate (rate x channels x sample bytes), the
// block size and the sizes of the data and of the whole file.
TEST_F(EncodeTest, ASmallWavCarriesItsFormatAndByteRateInItsHeader) {
    const struct {
        DWORD rate, chans;
        bool sixteen;
    } cases[] = {{22050, 1, true}, {44100, 2, false}, {8000, 6, true}, {48000, 2, true}};
    for (const auto& c : cases) {
        const std::string name =
            "small-" + std::to_string(c.rate) + "-" + std::to_string(c.chans) + (c.sixteen ? "-16" : "-float") + ".wav";
        SCOPED_TRACE(name);
        const std::string path = deps_test::ScratchPath(name.c_str());
        // A decoding user stream, so the test pulls exactly the frames it wants.
        HSTREAM s = BASS_StreamCreate(c.rate, c.chans, BASS_SAMPLE_FLOAT | BASS_STREAM_DECODE, SteadyHalf, nullptr);
        ASSERT_NE(s, 0u);
        HENCODE e =
            BASS_Encode_StartPCMFile(s, BASS_UNICODE | (c.sixteen ? BASS_ENCODE_FP_16BIT : 0), Wide(path).c_str());
        ASSERT_NE(e, 0u) << BASS_ErrorGetCode();
        const DWORD frames = 1000;
        std::vector<float> block(frames * c.chans);
        // Without BASS_DATA_FLOAT the length is still a byte count; 1000 frames of 4-byte floats
        // are asked for and must all arrive.
        ASSERT_EQ(BASS_ChannelGetData(s, block.data(), DWORD(block.size() * 4)), block.size() * 4);
        ASSERT_TRUE(BASS_Encode_Stop(e));
        BASS_StreamFree(s);

        // Reads up to 64 KiB. The largest case, 1000 frames of 8 channels... no: 6 channels of
        // 16-bit, is 12000 data bytes, so the whole file fits, and the next line checks that.
        const std::string file = Head(path, 1 << 16);
        ASSERT_EQ(file.size(), FileSize(path));
        ASSERT_GE(file.size(), 12u);
        EXPECT_EQ(file.substr(0, 4), "RIFF");
        EXPECT_EQ(Le(file, 4, 4) + 8u, file.size());
        EXPECT_EQ(file.substr(8, 4), "WAVE");
        const uint32_t sampleBytes = c.sixteen ? 2 : 4;
        bool sawFormat = false, sawData = false;
        // Walks the chunks after the 12-byte RIFF/WAVE header. Each chunk has an 8-byte id and
        // size, then its body, plus a pad byte when the size is odd.
        for (size_t at = 12; at + 8 <= file.size();) {
            const std::string id = file.substr(at, 4);
            const uint32_t size = Le(file, at + 4, 4);
            if (id == "fmt ") {
                sawFormat = true;
                EXPECT_EQ(Le(file, at + 8, 2), c.sixteen ? 1u : 3u);  // PCM, or IEEE float
                EXPECT_EQ(Le(file, at + 10, 2), c.chans);
                EXPECT_EQ(Le(file, at + 12, 4), c.rate);
                // The byte rate; for the 8000 Hz, 6-channel, 16-bit case this is 8000 x 6 x 2 =
                // 96000.
                EXPECT_EQ(Le(file, at + 16, 4), c.rate * c.chans * sampleBytes);
                EXPECT_EQ(Le(file, at + 20, 2), c.chans * sampleBytes);
                EXPECT_EQ(Le(file, at + 22, 2), sampleBytes * 8);
            } else if (id == "data") {
                sawData = true;
                // For that same case the data is 1000 x 6 x 2 = 12000 bytes, and the next check
                // requires it to be the last chunk in the file.
                EXPECT_EQ(size, frames * c.chans * sampleBytes);
                EXPECT_EQ(at + 8 + size, file.size());
            }
            at += 8 + size + (size & 1);
        }
        EXPECT_TRUE(sawFormat);
        EXPECT_TRUE(sawData);
    }
}

TEST_F(EncodeTest, FailedStartsLeaveNoFileAndNeverOverwrite) {
    HSTREAM s = Decoding(SineFile("fail.wav", 1.0));
    // Every failing case targets this one path, and the path must still be absent after each one.
    const std::wstring mp3 = Wide(deps_test::ScratchPath("fail.mp3"));
    struct Case {
        const char* what;
        HENCODE (*start)(HSTREAM, const std::wstring&);
        int error;
    } cases[] = {
        {"a bitrate MP3 has not",
         [](HSTREAM h, const std::wstring& p) {
             // A 7 kbps constant bitrate has to be refused with BASS_ERROR_ILLPARAM.
             return BASS_Encode_MP3_StartFile(h, L"--preset cbr 7", BASS_UNICODE, p.c_str());
         },
         BASS_ERROR_ILLPARAM},
        {"an unknown MP3 option",
         [](HSTREAM h, const std::wstring& p) {
             return BASS_Encode_MP3_StartFile(h, L"--vbr-new", BASS_UNICODE, p.c_str());
         },
         BASS_ERROR_ILLPARAM},
        {"an OGG bitrate libvorbis cannot give",
         [](HSTREAM h, const std::wstring& p) {
             return BASS_Encode_OGG_StartFile(h, L"--bitrate 100000", BASS_UNICODE, p.c_str());
         },
         BASS_ERROR_ILLPARAM},
        {"a FLAC option",
         [](HSTREAM h, const std::wstring& p) { return BASS_Encode_FLAC_StartFile(h, L"-9", BASS_UNICODE, p.c_str()); },
         BASS_ERROR_ILLPARAM},
        {"a folder that does not exist",
         [](HSTREAM h, const std::wstring& p) {
             // The path runs into a folder that does not exist, so the file cannot be created.
             return BASS_Encode_StartPCMFile(h, BASS_UNICODE, (p + L".missing\\x.wav").c_str());
         },
         BASS_ERROR_CREATE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.start(s, mp3), 0u);
        EXPECT_EQ(BASS_ErrorGetCode(), c.error);
        // INVALID_FILE_ATTRIBUTES means the file does not exist.
        EXPECT_EQ(GetFileAttributesW(mp3.c_str()), INVALID_FILE_ATTRIBUTES);
    }

    // An existing file is refused and kept as it was.
    const std::string taken = deps_test::ScratchPath("taken.wav");
    { std::ofstream(taken, std::ios::binary) << "keep me"; }
    // A path that already holds a file must be refused with BASS_ERROR_CREATE, with its contents
    // left untouched.
    EXPECT_EQ(BASS_Encode_StartPCMFile(s, BASS_UNICODE, Wide(taken).c_str()), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_CREATE);
    EXPECT_EQ(Head(taken, 100), "keep me");

    // Without the DLL in the encoder folder.
    AudioTestSetEncoderFolder(Wide(deps_test::ScratchPath("")).c_str());
    EXPECT_EQ(BASS_Encode_MP3_StartFile(s, L"--preset cbr 192", BASS_UNICODE, mp3.c_str()), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_NOTAVAIL);
    EXPECT_EQ(GetFileAttributesW(mp3.c_str()), INVALID_FILE_ATTRIBUTES);
    // This number is not a channel, so the start fails with BASS_ERROR_HANDLE before any file is
    // made.
    EXPECT_EQ(BASS_Encode_StartPCMFile(0x7FFFFFF0u, BASS_UNICODE, mp3.c_str()), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    BASS_StreamFree(s);
}

TEST_F(EncodeTest, AWavCutOffMidwayPlaysUpToAboutThere) {
    HSTREAM s = Decoding(SineFile("cut.wav", 6.0));
    const std::string out = deps_test::ScratchPath("cut-out.wav");
    HENCODE e = BASS_Encode_StartPCMFile(s, BASS_UNICODE | BASS_ENCODE_FP_16BIT, Wide(out).c_str());
    ASSERT_NE(e, 0u);
    Pull(s, 5.0);
    // 5 s of 16-bit stereo at 44100 Hz is 882000 bytes.
    const uint64_t fiveSeconds = 5ull * 44100 * 4;
    // The data reaches the file later than the pull does, so the test waits for the file to reach
    // the full 5 s before abandoning the encoder.
    ASSERT_TRUE(WaitUntil([&] { return FileSize(out) >= fiveSeconds; })) << "the writer did not catch up";
    ASSERT_TRUE(AudioTestAbandonEncoder(e));
    // The header itself states the sound up to its last refresh (a reader
    // that trusts it stops there; FFmpeg would read a zero count to the end).
    const std::string head = Head(out, 4096);
    const long long stated = deps_test::WavStatedDataBytes(head.data(), head.size());
    // At least 3.9 s of data must be stated, which is 687960 bytes.
    EXPECT_GE(stated, 39ll * 44100 * 4 / 10);
    EXPECT_LE(stated, static_cast<long long>(fiveSeconds));
    deps_test::Decoded d = deps_test::DecodeFile(out);
    ASSERT_EQ(d.error, "");
    const double seconds = double(d.mono.size()) / d.rate;
    EXPECT_GE(seconds, 3.9);
    EXPECT_LE(seconds, 5.01);
    BASS_StreamFree(s);
}

TEST_F(EncodeTest, AWavPastFourGibibytesIsFinishedAsRf64AtItsFullLength) {
    HSTREAM s = Decoding(SineFile("big.wav", 3.0));
    const std::string out = deps_test::ScratchPath("big-out.wav");
    // 0xFFFFFFFF - 176400 = 4294790895, one second of 16-bit stereo below the 32-bit size limit.
    const uint64_t start = 0xFFFFFFFFull - 44100ull * 4;  // one second below the limit
    // Makes the next WAV encoder begin its data near this byte count.
    AudioTestStartNextWavNear(start);
    HENCODE e = BASS_Encode_StartPCMFile(s, BASS_UNICODE | BASS_ENCODE_FP_16BIT, Wide(out).c_str());
    ASSERT_NE(e, 0u);
    Pull(s, 2.0);
    ASSERT_TRUE(BASS_Encode_Stop(e));
    EXPECT_EQ(Head(out, 4), "RF64");
    // start rounded down to a whole 4-byte frame, plus the 2 s pulled: 4294790892 + 352800 =
    // 4295143692, which is past 0xFFFFFFFF.
    const uint64_t data = start - start % 4 + 2ull * 44100 * 4;
    // No float flag, so the data is read back as 16-bit samples.
    HSTREAM big = BASS_StreamCreateFile(FALSE, Wide(out).c_str(), 0, 0, BASS_UNICODE | BASS_STREAM_DECODE);
    ASSERT_NE(big, 0u) << BASS_ErrorGetCode();
    EXPECT_EQ(BASS_ChannelGetLength(big, BASS_POS_BYTE), data);
    // The last second holds the sine written past the limit.
    ASSERT_TRUE(BASS_ChannelSetPosition(big, data - 44100ull * 4, BASS_POS_BYTE));
    std::vector<int16_t> tail(44100 * 2);
    // 44100 stereo 16-bit frames are 176400 bytes, and all of them must come back.
    ASSERT_EQ(BASS_ChannelGetData(big, tail.data(), DWORD(tail.size() * 2)), DWORD(tail.size() * 2));
    double sum = 0;
    for (int16_t v : tail) sum += double(v) * v;
    // The RMS scaled to full range must match a 0.5-amplitude sine, which is 0.5 / sqrt(2) =
    // 0.354.
    EXPECT_NEAR(std::sqrt(sum / tail.size()) / 32768.0, 0.5 / std::sqrt(2.0), 0.02);
    BASS_StreamFree(big);
    BASS_StreamFree(s);
    DeleteFileW(Wide(out).c_str());
}

}  // namespace
