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

bool Sf2Filter::Begin(uint32_t frames, double cutoffHz, double resonanceCb, uint32_t rate, float first, Run& run) {
    if (frames == 0) return false;
    if (!active_) {
        if (cutoffHz >= 0.45 * rate && resonanceCb <= 0) return false;
        // Starting on a running signal: the state as if it had always been there.
        active_ = true;
        last_ = Design(cutoffHz, resonanceCb, rate);
        lastCutoff_ = cutoffHz;
        lastResonance_ = resonanceCb;
        x1_ = x2_ = y1_ = y2_ = first;
    }
    run = Run{last_.b0, last_.b1, last_.a1, last_.a2, 0, 0, 0, 0, x1_, x2_, y1_, y2_, false};
    if (cutoffHz != lastCutoff_ || resonanceCb != lastResonance_) {
        Coefficients next = Design(cutoffHz, resonanceCb, rate);
        float inv = 1.0f / float(frames);
        run.db0 = (next.b0 - run.b0) * inv, run.db1 = (next.b1 - run.b1) * inv, run.da1 = (next.a1 - run.a1) * inv,
        run.da2 = (next.a2 - run.a2) * inv;
        run.moving = true;
        last_ = next;
        lastCutoff_ = cutoffHz;
        lastResonance_ = resonanceCb;
    }
    return true;
}

void Sf2Filter::End(const Run& run) {
    x1_ = run.x1, x2_ = run.x2, y1_ = run.y1, y2_ = run.y2;
    // A state of denormal size once the signal has died away is zero.
    if (std::fabs(y1_) < 1e-20f) y1_ = 0;
    if (std::fabs(y2_) < 1e-20f) y2_ = 0;
}

void Sf2Filter::Process(float* io, uint32_t frames, double cutoffHz, double resonanceCb, uint32_t rate) {
    Run run;
    if (!Begin(frames, cutoffHz, resonanceCb, rate, frames ? io[0] : 0.0f, run)) return;
    for (uint32_t i = 0; i < frames; ++i) io[i] = run.Next(io[i]);
    End(run);
}
