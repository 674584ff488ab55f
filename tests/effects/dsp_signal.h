// Generated signals, measurements and files for the DSP tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dsp_test {

constexpr int kRate = 44100;

// Interleaved stereo frames: left and right tones (0 Hz = silence).
std::vector<float> StereoTones(size_t frames, double leftHz, double leftAmp, double rightHz, double rightAmp,
                               int rate = kRate);
// Uniform noise in -amplitude..amplitude from a fixed seed.
std::vector<float> Noise(size_t samples, float amplitude, uint32_t seed);

// One channel of interleaved frames.
std::vector<float> Channel(const std::vector<float>& interleaved, int channels, int channel);
// Amplitude of the hz component of samples[start, start + count) (a
// single-bin DFT with a Hann window, scaled so a sine of amplitude A gives A).
double ToneAmplitude(const std::vector<float>& samples, size_t start, size_t count, double hz, int rate = kRate);
double Decibels(double ratio);

// Writes a 32-bit float WAV of interleaved samples to a new file in the
// temporary folder and gives its path; the file is removed when the test
// program ends.
std::wstring WriteFloatWav(const std::vector<float>& samples, int channels, int rate);
// The same as 16-bit PCM.
std::wstring WritePcm16Wav(const std::vector<int16_t>& samples, int channels, int rate);
std::wstring WriteTempBytes(const std::string& bytes, const wchar_t* extension);

}  // namespace dsp_test
