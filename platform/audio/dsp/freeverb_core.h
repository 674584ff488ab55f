// The Freeverb reverberator: per channel eight damped feedback combs in
// parallel and four allpasses in series, with the published tunings scaled
// to the sample rate; every second channel's tunings are spread a little
// longer, so a pair sounds wide. The room size sets the combs' feedback,
// damping their low-pass; freeze holds the tail forever and takes no new
// input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct FreeverbSettings {
    float dry = 1.0f;
    float wet = 0.0f;
    float roomSize = 0.5f;  // 0..1
    float damp = 0.5f;      // 0..1
    float width = 1.0f;     // 0..1: how much of a pair's partner is mixed in (0) or kept apart (1)
    bool freeze = false;
    uint32_t channelMask = ~0u;
};

class FreeverbCore {
  public:
    // Allocates every line for the rate; Set and Process never allocate.
    void Prepare(unsigned channels, double sampleRate);
    void Set(const FreeverbSettings& settings);
    void Process(float* frames, size_t count);
    void Clear();

  private:
    struct Comb {
        size_t offset, length, pos = 0;
        float store = 0;
    };
    struct Allpass {
        size_t offset, length, pos = 0;
    };
    static constexpr int kCombs = 8;
    static constexpr int kAllpasses = 4;

    unsigned channels_ = 0;
    std::vector<float> memory_;       // every line of every channel
    std::vector<Comb> combs_;         // kCombs per channel
    std::vector<Allpass> allpasses_;  // kAllpasses per channel
    std::vector<float> wetOut_;       // one frame of reverb output
    FreeverbSettings settings_;
    float feedback_ = 0, damp1_ = 0, damp2_ = 1, gain_ = 0;
};
