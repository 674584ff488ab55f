// A voice's two-pole resonant low-pass filter. The cutoff and resonance
// may change every block: the coefficients glide from the last block's to
// the new ones across the block, so a moving cutoff does not click.
#pragma once

#include <cstdint>

class Sf2Filter {
  public:
    // One block's coefficients, their steps and the state, kept by the
    // loop that runs it (in registers, not behind a pointer the output
    // might alias).
    struct Run {
        float b0, b1, a1, a2, db0, db1, da1, da2, x1, x2, y1, y2;
        bool moving;  // the coefficients glide (else the steps are 0)
        float Next(float x) {
            b0 += db0, b1 += db1, a1 += da1, a2 += da2;
            return Fixed(x);
        }
        float Fixed(float x) {
            float y = b0 * (x + x2) + b1 * x1 - a2 * y2 - a1 * y1;
            x2 = x1, x1 = x, y2 = y1, y1 = y;
            return y;
        }
    };

    void Reset() { active_ = false; }
    // Filters frames samples of io in place toward cutoff (Hz) and
    // resonance (centibels of peak above the flat response's gain at the
    // cutoff). Until the cutoff first falls below what the ear hears at
    // rate, the samples pass as they are.
    void Process(float* io, uint32_t frames, double cutoffHz, double resonanceCb, uint32_t rate);
    // The same a frame at a time: false when the samples pass as they
    // are, else run holds the block's filter for run.Next on each of the
    // frames, and End takes it back.
    bool Begin(uint32_t frames, double cutoffHz, double resonanceCb, uint32_t rate, float first, Run& run);
    void End(const Run& run);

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
