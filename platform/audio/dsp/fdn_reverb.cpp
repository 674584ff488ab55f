#include "platform/audio/dsp/fdn_reverb.h"

#include <algorithm>
#include <cmath>

namespace {
// Line lengths in ms, fully spread and fully packed.
constexpr double kSpreadMs[FdnReverb::kLines] = {29.7, 37.1, 41.1, 43.7, 53.0, 59.9, 67.7, 79.1};
constexpr double kPackedMs[FdnReverb::kLines] = {40.3, 42.1, 43.9, 45.7, 47.5, 49.3, 51.1, 52.9};
constexpr double kDiffuserMs[4] = {4.77, 3.59, 2.73, 1.73};
constexpr float kFlush = 1e-18f;

bool IsPrime(size_t n) {
    if (n < 2) return false;
    for (size_t d = 2; d * d <= n; ++d)
        if (n % d == 0) return false;
    return true;
}

// Distinct primes are mutually prime, so no two lines ring together.
size_t PrimeAtOrBelow(size_t n, const size_t* taken, int count) {
    for (; n > 2; --n) {
        if (!IsPrime(n)) continue;
        bool used = false;
        for (int i = 0; i < count; ++i) used = used || taken[i] == n;
        if (!used) return n;
    }
    return 2;
}

// The sign of line i in channel c's mix: rows of an 8x8 Hadamard matrix.
float TapSign(unsigned c, int i) {
    unsigned bits = (c + 1) & static_cast<unsigned>(i);
    int parity = 0;
    for (; bits; bits >>= 1) parity ^= bits & 1;
    return parity ? -1.0f : 1.0f;
}
}  // namespace

void FdnReverb::Prepare(unsigned channels, double rate) {
    channels_ = std::min(channels, kMaxChannels);
    rate_ = rate;
    for (unsigned c = 0; c < kMaxChannels; ++c)
        for (int i = 0; i < kLines; ++i) taps_[c][i] = TapSign(c, i);
    size_t total = 0;
    for (int i = 0; i < kLines; ++i) {
        lines_[i].offset = total;
        lines_[i].capacity = static_cast<size_t>(std::max(kSpreadMs[i], kPackedMs[i]) * rate / 1000) + 2;
        total += lines_[i].capacity;
    }
    for (int i = 0; i < 4; ++i) {
        diffusers_[i].offset = total;
        diffusers_[i].length = std::max<size_t>(1, static_cast<size_t>(kDiffuserMs[i] * rate / 1000));
        total += diffusers_[i].length;
    }
    memory_.assign(total, 0.0f);
    Set(FdnSettings());
}

void FdnReverb::Set(const FdnSettings& s) {
    size_t lengths[kLines] = {};
    for (int i = 0; i < kLines; ++i) {
        const double ms = kPackedMs[i] + (kSpreadMs[i] - kPackedMs[i]) * s.spread;
        const size_t wanted = std::min(static_cast<size_t>(ms * rate_ / 1000), lines_[i].capacity - 1);
        lengths[i] = PrimeAtOrBelow(wanted, lengths, i);
    }
    const double t60 = std::max(s.reverbTimeS, 1e-4f);
    const double hf = std::clamp(static_cast<double>(s.hfRatio), 0.001, 1.0);
    for (int i = 0; i < kLines; ++i) {
        Line& line = lines_[i];
        line.length = lengths[i];
        if (line.pos >= line.length) line.pos = 0;
        // -60 dB over t60 seconds, for a trip through this line.
        const double low = std::pow(10.0, -3.0 * line.length / (t60 * rate_));
        const double high = std::pow(10.0, -3.0 * line.length / (t60 * hf * rate_));
        // A one-pole low-pass with gain low at 0 Hz and high at Nyquist.
        const double r = high / low;
        const double a = (1 - r) / (1 + r);
        line.gain = static_cast<float>(low);
        line.lowpassA = static_cast<float>(a);
        line.lowpassB = static_cast<float>(1 - a);
    }
    diffusion_ = 0.7f * std::clamp(s.diffusion, 0.0f, 1.0f);
}

void FdnReverb::Clear() {
    std::fill(memory_.begin(), memory_.end(), 0.0f);
    for (Line& line : lines_) line.state = 0;
}

void FdnReverb::Run(const float* input, float* out, size_t count, float wetGain) {
    float* memory = memory_.data();
    const float outScale = wetGain / std::sqrt(static_cast<float>(kLines));
    for (size_t f = 0; f < count; ++f) {
        float x = input[f];
        // Schroeder allpasses thicken the input before it enters the lines.
        if (diffusion_ > 0) {
            for (Diffuser& d : diffusers_) {
                float& cell = memory[d.offset + d.pos];
                const float delayed = cell;
                const float v = x + diffusion_ * delayed;
                cell = v + kFlush - kFlush;
                x = delayed - diffusion_ * v;
                if (++d.pos == d.length) d.pos = 0;
            }
        }
        float outputs[kLines];
        float sum = 0;
        for (int i = 0; i < kLines; ++i) {
            Line& line = lines_[i];
            const float delayed = memory[line.offset + line.pos];
            // Absorption: the line's gain, low-passed so the treble fades sooner.
            line.state = line.lowpassB * delayed * line.gain + line.lowpassA * line.state + kFlush - kFlush;
            outputs[i] = line.state;
            sum += line.state;
        }
        // Householder feedback: I - 2/N * ones, orthogonal, so only the
        // line gains decide the decay.
        const float reflect = 2.0f / kLines * sum;
        for (int i = 0; i < kLines; ++i) {
            Line& line = lines_[i];
            memory[line.offset + line.pos] = outputs[i] - reflect + x;
            if (++line.pos == line.length) line.pos = 0;
        }
        float* frame = out + f * channels_;
        for (unsigned c = 0; c < channels_; ++c) {
            float mix = 0;
            for (int i = 0; i < kLines; ++i) mix += taps_[c][i] * outputs[i];
            frame[c] += mix * outScale;
        }
    }
}
