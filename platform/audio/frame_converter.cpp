/*
 * Converts decoded frames into interleaved bytes of a stream's AudioFormat through one
 * libswresample context. SetUp reuses that context while the frame's rate, sample format and
 * layout and the target format match what it was built for, and rebuilds it otherwise. Append
 * calls SetUp, grows the caller's vector to the worst case, converts into the new tail and trims
 * it back.
 */
#include "platform/audio/frame_converter.h"

extern "C" {
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
}

AudioFrameConverter::~AudioFrameConverter() {
    swr_free(&swr_);
    av_channel_layout_uninit(&inLayout_);
}

bool AudioFrameConverter::SetUp(const AVFrame* frame, const AudioFormat& format) {
    // Every cached input and output property matches, so the existing context is kept along with
    // any samples it still holds.
    if (swr_ && frame->sample_rate == inRate_ && frame->format == inFormat_ &&
        av_channel_layout_compare(&frame->ch_layout, &inLayout_) == 0 && format.freq == outFormat_.freq &&
        format.chans == outFormat_.chans && format.isFloat == outFormat_.isFloat)
        return true;
    swr_free(&swr_);
    AVChannelLayout out{};
    av_channel_layout_default(&out, static_cast<int>(format.chans));
    AVChannelLayout in{};
    // A frame with no channel count gets the default layout for the output's channel count, so
    // input and output channel counts then agree.
    if (frame->ch_layout.nb_channels > 0) av_channel_layout_copy(&in, &frame->ch_layout);
    else av_channel_layout_default(&in, static_cast<int>(format.chans));
    int r = swr_alloc_set_opts2(&swr_, &out, format.isFloat ? AV_SAMPLE_FMT_FLT : AV_SAMPLE_FMT_S16,
                                static_cast<int>(format.freq), &in, static_cast<AVSampleFormat>(frame->format),
                                frame->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&out);
    // On failure swr_ is left null, so the next frame retries the whole setup instead of taking
    // the reuse path.
    if (r < 0 || swr_init(swr_) < 0) {
        av_channel_layout_uninit(&in);
        swr_free(&swr_);
        return false;
    }
    inRate_ = frame->sample_rate;
    inFormat_ = frame->format;
    // The old layout is released first; inLayout_ then takes over the one copied into in.
    av_channel_layout_uninit(&inLayout_);
    inLayout_ = in;
    outFormat_ = format;
    return true;
}

int AudioFrameConverter::Append(const AVFrame* frame, const AudioFormat& format, std::vector<uint8_t>* out) {
    if (!SetUp(frame, format)) return -1;
    // An upper bound that includes samples buffered from earlier frames; e.g. 1024 frames from 48
    // kHz to 44.1 kHz need about 941 plus those.
    int capacity = swr_get_out_samples(swr_, frame->nb_samples);
    if (capacity <= 0) return 0;
    const size_t frameBytes = format.FrameBytes();
    const size_t old = out->size();
    out->resize(old + static_cast<size_t>(capacity) * frameBytes);
    uint8_t* dst = out->data() + old;
    int made = swr_convert(swr_, &dst, capacity, const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    // An error counts as no frames, so the vector shrinks back to its old size.
    if (made < 0) made = 0;
    out->resize(old + static_cast<size_t>(made) * frameBytes);
    return made;
}
