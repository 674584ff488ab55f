/*
 * Implements the reverb and chorus as per-frame loops over circular buffers. The reverb runs each
 * side's eight combs and four all-passes over the same mono input, and the chorus reads three
 * interpolated taps from one line. Both add into out rather than overwrite it, and Clear zeroes
 * the buffers without changing their sizes.
 */
#include "platform/audio/midi/sf2_effects.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
// Reverb delays in frames at 44.1 kHz (mutually prime, 25 to 37 ms for the
// combs), scaled to the rate; the right channel's are kSpread longer.
constexpr int kCombFrames[8] = {1103, 1171, 1259, 1327, 1409, 1481, 1549, 1613};
constexpr int kAllpassFrames[4] = {547, 433, 337, 227};
constexpr int kSpread = 23;
constexpr float kFeedback = 0.83f;  // a medium room, about 1.7 s to -60 dB
constexpr float kDamp = 0.25f;      // high frequencies die sooner
constexpr float kAllpassGain = 0.5f;
constexpr float kInputGain = 0.015f;  // the combs' sum is loud
constexpr float kWet = 0.5f;

// Chorus: three taps around kChorusDelayMs, swept kChorusDepthMs at
// kChorusHz with their phases a third apart.
constexpr double kChorusDelayMs = 12.0, kChorusDepthMs = 3.0, kChorusHz = 0.3;
constexpr float kChorusLevel = 0.35f;

// Scales a delay to rate, never below one frame; e.g. 1103 frames become 1200 at 48 kHz.
size_t Scaled(int frames44k, uint32_t rate) { return std::max<size_t>(1, size_t(frames44k * (rate / 44100.0))); }

}  // namespace

Sf2Reverb::Sf2Reverb(uint32_t rate) {
    for (int side = 0; side < 2; ++side) {
        // Side 1 adds kSpread to each delay; e.g. the first comb is 1103 frames on the left and
        // 1126 on the right at 44.1 kHz.
        for (int i = 0; i < 8; ++i) combs_[side][i].line.assign(Scaled(kCombFrames[i] + side * kSpread, rate), 0.0f);
        for (int i = 0; i < 4; ++i)
            allpasses_[side][i].line.assign(Scaled(kAllpassFrames[i] + side * kSpread, rate), 0.0f);
    }
}

void Sf2Reverb::Clear() {
    for (auto& side : combs_)
        for (Comb& c : side) std::fill(c.line.begin(), c.line.end(), 0.0f), c.store = 0;
    for (auto& side : allpasses_)
        for (Allpass& a : side) std::fill(a.line.begin(), a.line.end(), 0.0f);
}

void Sf2Reverb::Process(const float* in, float* out, uint32_t frames) {
    for (int side = 0; side < 2; ++side) {
        for (uint32_t i = 0; i < frames; ++i) {
            float x = in[i] * kInputGain, sum = 0;
            for (Comb& c : combs_[side]) {
                float y = c.line[c.at];
                // A one-pole low-pass in the feedback path: store keeps kDamp of its old value, so
                // high frequencies lose more on each pass.
                c.store = y * (1 - kDamp) + c.store * kDamp;
                c.line[c.at] = x + c.store * kFeedback;
                if (++c.at == c.line.size()) c.at = 0;
                sum += y;
            }
            for (Allpass& a : allpasses_[side]) {
                float delayed = a.line[a.at];
                a.line[a.at] = sum + delayed * kAllpassGain;
                // The delayed sample minus the input goes on to the next all-pass in series.
                sum = delayed - sum;
                if (++a.at == a.line.size()) a.at = 0;
            }
            // Both sides read the same in, so their difference comes only from the delay lengths.
            out[2 * i + side] += sum * kWet;
        }
        // Denormals once the tail has died away.
        for (Comb& c : combs_[side])
            if (std::fabs(c.store) < 1e-20f) c.store = 0;
    }
}

Sf2Chorus::Sf2Chorus(uint32_t rate) : rate_(rate) {
    // Sized for the longest delay, centre plus depth, with a few spare frames; e.g. 15 ms at 44.1
    // kHz is 661 frames, plus 4.
    line_.assign(size_t((kChorusDelayMs + kChorusDepthMs) * 1e-3 * rate) + 4, 0.0f);
}

void Sf2Chorus::Clear() {
    std::fill(line_.begin(), line_.end(), 0.0f);
    phase_ = 0;
}

void Sf2Chorus::Process(const float* in, float* out, uint32_t frames) {
    const size_t size = line_.size();
    const double centre = kChorusDelayMs * 1e-3 * rate_, depth = kChorusDepthMs * 1e-3 * rate_;
    const double phaseStep = kChorusHz / rate_;
    // Taps: left, centre (both sides) and right.
    static const float kLeft[3] = {1.0f, 0.5f, 0.0f}, kRight[3] = {0.0f, 0.5f, 1.0f};
    for (uint32_t i = 0; i < frames; ++i) {
        line_[at_] = in[i];
        float l = 0, r = 0;
        for (int t = 0; t < 3; ++t) {
            // Each tap swings between centre minus and plus depth, 9 to 15 ms, a third of a cycle
            // apart from the others.
            double delay = centre + depth * std::sin(2 * kPi * (phase_ + t / 3.0));
            // Adding size keeps read positive before the modulo, since the delay is always shorter
            // than the line.
            double read = double(at_) + double(size) - delay;
            size_t i0 = size_t(read) % size, i1 = (i0 + 1) % size;
            // Linear interpolation between neighbouring samples gives fractional delays.
            float frac = float(read - std::floor(read));
            float v = line_[i0] + (line_[i1] - line_[i0]) * frac;
            l += v * kLeft[t];
            r += v * kRight[t];
        }
        out[2 * i] += l * kChorusLevel;
        out[2 * i + 1] += r * kChorusLevel;
        if (++at_ == size) at_ = 0;
        phase_ += phaseStep;
        if (phase_ >= 1) phase_ -= 1;
    }
}
