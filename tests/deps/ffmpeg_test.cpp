// FFmpeg as built for the player: the formats it must open are compiled in,
// and files written here (a WAV, and MP3, FLAC and Ogg Vorbis from our own
// encoders) decode to the length and pitch that went in.
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "tests/deps/decode.h"
#include "tests/deps/encoders.h"
#include "tests/deps/signal.h"

namespace {

using deps_test::kRate;

// Walks FFmpeg's input protocols (the 0 argument) with an opaque cursor, which the call advances
// until it returns null.
bool HasProtocol(const char* name) {
    void* opaque = nullptr;
    while (const char* p = avio_enum_protocols(&opaque, 0))
        if (std::string(p) == name) return true;
    return false;
}

// Checks by name that each decoder, demuxer and protocol listed here is in the linked FFmpeg, plus
// the FLAC encoder. Each check is an EXPECT, so every missing item is reported with its kind and
// name.
TEST(depsFfmpeg, PlayerFormatsAreBuiltIn) {
    const char* decoders[] = {"mp3float",
                              "mp3",
                              "mp2float",
                              "mp1float",
                              "vorbis",
                              "opus",
                              "flac",
                              "alac",
                              "aac",
                              "aac_latm",
                              "ape",
                              "wavpack",
                              "wmav1",
                              "wmav2",
                              "wmapro",
                              "wmalossless",
                              "dsd_lsbf",
                              "dsd_msbf",
                              "dsd_lsbf_planar",
                              "dsd_msbf_planar",
                              "pcm_s16le",
                              "pcm_s24be",
                              "pcm_f32le",
                              "pcm_alaw",
                              "pcm_mulaw",
                              "adpcm_ima_wav",
                              "adpcm_ms"};
    for (const char* name : decoders) EXPECT_NE(avcodec_find_decoder_by_name(name), nullptr) << "decoder " << name;
    const char* demuxers[] = {"mp3", "ogg", "flac", "wav", "aiff", "mov",    "aac", "ape",
                              "wv",  "asf", "dsf",  "iff", "hls",  "mpegts", "w64", "matroska"};
    for (const char* name : demuxers) EXPECT_NE(av_find_input_format(name), nullptr) << "demuxer " << name;
    EXPECT_NE(av_find_input_format("webm"), nullptr) << "webm is read by the matroska demuxer";
    const char* protocols[] = {"file", "http", "https", "tcp", "tls", "hls", "crypto"};
    for (const char* name : protocols) EXPECT_TRUE(HasProtocol(name)) << "protocol " << name;
    // FLAC is the only encoder checked.
    EXPECT_NE(avcodec_find_encoder_by_name("flac"), nullptr);
}

// A 1.5 s stereo 440 Hz WAV must come back as 16-bit little-endian PCM with its rate, two
// channels, the same frame count after the down-mix, and its pitch.
TEST(depsFfmpeg, DecodesAGeneratedWav) {
    const std::string path = deps_test::ScratchPath("sine.wav");
    const std::vector<float> stereo = deps_test::Sine(440.0, 1.5, 2);
    deps_test::WriteWav16(path, stereo, 2, kRate);
    const deps_test::Decoded d = deps_test::DecodeFile(path);
    // ASSERT stops here, since the other fields mean nothing after a failed decode.
    ASSERT_EQ(d.error, "");
    EXPECT_EQ(d.decoder, "pcm_s16le");
    EXPECT_EQ(d.rate, kRate);
    EXPECT_EQ(d.channels, 2);
    // Interleaved stereo holds two values per frame: 1.5 s at 44100 Hz is 66150 frames, 132300
    // values.
    EXPECT_EQ(d.mono.size(), stereo.size() / 2);
    // Both channels carry the same sine, so the down-mix keeps it at 440 Hz, within 2 Hz.
    EXPECT_NEAR(deps_test::ZeroCrossingHz(d.mono), 440.0, 2.0);
}

// One encoder case. name is both the file extension and the case's name in listings.
struct Codec {
    const char* name;
    bool (*write)(const std::string&, const std::vector<float>&, int);
    const char* decoder;
    size_t frameSlack;  // frames the format may add or lose at its edges
};

// Names the case in test listings instead of a dump of its bytes.
void PrintTo(const Codec& codec, std::ostream* os) { *os << codec.name; }

// The test below runs once for each entry of kCodecs.
class depsFfmpegCompressed : public testing::TestWithParam<Codec> {};

TEST_P(depsFfmpegCompressed, OurEncoderOutputDecodesToTheSameLengthAndPitch) {
    const Codec& codec = GetParam();
    const std::string path = deps_test::ScratchPath(std::string("sine.") + codec.name);
    // 2 s of mono sine at kRate, 88200 frames.
    const std::vector<float> mono = deps_test::Sine(523.25, 2.0);
    // A failed write ends the case, since there is no file to decode.
    ASSERT_TRUE(codec.write(path, mono, kRate));
    const deps_test::Decoded d = deps_test::DecodeFile(path);
    ASSERT_EQ(d.error, "");
    EXPECT_EQ(d.decoder, codec.decoder);
    EXPECT_EQ(d.rate, kRate);
    EXPECT_EQ(d.channels, 1);
    // Frame counts are subtracted as signed long so a shorter decode cannot wrap. MP3 and FLAC
    // must match exactly (slack 0); Vorbis may differ by up to 128.
    EXPECT_LE(static_cast<size_t>(std::labs(static_cast<long>(d.mono.size()) - static_cast<long>(mono.size()))),
              codec.frameSlack)
        << d.mono.size() << " frames decoded, " << mono.size() << " encoded";
    EXPECT_NEAR(deps_test::ZeroCrossingHz(d.mono), 523.25, 2.0);
}

const Codec kCodecs[] = {
    {"mp3", deps_test::WriteMp3, "mp3float", 0},
    {"flac", deps_test::WriteFlac, "flac", 0},
    // FFmpeg gives back Vorbis without the first half of the first short
    // block (libvorbisfile returns every frame of the same file).
    {"ogg", deps_test::WriteOggVorbis, "vorbis", 128},
};

// The lambda names each instance after codec.name, so listings show
// Encoders/depsFfmpegCompressed.OurEncoderOutputDecodesToTheSameLengthAndPitch/mp3.
INSTANTIATE_TEST_SUITE_P(Encoders, depsFfmpegCompressed, testing::ValuesIn(kCodecs),
                         [](const testing::TestParamInfo<Codec>& info) { return std::string(info.param.name); });

}  // namespace
