/*
 * Yields one flux value per frame. Next windows the frame, runs a real FFT, and turns bins 1 to
 * size/2 into floored log powers. It then averages their absolute change from the levels kept for
 * the previous frame. logPower_ and first_ carry state between calls, so frames must be given in
 * order.
 */
#include "platform/speedy/spectral_flux.h"

#include <kissfft/kiss_fftr.h>

#include "platform/speedy/fast_log.h"

#include <algorithm>
#include <cmath>

SpectralFlux::SpectralFlux(int frameSize) : size_(frameSize) {
    fft_ = kiss_fftr_alloc(frameSize, 0, nullptr, nullptr);
    window_.resize(frameSize);
    const double kPi = 3.14159265358979323846;
    for (int i = 0; i < frameSize; ++i)
        window_[i] = static_cast<float>(0.5 - 0.5 * std::cos(2 * kPi * (i + 0.5) / frameSize));
    windowed_.resize(frameSize);
    // The transform writes size/2+1 complex bins as re/im float pairs.
    spectrum_.resize(2 * (frameSize / 2 + 1));
    logPower_.resize(frameSize / 2);
}

SpectralFlux::~SpectralFlux() { kiss_fftr_free(fft_); }

float SpectralFlux::Next(const float* frame) {
    for (int i = 0; i < size_; ++i) windowed_[i] = frame[i] * window_[i];
    kiss_fftr(fft_, windowed_.data(), reinterpret_cast<kiss_fft_cpx*>(spectrum_.data()));
    const int bins = size_ / 2;  // DC left out
    float loudest = 0.0f;
    for (int k = 1; k <= bins; ++k) {
        const float re = spectrum_[2 * k], im = spectrum_[2 * k + 1];
        loudest = std::max(loudest, re * re + im * im);
    }
    // A full-scale sine gives a peak power of about (size / 4)^2.
    const float fullScale = static_cast<float>(size_) * size_ / 16.0f;
    // 1e-4 of the peak is 40 dB down. Example: size 1024 gives fullScale 65536 and an absolute
    // floor of about 6.6e-5.
    const float floor = std::max(loudest * 1e-4f, fullScale * 1e-9f);
    double change = 0.0;
    for (int k = 1; k <= bins; ++k) {
        const float re = spectrum_[2 * k], im = spectrum_[2 * k + 1];
        const float level = FastLog(re * re + im * im + floor);
        if (!first_) change += std::fabs(level - logPower_[k - 1]);
        logPower_[k - 1] = level;
    }
    first_ = false;
    // The mean over the bins; the first frame adds nothing and returns 0.
    return static_cast<float>(change / bins);
}
