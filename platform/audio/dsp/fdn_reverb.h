// A feedback delay network reverberator: eight delay lines of mutually
// prime lengths, fed back through an orthogonal (Householder) matrix. Each
// line's gain makes the network decay 60 dB in the reverb time, and a
// one-pole absorption filter in each line makes the top of the spectrum
// decay in hfRatio of that time. Input is the mean of the channels; each
// channel hears its own signed mix of the lines, so channels differ.
//
// Lines are allocated for the longest lengths by Prepare; Set and Process
// never allocate.
#pragma once

#include <cstddef>
#include <vector>

struct FdnSettings {
    float reverbTimeS = 1.0f;  // 60 dB decay
    float hfRatio = 0.5f;      // treble decay time / reverb time, 0..1
    float spread = 1.0f;       // 0..1: line lengths from packed (0) to fully spread (1)
    float diffusion = 0.0f;    // 0..1: allpass diffusion of the input
};

class FdnReverb {
  public:
    static constexpr int kLines = 8;
    void Prepare(unsigned channels, double sampleRate);
    void Set(const FdnSettings& settings);
    // Adds the reverb of the mono input to out (count frames of channels).
    // input: count samples.
    void Run(const float* input, float* out, size_t count, float wetGain);
    void Clear();

  private:
    struct Line {
        size_t offset = 0, capacity = 0, length = 1, pos = 0;
        float gain = 0, lowpassA = 0, lowpassB = 1, state = 0;
    };
    struct Diffuser {
        size_t offset = 0, length = 1, pos = 0;
    };
    static constexpr unsigned kMaxChannels = 8;
    unsigned channels_ = 2;
    double rate_ = 44100;
    float taps_[kMaxChannels][kLines] = {};  // each channel's signs of the lines
    std::vector<float> memory_;
    Line lines_[kLines];
    Diffuser diffusers_[4];
    float diffusion_ = 0;
};
