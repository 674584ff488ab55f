/*
 * Generates sine test signals, measures their frequency by zero crossings, makes scratch file
 * paths and writes 16-bit WAV files. Sine and ZeroCrossingHz work as a pair: a sine that was
 * encoded or stretched elsewhere is checked by counting rising crossings in its middle half.
 * WriteWav16 converts the samples itself, passes them to E2eAppendLe16 and E2eWavFile, and throws
 * when the file cannot be opened.
 */
#include "tests/deps/signal.h"

#include <windows.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"

namespace deps_test {

std::vector<float> Sine(double hz, double seconds, int channels, int rate) {
    // The frame count truncates: 1.5 s at 44100 Hz gives 66150. Every channel of a frame gets the
    // same value.
    const size_t frames = static_cast<size_t>(seconds * rate);
    std::vector<float> out(frames * channels);
    const double step = 2.0 * 3.14159265358979323846 * hz / rate;
    for (size_t i = 0; i < frames; ++i) {
        const float v = static_cast<float>(0.5 * std::sin(step * static_cast<double>(i)));
        for (int c = 0; c < channels; ++c) out[i * channels + c] = v;
    }
    return out;
}

double ZeroCrossingHz(const std::vector<float>& mono, int rate) {
    // Only the middle half is measured, from a quarter to three quarters of the length.
    const size_t begin = mono.size() / 4, end = mono.size() * 3 / 4;
    size_t first = 0, last = 0, crossings = 0;
    for (size_t i = begin + 1; i < end; ++i) {
        // Counts only rising crossings, from negative to zero or above.
        if (mono[i - 1] < 0.0f && mono[i] >= 0.0f) {
            if (crossings == 0) first = i;
            last = i;
            ++crossings;
        }
    }
    // Fewer than two crossings span no full period, so the result is 0.
    if (crossings < 2) return 0.0;
    // crossings - 1 periods span last - first samples: 441 crossings 44000 samples apart at 44100
    // Hz give 440 × 44100 / 44000 = 441 Hz.
    return static_cast<double>(crossings - 1) * rate / static_cast<double>(last - first);
}

std::string ScratchPath(const std::string& name) {
    // u8path reads the name as UTF-8, so non-ASCII names work on Windows.
    return (TestScratchFolder() / std::filesystem::u8path(name)).u8string();
}

void WriteWav16(const std::string& path, const std::vector<float>& samples, int channels, int rate) {
    std::string pcm;
    pcm.reserve(samples.size() * 2);
    for (float s : samples) {
        const long v = std::lround(s * 32767.0f);
        // Same rounding and clamping as the encoders' PCM step; the int16 is then passed on as its
        // unsigned 16-bit pattern.
        E2eAppendLe16(pcm, static_cast<uint16_t>(static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v)));
    }
    const std::string file = E2eWavFile(pcm, static_cast<uint32_t>(rate), static_cast<uint16_t>(channels));
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + path);
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
}

}  // namespace deps_test
