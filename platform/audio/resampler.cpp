/*
 * Converts one channel's interleaved float frames to another rate by windowed-sinc interpolation.
 * Reset primes the buffer with silent history. Push and PushSilence append input, and InputNeeded
 * tells the caller how much more to push for a given output count. Pull produces output at a
 * fractional step and rebuilds its phase table whenever the cutoff or tap count changes. pos_
 * indexes buf_ and base_ is the stream frame of buf_[0]; Compact drops consumed frames and shifts
 * both together, so Position stays continuous.
 */
#include "platform/audio/resampler.h"

#include "platform/audio/kaiser_window.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The filter is tabulated at this many fractional offsets plus one extra row, so Pull can blend
// rows p and p+1 all the way up to a fraction of 1.
constexpr int kPhases = 256;
constexpr double kKaiserBeta = 9.0;

}  // namespace

void AudioResampler::Reset(unsigned chans, uint64_t origin) {
    chans_ = chans ? chans : 1;
    // kMaxHalf - 1 frames of silence before the first real one, so the
    // first output frame already has its left-hand taps.
    frames_ = kMaxHalf - 1;
    buf_.assign(frames_ * chans_, 0.0f);
    base_ = static_cast<int64_t>(origin) - static_cast<int64_t>(frames_);
    pos_ = static_cast<double>(frames_);
}

void AudioResampler::Push(const float* frames, size_t count) {
    buf_.insert(buf_.end(), frames, frames + count * chans_);
    frames_ += count;
}

void AudioResampler::PushSilence(size_t count) {
    buf_.resize(buf_.size() + count * chans_, 0.0f);
    frames_ += count;
}

// Shrinking the band to follow a higher ratio widens the filter's
// transition band unless the filter grows with it.
int AudioResampler::HalfFor(double step) {
    if (step <= 1.0) return kHalf;
    // E.g. step 2 gives ceil(16*2) = 32 taps per side; from step 4 upward it stays at 64.
    return std::min(kMaxHalf, static_cast<int>(std::ceil(kHalf * step)));
}

size_t AudioResampler::InputNeeded(size_t outFrames, double step) const {
    if (outFrames == 0) return 0;
    double last = pos_ + static_cast<double>(outFrames - 1) * step;
    // The last output at floor(last) reads taps up to floor(last)+half. E.g. right after Reset,
    // pos_ is 63; ten frames at step 1 with half 16 give last 72 and need 89, so 26 more frames
    // must be pushed.
    size_t need = static_cast<size_t>(std::floor(last)) + HalfFor(step) + 1;
    return need > frames_ ? need - frames_ : 0;
}

void AudioResampler::BuildTable(double cutoff, int half) {
    cutoff_ = cutoff;
    half_ = half;
    const int kTaps = 2 * half;
    table_.assign(static_cast<size_t>(kPhases + 1) * kTaps, 0.0f);
    for (int p = 0; p <= kPhases; ++p) {
        double frac = static_cast<double>(p) / kPhases;
        float* row = &table_[static_cast<size_t>(p) * kTaps];
        double sum = 0.0;
        for (int k = 0; k < kTaps; ++k) {
            double t = static_cast<double>(k - half + 1) - frac;  // distance from the output point
            double x = cutoff * t;
            double sinc = std::fabs(x) < 1e-12 ? 1.0 : std::sin(kAudioPi * x) / (kAudioPi * x);
            double r = t / half;
            double window = KaiserWindow(r, kKaiserBeta);
            // Scaling by cutoff keeps unit passband gain for the narrowed band, and each row is
            // then normalised to sum 1, so a constant signal passes unchanged at every phase.
            double v = cutoff * sinc * window;
            row[k] = static_cast<float>(v);
            sum += v;
        }
        if (sum != 0.0)
            for (int k = 0; k < kTaps; ++k) row[k] = static_cast<float>(row[k] / sum);
    }
}

size_t AudioResampler::Pull(float* out, size_t outFrames, double step) {
    size_t made = 0;
    const unsigned ch = chans_;
    if (step == 1.0 && pos_ == std::floor(pos_)) {
        // Same rate on whole frames: a plain copy.
        size_t i = static_cast<size_t>(pos_);
        // Holds back kHalf frames past the copied ones, the same lookahead InputNeeded asks for at
        // step 1, so the copy path never waits for less input than the filtered path.
        size_t avail = frames_ > i + kHalf ? frames_ - i - kHalf : 0;
        made = std::min(outFrames, avail);
        if (made) std::memcpy(out, &buf_[i * ch], made * ch * sizeof(float));
        pos_ += static_cast<double>(made);
        Compact();
        return made;
    }
    // E.g. step 2 gives 0.485 of the input Nyquist, which keeps the content below the output's
    // Nyquist; 0.97 leaves a small guard band.
    double cutoff = step > 1.0 ? 0.97 / step : 0.97;
    int half = HalfFor(step);
    if (std::fabs(cutoff - cutoff_) > 1e-4 || half != half_) BuildTable(cutoff, half);
    const int kTaps = 2 * half;
    while (made < outFrames) {
        size_t i = static_cast<size_t>(pos_);
        // The rightmost tap reads frame i+half, so output stops as soon as that frame has not been
        // pushed yet.
        if (i + half >= frames_) break;
        double frac = pos_ - static_cast<double>(i);
        double ph = frac * kPhases;
        int p = static_cast<int>(ph);
        // A fraction that rounds up to 1.0 would index past the last row; clamping keeps r1 on the
        // extra row.
        if (p >= kPhases) p = kPhases - 1;
        float w1 = static_cast<float>(ph - p), w0 = 1.0f - w1;
        const float* r0 = &table_[static_cast<size_t>(p) * kTaps];
        const float* r1 = r0 + kTaps;
        // Reset leaves kMaxHalf-1 frames of history and Compact keeps that many before pos_, so
        // with half at most 64 this index never drops below 0.
        const float* x = &buf_[(i - half + 1) * ch];
        float* o = out + made * ch;
        for (unsigned c = 0; c < ch; ++c) o[c] = 0.0f;
        for (int k = 0; k < kTaps; ++k) {
            float h = w0 * r0[k] + w1 * r1[k];
            const float* xf = x + static_cast<size_t>(k) * ch;
            for (unsigned c = 0; c < ch; ++c) o[c] += h * xf[c];
        }
        ++made;
        pos_ += step;
    }
    Compact();
    return made;
}

void AudioResampler::Compact() {
    size_t i = static_cast<size_t>(pos_);
    // Dropping waits until at least kMaxHalf+1024 frames are consumed, then keeps kMaxHalf-1
    // frames before pos_ as left-hand history for the widest filter.
    if (i < static_cast<size_t>(kMaxHalf) + 1024) return;  // drop in batches
    size_t drop = i - (kMaxHalf - 1);
    buf_.erase(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(drop * chans_));
    frames_ -= drop;
    base_ += static_cast<int64_t>(drop);
    pos_ -= static_cast<double>(drop);
}
