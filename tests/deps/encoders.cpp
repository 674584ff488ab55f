/*
 * Writes mono float samples into MP3, FLAC and Ogg Vorbis files with LAME, libFLAC and libvorbis
 * over libogg. Each writer sets up one channel at the given rate, feeds the samples, flushes the
 * encoder and returns whether every step and every file write succeeded. FLAC is given the samples
 * rounded to 16-bit integers by ToPcm16, while MP3 and Vorbis take the floats directly. Files
 * opened here with fopen are closed by the File deleter on every return.
 */
#include "tests/deps/encoders.h"

#include <FLAC/stream_encoder.h>
#include <lame/lame.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace deps_test {

namespace {

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Scales to 16 bits, rounding half away from zero, then clamps: 0.5 gives 16383.5, rounded to
// 16384; 1.5 gives 49150, clamped to 32767.
int ToPcm16(float s) {
    const long v = std::lround(s * 32767.0f);
    return v < -32768 ? -32768 : v > 32767 ? 32767 : static_cast<int>(v);
}

}  // namespace

bool WriteMp3(const std::string& path, const std::vector<float>& mono, int rate) {
    File file(std::fopen(path.c_str(), "wb"));
    if (!file) return false;
    lame_t lame = lame_init();
    if (!lame) return false;
    lame_set_in_samplerate(lame, rate);
    lame_set_out_samplerate(lame, rate);
    lame_set_num_channels(lame, 1);
    lame_set_mode(lame, MONO);
    lame_set_brate(lame, 128);
    // No ID3 tag, so the file starts with the first audio frame, which is where the LAME tag is
    // written at the end.
    lame_set_write_id3tag_automatic(lame, 0);
    // From here ok gates each later step, and lame_close runs whatever the outcome.
    bool ok = lame_init_params(lame) >= 0;
    // Sized as 1.25 × samples + 7200 bytes: 88200 samples give 117450 bytes. The flush and the tag
    // frame reuse the same buffer.
    std::vector<unsigned char> out(mono.size() * 5 / 4 + 7200);
    if (ok) {
        // The right channel is null because LAME was set to one channel.
        const int n = lame_encode_buffer_ieee_float(lame, mono.data(), nullptr, static_cast<int>(mono.size()),
                                                    out.data(), static_cast<int>(out.size()));
        ok = n >= 0 && std::fwrite(out.data(), 1, n, file.get()) == static_cast<size_t>(n);
    }
    if (ok) {
        // The flush emits the frames LAME still holds; the buffer's earlier contents are already
        // in the file.
        const int n = lame_encode_flush(lame, out.data(), static_cast<int>(out.size()));
        ok = n >= 0 && std::fwrite(out.data(), 1, n, file.get()) == static_cast<size_t>(n);
    }
    if (ok) {
        // The LAME tag in the first frame carries the encoder delay and padding,
        // so a decoder can give back exactly the frames that went in.
        const size_t size = lame_get_lametag_frame(lame, out.data(), out.size());
        ok = size > 0 && std::fseek(file.get(), 0, SEEK_SET) == 0 &&
             std::fwrite(out.data(), 1, size, file.get()) == size;
    }
    lame_close(lame);
    return ok;
}

// libFLAC opens and writes the file itself from the path. finish runs in every case after
// creation, and its result is and-ed into ok.
bool WriteFlac(const std::string& path, const std::vector<float>& mono, int rate) {
    FLAC__StreamEncoder* encoder = FLAC__stream_encoder_new();
    if (!encoder) return false;
    FLAC__stream_encoder_set_channels(encoder, 1);
    FLAC__stream_encoder_set_bits_per_sample(encoder, 16);
    FLAC__stream_encoder_set_sample_rate(encoder, rate);
    FLAC__stream_encoder_set_compression_level(encoder, 5);
    FLAC__stream_encoder_set_total_samples_estimate(encoder, mono.size());
    bool ok =
        FLAC__stream_encoder_init_file(encoder, path.c_str(), nullptr, nullptr) == FLAC__STREAM_ENCODER_INIT_STATUS_OK;
    std::vector<FLAC__int32> pcm(mono.size());
    // 16-bit values held in 32-bit slots, as bits_per_sample 16 expects.
    for (size_t i = 0; i < mono.size(); ++i) pcm[i] = ToPcm16(mono[i]);
    // With one channel the interleaved buffer is just the sample list, and the count is samples
    // per channel.
    if (ok) ok = FLAC__stream_encoder_process_interleaved(encoder, pcm.data(), static_cast<unsigned>(pcm.size()));
    ok = FLAC__stream_encoder_finish(encoder) && ok;
    FLAC__stream_encoder_delete(encoder);
    return ok;
}

bool WriteOggVorbis(const std::string& path, const std::vector<float>& mono, int rate) {
    File file(std::fopen(path.c_str(), "wb"));
    if (!file) return false;
    vorbis_info info;
    vorbis_info_init(&info);
    // VBR at quality 0.4 for one channel; on failure only info has been set up, so only it is
    // cleared.
    if (vorbis_encode_init_vbr(&info, 1, rate, 0.4f) != 0) {
        vorbis_info_clear(&info);
        return false;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    // A fixed serial number for the file's only logical stream.
    ogg_stream_init(&stream, 0x436f7276);
    bool ok = true;
    // After a failed write ok stays false, and every later page is skipped.
    auto writePage = [&](const ogg_page& page) {
        ok = ok && std::fwrite(page.header, 1, page.header_len, file.get()) == static_cast<size_t>(page.header_len) &&
             std::fwrite(page.body, 1, page.body_len, file.get()) == static_cast<size_t>(page.body_len);
    };
    ogg_packet header, headerComment, headerCode;
    // The three header packets open the stream; ogg_stream_flush forces them onto pages before any
    // audio packet goes in.
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    ogg_page page;
    while (ogg_stream_flush(&stream, &page)) writePage(page);

    const size_t kChunk = 4096;
    for (size_t at = 0;; at += kChunk) {
        // n falls to 0 once all samples are in: 10000 samples give chunks of 4096, 4096 and 1808,
        // then 0.
        const size_t n = at < mono.size() ? std::min(kChunk, mono.size() - at) : 0;
        if (n > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
            std::copy(mono.begin() + at, mono.begin() + at + n, buffer[0]);
        }
        vorbis_analysis_wrote(&dsp, static_cast<int>(n));  // 0 marks the end
        // Each ready block is analysed and handed to the bitrate manager, and its packets go into
        // the stream; pageout emits only full pages.
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page)) writePage(page);
            }
        }
        // Stops only after the end-marking call's blocks were drained above.
        if (n == 0) break;
    }
    while (ogg_stream_flush(&stream, &page)) writePage(page);
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return ok;
}

}  // namespace deps_test
