/*
 * A feed-forward compressor over interleaved frames. Prepare stores the channel count and rate,
 * then rebuilds the attack and release coefficients through Set, so Prepare must run before
 * Process for the times to match the real rate. For each frame, Process takes the loudest masked
 * channel as the level, converts it to dB, smooths the static curve's reduction, and applies one
 * gain to every masked channel.
 */
#include "platform/audio/dsp/compressor_core.h"

#include <cmath>

#include "platform/audio/dsp/fast_math.h"

namespace {
// exp(-1 / (time * rate)): the share kept per sample by a one-pole follower.
float Coefficient(float ms, double rate) { return static_cast<float>(std::exp(-1000.0 / (ms * rate))); }
}  // namespace

void CompressorCore::Prepare(unsigned channels, double sampleRate) {
    channels_ = channels;
    rate_ = sampleRate;
    Set(settings_);
}

void CompressorCore::Set(const CompressorSettings& settings) {
    settings_ = settings;
    // A follower spanning ms milliseconds covers ms * rate / 1000 samples; 20 ms at 44100 Hz gives
    // exp(-1/882) ≈ 0.99887.
    attackCoef_ = Coefficient(settings.attackMs, rate_);
    releaseCoef_ = Coefficient(settings.releaseMs, rate_);
}

void CompressorCore::Clear() {
    peak_ = 0;
    reduction_ = 0;
}

float CompressorCore::StaticGainDb(float levelDb, const CompressorSettings& s) {
    const float over = levelDb - s.thresholdDb;
    // With a threshold of -20 dB, a ratio of 4 and a level of -8 dB, the level is 12 dB over,
    // giving -12 * 0.75 = -9 dB. A ratio of 1 gives no reduction.
    const float reduction = over > 0 ? -over * (1.0f - 1.0f / s.ratio) : 0.0f;
    return reduction + s.makeUpDb;
}

void CompressorCore::Process(float* frames, size_t count) {
    const CompressorSettings s = settings_;
    for (size_t f = 0; f < count; ++f) {
        float* frame = frames + f * channels_;
        float level = 0;
        for (unsigned c = 0; c < channels_; ++c)
            if (s.channelMask >> c & 1u) {
                const float a = std::fabs(frame[c]);
                if (a > level) level = a;
            }
        // A new maximum is taken at once. Below the held peak, the detector falls towards the
        // level with the release coefficient.
        peak_ = level > peak_ ? level : releaseCoef_ * peak_ + (1 - releaseCoef_) * level;
        // 20 log10(x) = 20 log10(2) log2(x); 10^(d/20) = 2^(d log2(10) / 20).
        const float levelDb = peak_ > 1e-9f ? 6.0205999f * fast_math::Log2(peak_) : -180.0f;
        const float target = StaticGainDb(levelDb, s) - s.makeUpDb;
        // More reduction comes with the attack time, less with the release.
        const float coef = target < reduction_ ? attackCoef_ : releaseCoef_;
        reduction_ = coef * reduction_ + (1 - coef) * target;
        const float gain = fast_math::Exp2((reduction_ + s.makeUpDb) * 0.16609640f);
        for (unsigned c = 0; c < channels_; ++c)
            if (s.channelMask >> c & 1u) frame[c] *= gain;
    }
}
