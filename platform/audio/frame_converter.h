// Converts decoded FFmpeg frames to a stream's sample format: 16-bit or
// float, at the stream's rate and channel count. The resampler is rebuilt
// whenever a frame arrives in another input format (a codec may change its
// rate or layout mid-stream).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/audio/internal.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

struct AVFrame;
struct SwrContext;

class AudioFrameConverter {
  public:
    AudioFrameConverter() = default;
    AudioFrameConverter(const AudioFrameConverter&) = delete;
    AudioFrameConverter& operator=(const AudioFrameConverter&) = delete;
    ~AudioFrameConverter();

    // Appends the frame's samples, converted to format, to out. Gives the
    // number of frames appended, or -1 when no converter can be built.
    int Append(const AVFrame* frame, const AudioFormat& format, std::vector<uint8_t>* out);

  private:
    bool SetUp(const AVFrame* frame, const AudioFormat& format);

    SwrContext* swr_ = nullptr;
    int inRate_ = 0, inFormat_ = -1;
    AVChannelLayout inLayout_{};
    AudioFormat outFormat_;
};
