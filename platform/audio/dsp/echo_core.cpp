/*
 * A feedback echo with one circular line holding length_ interleaved frames. Set clamps the delay
 * against the allocated length, so Allocate must come first. Each frame, Process reads the delayed
 * frame, then writes into that line position the input plus fed-back echo.
 */
#include "platform/audio/dsp/echo_core.h"

#include <algorithm>

void EchoCore::Allocate(unsigned channels, size_t maxDelayFrames) {
    channels_ = channels;
    length_ = maxDelayFrames + 1;
    line_.assign(length_ * channels, 0.0f);
    write_ = 0;
}

void EchoCore::Set(const EchoSettings& settings) {
    settings_ = settings;
    settings_.delayFrames = std::min(std::max<size_t>(settings.delayFrames, 1), length_ - 1);
}

void EchoCore::Clear() {
    std::fill(line_.begin(), line_.end(), 0.0f);
    write_ = 0;
}

void EchoCore::Process(float* frames, size_t count) {
    const EchoSettings s = settings_;
    for (size_t f = 0; f < count; ++f) {
        // Wraps write_ - delay into the line. With length 5, write 1 and delay 3, this gives 1 + 5
        // - 3 = 3.
        size_t read = write_ + length_ - s.delayFrames;
        if (read >= length_) read -= length_;
        float* in = frames + f * channels_;
        const float* delayed = &line_[read * channels_];
        float* into = &line_[write_ * channels_];
        for (unsigned c = 0; c < channels_; ++c) {
            if (!(s.channelMask >> c & 1u)) {
                // An unmasked channel feeds zeros into its line and keeps its dry input unchanged.
                into[c] = 0.0f;
                continue;
            }
            // The partner of a pair; the last channel of an odd count has none.
            unsigned from = c;
            if (s.cross && (c ^ 1u) < channels_) from = c ^ 1u;
            const float echo = delayed[c];
            into[c] = in[c] + s.feedback * delayed[from];
            in[c] = s.dry * in[c] + s.wet * echo;
        }
        if (++write_ == length_) write_ = 0;
    }
}
