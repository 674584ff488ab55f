// A feedback echo over interleaved float frames: each channel's delay line
// holds what it heard plus the fed-back echo; with crossing on, the echo of
// each channel of a pair (0/1, 2/3, 4/5) feeds back into the other.
//
// The lines are allocated once, for the longest delay, by Allocate; Set and
// Process never allocate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct EchoSettings {
    float dry = 1.0f;
    float wet = 0.0f;
    float feedback = 0.0f;
    size_t delayFrames = 1;  // 1 .. the allocated length
    bool cross = false;
    uint32_t channelMask = ~0u;  // bit c: channel c is echoed
};

class EchoCore {
  public:
    void Allocate(unsigned channels, size_t maxDelayFrames);
    void Set(const EchoSettings& settings);
    void Process(float* frames, size_t count);
    void Clear();
    size_t MaxDelayFrames() const { return length_; }

  private:
    unsigned channels_ = 0;
    size_t length_ = 0;
    size_t write_ = 0;
    std::vector<float> line_;  // length_ frames, interleaved
    EchoSettings settings_;
};
