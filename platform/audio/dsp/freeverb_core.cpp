/*
 * Freeverb over interleaved frames. Prepare lays out every comb and allpass buffer of every
 * channel back to back in memory_, and records each one's offset. Channel c's lines sit at index c
 * * count + i, which is how Process finds them. For each frame, Process first runs the lines of
 * every masked channel into wetOut_. It then mixes each channel with its pair partner, which is
 * why the mix needs a second pass once the whole frame is computed. Set can be called at any time,
 * but Prepare must run before Process.
 */
#include "platform/audio/dsp/freeverb_core.h"

#include <algorithm>
#include <cmath>

namespace {
// The published tunings, in samples at 44.1 kHz.
constexpr int kCombTuning[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr int kAllpassTuning[4] = {556, 441, 341, 225};
constexpr int kStereoSpread = 23;
constexpr float kFixedGain = 0.015f;
constexpr float kScaleDamp = 0.4f;
constexpr float kScaleRoom = 0.28f;
constexpr float kOffsetRoom = 0.7f;
constexpr float kAllpassFeedback = 0.5f;
constexpr float kFlush = 1e-18f;

size_t Scaled(int samples, double rate) {
    // Scales a 44.1 kHz tuning to the rate. For example, 1116 at 48000 Hz gives lround(1214.7) =
    // 1215. The length never drops below 1.
    return std::max<size_t>(1, static_cast<size_t>(std::lround(samples * rate / 44100.0)));
}
}  // namespace

void FreeverbCore::Prepare(unsigned channels, double rate) {
    channels_ = channels;
    combs_.clear();
    allpasses_.clear();
    size_t total = 0;
    for (unsigned c = 0; c < channels; ++c) {
        // Odd channels get 23 extra samples at 44.1 kHz, so comb 1116 becomes 1139.
        const int spread = (c % 2) ? kStereoSpread : 0;
        for (int tuning : kCombTuning) {
            Comb comb{total, Scaled(tuning + spread, rate)};
            total += comb.length;
            combs_.push_back(comb);
        }
        for (int tuning : kAllpassTuning) {
            Allpass allpass{total, Scaled(tuning + spread, rate)};
            total += allpass.length;
            allpasses_.push_back(allpass);
        }
    }
    memory_.assign(total, 0.0f);
    wetOut_.assign(channels, 0.0f);
    // Keeps the derived gains in step with the stored settings after a re-layout.
    Set(settings_);
}

void FreeverbCore::Set(const FreeverbSettings& s) {
    settings_ = s;
    // roomSize 0.5 gives feedback 0.5 * 0.28 + 0.7 = 0.84, with a range of 0.7 to 0.98. Freeze
    // uses feedback 1, no damping and zero input gain, so the tail recirculates without new sound.
    feedback_ = s.freeze ? 1.0f : s.roomSize * kScaleRoom + kOffsetRoom;
    damp1_ = s.freeze ? 0.0f : s.damp * kScaleDamp;
    damp2_ = 1.0f - damp1_;
    gain_ = s.freeze ? 0.0f : kFixedGain;
}

void FreeverbCore::Clear() {
    std::fill(memory_.begin(), memory_.end(), 0.0f);
    for (Comb& comb : combs_) comb.store = 0;
}

void FreeverbCore::Process(float* frames, size_t count) {
    const FreeverbSettings s = settings_;
    // A pair's outputs are mixed by the width, as the original does for L/R.
    const float wet1 = s.wet * (s.width / 2 + 0.5f);
    const float wet2 = s.wet * ((1 - s.width) / 2);
    float* memory = memory_.data();
    for (size_t f = 0; f < count; ++f) {
        float* frame = frames + f * channels_;
        for (unsigned c = 0; c < channels_; ++c) {
            if (!(s.channelMask >> c & 1u)) {
                wetOut_[c] = 0;
                continue;
            }
            const float input = frame[c] * gain_;
            float out = 0;
            for (int i = 0; i < kCombs; ++i) {
                Comb& comb = combs_[c * kCombs + i];
                float& cell = memory[comb.offset + comb.pos];
                const float output = cell;
                // Adding and taking away a tiny constant flushes values that
                // would otherwise decay into slow denormals.
                comb.store = output * damp2_ + comb.store * damp1_ + kFlush - kFlush;
                cell = input + comb.store * feedback_;
                if (++comb.pos == comb.length) comb.pos = 0;
                out += output;
            }
            for (int i = 0; i < kAllpasses; ++i) {
                Allpass& allpass = allpasses_[c * kAllpasses + i];
                float& cell = memory[allpass.offset + allpass.pos];
                const float buffered = cell;
                // A Schroeder-style allpass: the output is buffered - in, and the cell stores in +
                // 0.5 * buffered.
                const float output = -out + buffered;
                cell = out + buffered * kAllpassFeedback + kFlush - kFlush;
                if (++allpass.pos == allpass.length) allpass.pos = 0;
                out = output;
            }
            wetOut_[c] = out;
        }
        for (unsigned c = 0; c < channels_; ++c) {
            // Unmasked channels are left entirely untouched, without even the dry scaling.
            if (!(s.channelMask >> c & 1u)) continue;
            // The last channel of an odd count pairs with itself, so it receives wet1 + wet2.
            const unsigned partner = (c ^ 1u) < channels_ ? (c ^ 1u) : c;
            frame[c] = frame[c] * s.dry + wetOut_[c] * wet1 + wetOut_[partner] * wet2;
        }
    }
}
