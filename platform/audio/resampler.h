// Sample-rate conversion of one played channel to the device rate: a
// windowed-sinc interpolator whose cutoff follows the ratio, so a stream
// played faster (a higher BASS_ATTRIB_FREQ) does not alias. At a ratio of
// exactly 1 on whole frames the samples pass through unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class AudioResampler {
  public:
    // Empties the history; the next frame pushed is stream frame origin.
    void Reset(unsigned chans, uint64_t origin);
    void Push(const float* frames, size_t count);
    void PushSilence(size_t count);
    // Input frames still needed before outFrames can be made at step
    // (input frames per output frame).
    size_t InputNeeded(size_t outFrames, double step) const;
    // Makes up to outFrames frames into out (interleaved, chans wide);
    // returns how many it could make from the input it has.
    size_t Pull(float* out, size_t outFrames, double step);
    // The stream frame that the next output frame is taken at.
    double Position() const { return static_cast<double>(base_) + pos_; }
    unsigned Chans() const { return chans_; }

    static constexpr int kHalf = 16;     // taps on each side at ratios up to 1
    static constexpr int kMaxHalf = 64;  // ...growing with the ratio up to this

  private:
    void BuildTable(double cutoff, int half);
    static int HalfFor(double step);
    void Compact();

    unsigned chans_ = 2;
    std::vector<float> buf_;  // interleaved input, first frame is stream frame base_
    size_t frames_ = 0;
    int64_t base_ = 0;
    double pos_ = 0.0;  // fractional frame index into buf_
    double cutoff_ = -1.0;
    int half_ = kHalf;
    std::vector<float> table_;  // (kPhases + 1) x (2 half_) taps
};
