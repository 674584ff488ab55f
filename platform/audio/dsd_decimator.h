// DSD to PCM at a rate every engine takes. FFmpeg's DSD decoders give one
// float sample per DSD byte (352.8 kHz for DSD64, 705.6 kHz for DSD128, ...)
// that still carries the modulator's heavy ultrasonic noise. This brings it
// down by a power of two with a low-pass that is flat to 0.3 and fully
// stopped (about 110 dB) at 0.5 of the output rate, so none of that noise
// folds into what is heard.
//
// Plain code over buffers: interleaved float frames in, interleaved float
// frames out; output frame k is taken at input frame k * factor (the
// filter's delay is removed).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The output rate for a decoded DSD rate when wanted (88200, 176400 or
// 352800) is asked for: the decoded rate divided by the power of two that
// comes nearest to it, never above the decoded rate. 0 for a bad input rate.
uint32_t DsdOutputRate(uint32_t decodedRate, uint32_t wanted);

class DsdDecimator {
  public:
    // factor: input frames per output frame, a power of two from 1 to 64.
    void Reset(unsigned chans, unsigned factor);
    // Filters the frames and appends the output frames they complete.
    // Returns the number of output frames appended.
    size_t Process(const float* frames, size_t count, std::vector<float>& out);
    // At the end of the input: the last output frames, which need the
    // filter's look-ahead, made against silence.
    size_t Flush(std::vector<float>& out);
    unsigned Factor() const { return factor_; }

  private:
    void Emit(std::vector<float>& out);  // one output frame at next_
    size_t Run(std::vector<float>& out);

    unsigned chans_ = 2;
    unsigned factor_ = 1;
    size_t half_ = 0;             // taps on each side of the centre
    std::vector<float> taps_;     // 2 half_ + 1
    std::vector<float> history_;  // interleaved input not yet passed by the filter
    size_t next_ = 0;             // history frame where the next output window starts
};
