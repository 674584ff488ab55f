// The I3DL2 room model: the input passes a room filter (its level, and a
// high shelf at the HF reference for the room's treble level), then feeds
// early reflections (taps of one delay line at the reflections delay, at
// the reflections level) and, after the further reverb delay, the late
// reverberation (a feedback delay network at the reverb level, decaying in
// the decay time, its treble in the HF ratio of it). Diffusion sets the
// allpass diffusion of the late part, density how far its line lengths
// spread. The dry sound passes at unity.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/audio/dsp/fdn_reverb.h"

struct I3dl2Settings {
    int roomMb = -1000;  // room level, mB
    int roomHfMb = 0;    // room level at the HF reference, mB
    float decayTimeS = 1.49f;
    float decayHfRatio = 0.83f;
    int reflectionsMb = -2602;
    float reflectionsDelayS = 0.007f;
    int reverbMb = 200;
    float reverbDelayS = 0.011f;
    float diffusion = 100.0f;  // percent
    float density = 100.0f;    // percent
    float hfReferenceHz = 5000.0f;
};

class I3dl2Reverb {
  public:
    static constexpr float kMaxReflectionsDelayS = 0.3f;
    static constexpr float kMaxReverbDelayS = 0.1f;
    // Allocates the lines and a work block of maxBlock frames.
    void Prepare(unsigned channels, double sampleRate);
    void Set(const I3dl2Settings& settings);
    void Process(float* frames, size_t count);
    void Clear();

  private:
    static constexpr int kTaps = 6;
    static constexpr size_t kBlock = 256;
    unsigned channels_ = 2;
    double rate_ = 44100;
    FdnReverb late_;
    std::vector<float> delay_;  // the room-filtered input, mono
    size_t write_ = 0;
    std::vector<float> mono_, lateIn_, wet_;  // kBlock frames each (wet_: interleaved)
    size_t tapFrames_[kTaps] = {};
    float tapGains_[kTaps] = {};
    size_t lateFrames_ = 0;
    float roomGain_ = 0, roomHfGain_ = 1, shelfA_ = 0, shelfState_ = 0;
    float lateGain_ = 0;
    bool silent_ = true;
};
