// Generated test signals and the measurements the library tests make on
// them: length and frequency (by zero crossings).
#pragma once

#include <string>
#include <vector>

namespace deps_test {

constexpr int kRate = 44100;

// A sine of `seconds` at `hz`, amplitude 0.5, `channels` interleaved.
std::vector<float> Sine(double hz, double seconds, int channels = 1, int rate = kRate);

// Frequency of a mono signal from its upward zero crossings, measured over
// the middle of the signal so that stretcher start-up and tail are ignored.
double ZeroCrossingHz(const std::vector<float>& mono, int rate = kRate);

// A path for a scratch file in a folder of this test run; the folder is
// removed when the test program ends.
std::string ScratchPath(const std::string& name);

// Writes 16-bit PCM WAV; samples interleaved.
void WriteWav16(const std::string& path, const std::vector<float>& samples, int channels, int rate);

}  // namespace deps_test
