#include "platform/audio/dsd_decimator.h"

#include "platform/audio/kaiser_window.h"

#include <algorithm>
#include <cmath>

namespace {

// Kaiser window for about 110 dB of stopband.
constexpr double kKaiserBeta = 11.2;
// Band edges as fractions of the output rate.
constexpr double kPassEdge = 0.3;
constexpr double kStopEdge = 0.5;

}  // namespace

uint32_t DsdOutputRate(uint32_t decodedRate, uint32_t wanted) {
    if (decodedRate == 0 || wanted == 0) return 0;
    uint32_t factor = 1;
    while (factor < 64 && decodedRate / (factor * 2) >= wanted * 3 / 4) factor *= 2;
    return decodedRate / factor;
}

void DsdDecimator::Reset(unsigned chans, unsigned factor) {
    chans_ = chans ? chans : 1;
    factor_ = factor ? factor : 1;
    if (factor_ == 1) {
        taps_.assign(1, 1.0f);
        half_ = 0;
    } else {
        // Kaiser's estimate of the length for this stopband and transition
        // band (measured at the input rate).
        const double transition = (kStopEdge - kPassEdge) / factor_;
        const double attenuation = 8.0 + kKaiserBeta / 0.1102;
        size_t length = static_cast<size_t>(std::ceil((attenuation - 7.95) / (2.285 * 2.0 * kAudioPi * transition)));
        half_ = length / 2 + 1;
        const double cutoff = (kPassEdge + kStopEdge) / 2.0 / factor_;  // cycles per input frame
        taps_.resize(2 * half_ + 1);
        double sum = 0.0;
        for (size_t i = 0; i < taps_.size(); ++i) {
            double n = static_cast<double>(i) - static_cast<double>(half_);
            double sinc = n == 0.0 ? 2.0 * cutoff : std::sin(2.0 * kAudioPi * cutoff * n) / (kAudioPi * n);
            double r = n / static_cast<double>(half_);
            double window = KaiserWindow(r, kKaiserBeta);
            taps_[i] = static_cast<float>(sinc * window);
            sum += sinc * window;
        }
        for (float& t : taps_) t = static_cast<float>(t / sum);  // unity gain at 0 Hz
    }
    // Silence before the first frame, so output frame 0 is centred on input 0.
    history_.assign(half_ * chans_, 0.0f);
    next_ = 0;
}

void DsdDecimator::Emit(std::vector<float>& out) {
    const float* window = history_.data() + next_ * chans_;
    for (unsigned c = 0; c < chans_; ++c) {
        float acc = 0.0f;
        for (size_t k = 0; k < taps_.size(); ++k) acc += taps_[k] * window[k * chans_ + c];
        out.push_back(acc);
    }
    next_ += factor_;
}

size_t DsdDecimator::Run(std::vector<float>& out) {
    const size_t frames = history_.size() / chans_;
    size_t made = 0;
    while (next_ + taps_.size() <= frames) {
        Emit(out);
        ++made;
    }
    // Keep only what later windows still need.
    if (next_ > 0) {
        size_t drop = std::min(next_, frames);
        history_.erase(history_.begin(), history_.begin() + static_cast<std::ptrdiff_t>(drop * chans_));
        next_ -= drop;
    }
    return made;
}

size_t DsdDecimator::Process(const float* frames, size_t count, std::vector<float>& out) {
    history_.insert(history_.end(), frames, frames + count * chans_);
    return Run(out);
}

size_t DsdDecimator::Flush(std::vector<float>& out) {
    // Only the frames whose centre lies inside the real input are made.
    const size_t frames = history_.size() / chans_;
    if (frames <= half_ + next_) return 0;
    size_t owed = (frames - half_ - next_ + factor_ - 1) / factor_;
    history_.resize(history_.size() + (half_ + factor_) * chans_, 0.0f);
    size_t made = 0;
    while (made < owed && next_ + taps_.size() <= history_.size() / chans_) {
        Emit(out);
        ++made;
    }
    history_.clear();
    next_ = 0;
    return made;
}
