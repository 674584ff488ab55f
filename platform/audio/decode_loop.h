// The one FFmpeg send/receive/drain loop of the library, shared by file and
// URL streams: it feeds one demuxer stream's packets to its decoder until a
// frame comes out, and drains the decoder once the demuxer has nothing left.
#pragma once

#include <atomic>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

// Broken packets in a row (sent or received) before a stream counts as ended.
constexpr int kAudioMaxBadPackets = 1000;

struct AudioDecodeLoop {
    bool demuxEnded = false;
    int badPackets = 0;

    // After a seek: the demuxer has packets again.
    void Restart() {
        demuxEnded = false;
        badPackets = 0;
    }

    // Leaves the next decoded frame in frame (the caller unrefs it) and gives
    // true; false at the end of the stream, after kAudioMaxBadPackets broken
    // packets in a row, or once abort (when given) is set. Packets of other
    // streams are dropped; onPacket(const AVPacket&) sees each packet of the
    // stream before it goes to the decoder.
    template <typename OnPacket>
    bool Next(AVFormatContext* fmt, AVCodecContext* dec, int stream, AVPacket* pkt, AVFrame* frame,
              const std::atomic<bool>* abort, OnPacket&& onPacket) {
        for (;;) {
            if (abort != nullptr && abort->load()) return false;
            int r = avcodec_receive_frame(dec, frame);
            if (r == 0) return true;
            if (r == AVERROR_EOF) return false;
            if (r != AVERROR(EAGAIN)) {
                if (++badPackets > kAudioMaxBadPackets) return false;
                continue;
            }
            if (demuxEnded) return false;
            r = av_read_frame(fmt, pkt);
            if (r < 0) {
                demuxEnded = true;
                avcodec_send_packet(dec, nullptr);  // drains the decoder
                continue;
            }
            if (pkt->stream_index != stream) {
                av_packet_unref(pkt);
                continue;
            }
            onPacket(*pkt);
            r = avcodec_send_packet(dec, pkt);
            av_packet_unref(pkt);
            if (r < 0 && r != AVERROR(EAGAIN)) {
                // A broken packet is skipped; a long run of them ends the stream.
                if (++badPackets > kAudioMaxBadPackets) return false;
            } else {
                badPackets = 0;
            }
        }
    }

    bool Next(AVFormatContext* fmt, AVCodecContext* dec, int stream, AVPacket* pkt, AVFrame* frame,
              const std::atomic<bool>* abort) {
        return Next(fmt, dec, stream, pkt, frame, abort, [](const AVPacket&) {});
    }
};
