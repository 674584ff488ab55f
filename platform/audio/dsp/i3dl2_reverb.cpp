/*
 * An I3DL2-style reverb. Process works in blocks of up to kBlock frames. It averages the channels
 * to mono, shapes the treble with a one-pole shelf, scales by the room gain, and writes into a
 * circular delay line. Six reflection taps and one late tap are read from that line. The late tap
 * feeds FdnReverb, whose per-channel output is added to the frames together with the mono
 * reflections. Prepare allocates every buffer and must come first.
 */
#include "platform/audio/dsp/i3dl2_reverb.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979323846;
// Early reflection taps after the reflections delay, ms, with their levels.
constexpr double kTapMs[6] = {0.0, 3.1, 6.9, 10.7, 15.3, 19.9};
constexpr float kTapLevel[6] = {1.0f, -0.84f, 0.71f, -0.6f, 0.5f, -0.42f};

// A level in millibels as a linear gain; -10000 mB and below are silence.
float FromMillibels(int mb) { return mb <= -10000 ? 0.0f : static_cast<float>(std::pow(10.0, mb / 2000.0)); }
}  // namespace

void I3dl2Reverb::Prepare(unsigned channels, double rate) {
    channels_ = channels;
    rate_ = rate;
    late_.Prepare(channels, rate);
    // The line is made longer than the longest tap, so a tap never reads back the frame being
    // written.
    const double longest = kMaxReflectionsDelayS + kMaxReverbDelayS + kTapMs[5] / 1000;
    delay_.assign(static_cast<size_t>(longest * rate) + kBlock + 2, 0.0f);
    mono_.assign(kBlock, 0.0f);
    lateIn_.assign(kBlock, 0.0f);
    wet_.assign(kBlock * channels, 0.0f);
    write_ = 0;
    // Prepare resets to default settings, so the caller's settings must be set again after it.
    Set(I3dl2Settings());
}

void I3dl2Reverb::Set(const I3dl2Settings& s) {
    // -1000 mB gives 10^(-0.5) ≈ 0.316.
    roomGain_ = FromMillibels(s.roomMb);
    roomHfGain_ = FromMillibels(s.roomHfMb);
    // The shelf splits at the HF reference with a one-pole low-pass.
    const double fc = std::min<double>(s.hfReferenceHz, rate_ * 0.45);
    // 5000 Hz at 44100 Hz gives exp(-0.7124) ≈ 0.49.
    shelfA_ = static_cast<float>(std::exp(-2 * kPi * fc / rate_));
    const float reflections = FromMillibels(s.reflectionsMb);
    const double early = std::clamp<double>(s.reflectionsDelayS, 0, kMaxReflectionsDelayS);
    for (int i = 0; i < kTaps; ++i) {
        // With a 0.02 s reflections delay at 48000 Hz, the 3.1 ms tap lands at (0.0231 * 48000) =
        // 1108 frames.
        tapFrames_[i] = static_cast<size_t>((early + kTapMs[i] / 1000) * rate_);
        tapGains_[i] = reflections * kTapLevel[i];
    }
    // The late delay is counted after the reflections delay, not from the input.
    lateFrames_ = static_cast<size_t>((early + std::clamp<double>(s.reverbDelayS, 0, kMaxReverbDelayS)) * rate_);
    lateGain_ = FromMillibels(s.reverbMb);
    FdnSettings late;
    late.reverbTimeS = s.decayTimeS;
    late.hfRatio = std::min(s.decayHfRatio, 1.0f);
    // Diffusion and density are given in 0 to 100 and mapped to 0 to 1.
    late.diffusion = s.diffusion / 100.0f;
    late.spread = s.density / 100.0f;
    late_.Set(late);
    silent_ = roomGain_ == 0.0f;
}

void I3dl2Reverb::Clear() {
    std::fill(delay_.begin(), delay_.end(), 0.0f);
    late_.Clear();
    shelfState_ = 0;
}

void I3dl2Reverb::Process(float* frames, size_t count) {
    // At room -10000 mB nothing reaches the room: the dry sound alone,
    // without the cost of running the network.
    if (silent_) return;
    const size_t size = delay_.size();
    for (size_t done = 0; done < count;) {
        const size_t n = std::min(kBlock, count - done);
        float* block = frames + done * channels_;
        for (size_t f = 0; f < n; ++f) {
            float sum = 0;
            for (unsigned c = 0; c < channels_; ++c) sum += block[f * channels_ + c];
            const float x = sum / channels_;
            // shelfState_ is the low band, and x - shelfState_ is the band above the reference,
            // which roomHfGain_ scales.
            shelfState_ = (1 - shelfA_) * x + shelfA_ * shelfState_;
            const float room = roomGain_ * (shelfState_ + roomHfGain_ * (x - shelfState_));
            delay_[write_] = room;
            float early = 0;
            // Adding size before the modulo keeps the unsigned index from going below zero.
            for (int i = 0; i < kTaps; ++i) early += tapGains_[i] * delay_[(write_ + size - tapFrames_[i]) % size];
            mono_[f] = early;
            lateIn_[f] = lateGain_ * delay_[(write_ + size - lateFrames_) % size];
            if (++write_ == size) write_ = 0;
        }
        // Run adds into its output, so the block must be zeroed first.
        std::fill(wet_.begin(), wet_.begin() + n * channels_, 0.0f);
        late_.Run(lateIn_.data(), wet_.data(), n, 1.0f);
        for (size_t f = 0; f < n; ++f)
            for (unsigned c = 0; c < channels_; ++c) block[f * channels_ + c] += mono_[f] + wet_[f * channels_ + c];
        done += n;
    }
}
