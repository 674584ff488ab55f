// The synthesizer's two send effects: a stereo reverb (parallel damped
// comb filters into series all-passes, the right channel's delays a little
// longer than the left's) and a three-voice chorus (delay lines swept by
// slow sines). Each takes a mono send bus and adds its stereo output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class Sf2Reverb {
  public:
    explicit Sf2Reverb(uint32_t rate);
    // Adds the reverb of frames samples of in to the stereo out.
    void Process(const float* in, float* out, uint32_t frames);
    void Clear();

  private:
    struct Comb {
        std::vector<float> line;
        size_t at = 0;
        float store = 0;
    };
    struct Allpass {
        std::vector<float> line;
        size_t at = 0;
    };
    Comb combs_[2][8];
    Allpass allpasses_[2][4];
};

class Sf2Chorus {
  public:
    explicit Sf2Chorus(uint32_t rate);
    void Process(const float* in, float* out, uint32_t frames);
    void Clear();

  private:
    uint32_t rate_;
    std::vector<float> line_;
    size_t at_ = 0;
    double phase_ = 0;
};
