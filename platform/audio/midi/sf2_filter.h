// A voice's two-pole resonant low-pass filter. The cutoff and resonance
// may change every block: the coefficients glide from the last block's to
// the new ones across the block, so a moving cutoff does not click.
#pragma once

#include <cstdint>

class Sf2Filter {
  public:
    void Reset() { active_ = false; }
    // Filters frames samples of io in place toward cutoff (Hz) and
    // resonance (centibels of peak above the DC gain). Until the cutoff
    // first falls below what the ear hears at rate, the samples pass as they are.
    void Process(float* io, uint32_t frames, double cutoffHz, double resonanceCb, uint32_t rate);

  private:
    // b2 equals b0 for a low-pass.
    struct Coefficients {
        float b0 = 1, b1 = 0, a1 = 0, a2 = 0;
    };
    static Coefficients Design(double cutoffHz, double resonanceCb, uint32_t rate);
    bool active_ = false;
    Coefficients last_;
    double lastCutoff_ = 0, lastResonance_ = 0;
    float x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};
