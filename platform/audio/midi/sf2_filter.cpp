#include "platform/audio/midi/sf2_filter.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979323846;
}

Sf2Filter::Coefficients Sf2Filter::Design(double cutoffHz, double resonanceCb, uint32_t rate) {
    double fc = std::max(5.0, std::min(cutoffHz, 0.45 * rate));
    // The resonance is the gain at the cutoff over the DC gain.
    double q = std::pow(10.0, std::max(0.0, resonanceCb) / 200.0);
    double w = 2 * kPi * fc / rate, c = std::cos(w), alpha = std::sin(w) / (2 * q);
    double a0 = 1 + alpha;
    Coefficients k;
    k.b0 = (1 - c) / 2 / a0;
    k.b1 = (1 - c) / a0;
    k.b2 = k.b0;
    k.a1 = -2 * c / a0;
    k.a2 = (1 - alpha) / a0;
    return k;
}

void Sf2Filter::Process(float* io, uint32_t frames, double cutoffHz, double resonanceCb, uint32_t rate) {
    if (frames == 0) return;
    if (!active_) {
        if (cutoffHz >= 0.45 * rate && resonanceCb <= 0) return;
        // Starting on a running signal: the state as if it had always been there.
        active_ = true;
        last_ = Design(cutoffHz, resonanceCb, rate);
        x1_ = x2_ = y1_ = y2_ = io[0];
    }
    Coefficients next = Design(cutoffHz, resonanceCb, rate);
    double inv = 1.0 / frames;
    double db0 = (next.b0 - last_.b0) * inv, db1 = (next.b1 - last_.b1) * inv, da1 = (next.a1 - last_.a1) * inv,
           da2 = (next.a2 - last_.a2) * inv;
    double b0 = last_.b0, b1 = last_.b1, a1 = last_.a1, a2 = last_.a2;
    double x1 = x1_, x2 = x2_, y1 = y1_, y2 = y2_;
    for (uint32_t i = 0; i < frames; ++i) {
        b0 += db0, b1 += db1, a1 += da1, a2 += da2;
        double x = io[i];
        double y = b0 * (x + x2) + b1 * x1 - a1 * y1 - a2 * y2;
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        io[i] = float(y);
    }
    // A denormal-free state once the signal has died away.
    if (std::fabs(y1) < 1e-20) y1 = 0;
    if (std::fabs(y2) < 1e-20) y2 = 0;
    x1_ = x1, x2_ = x2, y1_ = y1, y2_ = y2;
    last_ = next;
}
