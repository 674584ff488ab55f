/*
 * Decodes one audio file to mono float samples, and separately reads the stated data length out of
 * a WAV header. DecodeFile opens the file, picks the best audio stream and opens its decoder. It
 * then sets up a converter from the decoder's channel layout and sample format to mono float at
 * the same rate. Each packet of that stream goes to the decoder, and Drain pulls every ready frame
 * through the converter into the output. A Session holds the FFmpeg objects, so they are freed on
 * every return. Failures come back as text in Decoded::error, built by AvError from FFmpeg's code.
 */
#include "tests/deps/decode.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace deps_test {

namespace {

// Owns the FFmpeg objects of one decode.
struct Session {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* swr = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // Runs on every return from DecodeFile, so the early error returns there free whatever was set
    // up so far.
    ~Session() {
        av_frame_free(&frame);
        av_packet_free(&packet);
        swr_free(&swr);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
};

// Joins a stage label with FFmpeg's message for a negative error code, giving "open: " followed by
// the message.
std::string AvError(const char* what, int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return std::string(what) + ": " + text;
}

// Sends every frame the decoder has ready through the converter.
int Drain(Session& s, Decoded& out) {
    int rc;
    // Each 0 from receive is one ready frame; any other code ends the loop and is sorted by the
    // return below.
    while ((rc = avcodec_receive_frame(s.codec, s.frame)) == 0) {
        // An upper bound on the output for this frame plus anything the converter still holds. The
        // vector grows by that much and is cut back to what swr_convert really wrote.
        const int room = swr_get_out_samples(s.swr, s.frame->nb_samples);
        const size_t at = out.mono.size();
        out.mono.resize(at + room);
        // Packed mono float has a single plane, pointed just past the samples already stored.
        uint8_t* dst[] = {reinterpret_cast<uint8_t*>(out.mono.data() + at)};
        const int got =
            swr_convert(s.swr, dst, room, const_cast<const uint8_t**>(s.frame->extended_data), s.frame->nb_samples);
        if (got < 0) return got;
        // Shrinks to the real count: if room is 1160 and got is 1152, the 8 unused slots are
        // dropped.
        out.mono.resize(at + got);
        // Releases the frame's buffers before the next receive reuses the same AVFrame.
        av_frame_unref(s.frame);
    }
    // EAGAIN means the decoder wants more input, and EOF means it is fully drained after the
    // flush; both are normal ends, and any other code goes back as an error.
    return rc == AVERROR(EAGAIN) || rc == AVERROR_EOF ? 0 : rc;
}

}  // namespace

// Each failure stops at its stage and returns out with error set; fields filled before that point,
// including samples already in mono, stay as they are.
Decoded DecodeFile(const std::string& path) {
    Decoded out;
    Session s;
    int rc = avformat_open_input(&s.format, path.c_str(), nullptr, nullptr);
    // The comma operator stores the error text first and then returns out.
    if (rc < 0) return out.error = AvError("open", rc), out;
    if ((rc = avformat_find_stream_info(s.format, nullptr)) < 0) return out.error = AvError("stream info", rc), out;
    const AVCodec* decoder = nullptr;
    // Picks the audio stream FFmpeg ranks best and also hands back its decoder; a negative result
    // is an error code.
    const int index = av_find_best_stream(s.format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (index < 0) return out.error = AvError("audio stream", index), out;
    s.codec = avcodec_alloc_context3(decoder);
    avcodec_parameters_to_context(s.codec, s.format->streams[index]->codecpar);
    // The decoder trims encoder delay and padding by the packets' timestamps.
    s.codec->pkt_timebase = s.format->streams[index]->time_base;
    if ((rc = avcodec_open2(s.codec, decoder, nullptr)) < 0) return out.error = AvError("decoder", rc), out;
    out.decoder = decoder->name;
    // Read after avcodec_open2, so they hold what the opened decoder reports.
    out.rate = s.codec->sample_rate;
    out.channels = s.codec->ch_layout.nb_channels;

    // Same rate on both sides, so the converter only down-mixes and changes sample format; it
    // never resamples.
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    rc = swr_alloc_set_opts2(&s.swr, &mono, AV_SAMPLE_FMT_FLT, out.rate, &s.codec->ch_layout, s.codec->sample_fmt,
                             out.rate, 0, nullptr);
    // A negative rc here comes from the allocation; otherwise swr_init's result decides, and the
    // short-circuit keeps the first failure's code.
    if (rc < 0 || (rc = swr_init(s.swr)) < 0) return out.error = AvError("resampler", rc), out;

    while ((rc = av_read_frame(s.format, s.packet)) >= 0) {
        // Packets of any other stream are only released.
        if (s.packet->stream_index == index) {
            rc = avcodec_send_packet(s.codec, s.packet);
            if (rc < 0 && rc != AVERROR(EAGAIN))
                return av_packet_unref(s.packet), out.error = AvError("decode", rc), out;
            // Converts after each packet, so out.mono grows as the file is read.
            if ((rc = Drain(s, out)) < 0) return av_packet_unref(s.packet), out.error = AvError("convert", rc), out;
        }
        av_packet_unref(s.packet);
    }
    // Reading ends by a negative code; anything other than end of file is reported as a read
    // error.
    if (rc != AVERROR_EOF) return out.error = AvError("read", rc), out;
    // A null packet puts the decoder into draining, so it hands out the frames it still holds;
    // Drain then ends on AVERROR_EOF.
    avcodec_send_packet(s.codec, nullptr);
    if ((rc = Drain(s, out)) < 0) return out.error = AvError("convert", rc), out;
    return out;
}

// Walks the RIFF chunk list from offset 12, each chunk opening with a 4-byte ID and a
// little-endian 4-byte size, and returns the size of the first "data" chunk.
long long WavStatedDataBytes(const char* bytes, size_t size) {
    // Little-endian 32-bit read; the top byte is widened before its shift, so a value of 0x80 or
    // more there cannot overflow an int.
    auto u32 = [&](size_t at) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes) + at;
        return static_cast<unsigned long long>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<unsigned long long>(p[3])
                                                                                    << 24;
    };
    if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) return -1;
    // Both header fields must fit in the bytes. at never passes size, so the subtraction cannot
    // wrap.
    for (size_t at = 12; size - at >= 8;) {
        const unsigned long long chunk = u32(at + 4);
        // The stated size is returned as stated, even when it runs past the end of the bytes.
        if (std::memcmp(bytes + at, "data", 4) == 0) return static_cast<long long>(chunk);
        // Chunks are padded to an even length: a 13-byte chunk at 12 puts the next one at 12 + 8 +
        // 13 + 1 = 34.
        const unsigned long long next = at + 8 + chunk + (chunk & 1);
        // A chunk reaching past the end stops the walk, giving -1.
        if (next > size) break;
        at = static_cast<size_t>(next);
    }
    return -1;
}

}  // namespace deps_test
