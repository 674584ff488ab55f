#include "platform/audio/midi/sf2_filter.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979323846;
}

Sf2Filter::Coefficients Sf2Filter::Design(double cutoffHz, double resonanceCb, uint32_t rate) {
    double fc = std::max(5.0, std::min(cutoffHz, 0.45 * rate));
    // The resonance raises the gain at the cutoff over that of the flat
    // (Butterworth) response, which none (0 cB) gives.
    double q = std::pow(10.0, (std::max(0.0, resonanceCb) / 10.0 - 3.01) / 20.0);
    double w = 2 * kPi * fc / rate, c = std::cos(w), alpha = std::sin(w) / (2 * q);
    double a0 = 1 + alpha;
    Coefficients k;
    k.b0 = float((1 - c) / 2 / a0);
    k.b1 = float((1 - c) / a0);
    k.a1 = float(-2 * c / a0);
    k.a2 = float((1 - alpha) / a0);
    return k;
}

void Sf2Filter::Process(float* io, uint32_t frames, double cutoffHz, double resonanceCb, uint32_t rate) {
    if (frames == 0) return;
    if (!active_) {
        if (cutoffHz >= 0.45 * rate && resonanceCb <= 0) return;
        // Starting on a running signal: the state as if it had always been there.
        active_ = true;
        last_ = Design(cutoffHz, resonanceCb, rate);
        lastCutoff_ = cutoffHz;
        lastResonance_ = resonanceCb;
        x1_ = x2_ = y1_ = y2_ = io[0];
    }
    Coefficients k = last_, d;
    bool moving = cutoffHz != lastCutoff_ || resonanceCb != lastResonance_;
    if (moving) {
        Coefficients next = Design(cutoffHz, resonanceCb, rate);
        float inv = 1.0f / float(frames);
        d.b0 = (next.b0 - k.b0) * inv, d.b1 = (next.b1 - k.b1) * inv, d.a1 = (next.a1 - k.a1) * inv,
        d.a2 = (next.a2 - k.a2) * inv;
        last_ = next;
        lastCutoff_ = cutoffHz;
        lastResonance_ = resonanceCb;
    }
    // Direct form: the only chain from one output to the next is a1's
    // multiply, so successive frames overlap.
    float x1 = x1_, x2 = x2_, y1 = y1_, y2 = y2_;
    if (moving) {
        for (uint32_t i = 0; i < frames; ++i) {
            k.b0 += d.b0, k.b1 += d.b1, k.a1 += d.a1, k.a2 += d.a2;
            float x = io[i];
            float y = k.b0 * (x + x2) + k.b1 * x1 - k.a2 * y2 - k.a1 * y1;
            x2 = x1, x1 = x, y2 = y1, y1 = y;
            io[i] = y;
        }
    } else {
        const float b0 = k.b0, b1 = k.b1, a1 = k.a1, a2 = k.a2;
        for (uint32_t i = 0; i < frames; ++i) {
            float x = io[i];
            float y = b0 * (x + x2) + b1 * x1 - a2 * y2 - a1 * y1;
            x2 = x1, x1 = x, y2 = y1, y1 = y;
            io[i] = y;
        }
    }
    // A state of denormal size once the signal has died away is zero.
    if (std::fabs(y1) < 1e-20f) y1 = 0;
    if (std::fabs(y2) < 1e-20f) y2 = 0;
    x1_ = x1, x2_ = x2, y1_ = y1, y2_ = y2;
}
