// A voice's low-frequency oscillator: a triangle from 0 rising to 1, down
// to -1 and back, after its delay, at its frequency.
#pragma once

#include <cmath>
#include <cstdint>

class Sf2Lfo {
  public:
    // delayTimecents and frequency in absolute cents (0 is 8.176 Hz).
    void Start(uint32_t rate, double delayFrames, int frequencyCents) {
        rate_ = rate;
        delayLeft_ = delayFrames;
        phase_ = 0;
        SetFrequency(frequencyCents);
    }
    void SetFrequency(int frequencyCents) { step_ = 8.176 * std::pow(2.0, frequencyCents / 1200.0) / rate_; }
    // The value now (-1..1), then frames frames on.
    double Advance(uint32_t frames) {
        double value = Value();
        if (delayLeft_ > 0) {
            delayLeft_ -= frames;
            return 0;
        }
        phase_ += step_ * frames;
        phase_ -= std::floor(phase_);
        return value;
    }

  private:
    double Value() const {
        if (delayLeft_ > 0) return 0;
        return phase_ < 0.25 ? 4 * phase_ : phase_ < 0.75 ? 2 - 4 * phase_ : 4 * phase_ - 4;
    }
    uint32_t rate_ = 44100;
    double delayLeft_ = 0, phase_ = 0, step_ = 0;
};
