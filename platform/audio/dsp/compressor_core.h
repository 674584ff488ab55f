// A feed-forward compressor with one detector for all channels: the peak of
// every channel together drives one gain, so the stereo image stays put.
// The detector holds the peak and lets it fall with the release time; the
// gain reduction the static curve asks for is smoothed in dB, rising with
// the attack time and falling back with the release time.
#pragma once

#include <cstddef>
#include <cstdint>

struct CompressorSettings {
    float thresholdDb = -20.0f;
    float ratio = 4.0f;
    float attackMs = 20.0f;
    float releaseMs = 200.0f;
    float makeUpDb = 0.0f;
    uint32_t channelMask = ~0u;
};

class CompressorCore {
  public:
    void Prepare(unsigned channels, double sampleRate);
    void Set(const CompressorSettings& settings);
    void Process(float* frames, size_t count);
    void Clear();

    // The gain the static curve gives a steady peak level, dB.
    static float StaticGainDb(float levelDb, const CompressorSettings& settings);

  private:
    unsigned channels_ = 2;
    double rate_ = 44100;
    CompressorSettings settings_;
    float attackCoef_ = 0, releaseCoef_ = 0;
    float peak_ = 0;       // linear, the detector
    float reduction_ = 0;  // dB, 0 or below
};
