// How fast the sound changes: the spectral flux of successive overlapping
// frames of a mono signal, the mean absolute change of the log power
// spectrum between one frame and the last.
#pragma once

#include <vector>

struct kiss_fftr_state;

class SpectralFlux {
  public:
    // Frames of frameSize samples (even), Hann-windowed.
    explicit SpectralFlux(int frameSize);
    ~SpectralFlux();
    SpectralFlux(const SpectralFlux&) = delete;
    SpectralFlux& operator=(const SpectralFlux&) = delete;
    bool ok() const { return fft_ != nullptr; }
    int frameSize() const { return size_; }

    // The flux of this frame against the one before it (0 for the first).
    // Bins more than 40 dB below the frame's loudest and sound below about
    // -90 dB full scale count as the floor, so leakage and silence read as
    // steady.
    float Next(const float* frame);

  private:
    int size_;
    kiss_fftr_state* fft_ = nullptr;
    std::vector<float> window_;
    std::vector<float> windowed_;
    std::vector<float> spectrum_;  // complex pairs from the transform
    std::vector<float> logPower_;
    bool first_ = true;
};
