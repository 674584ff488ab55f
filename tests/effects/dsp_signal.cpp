/*
 * Builds the DSP tests' signals, measurements and WAV files. The WAV writers copy raw sample bytes
 * into a string and wrap them with E2eWavFile under a format tag and bit depth. WriteTempBytes
 * then stores the result in the scratch folder under a name from a process-wide counter. Callers
 * get an empty path if the file can't be created or fully written.
 */
#include "tests/effects/dsp_signal.h"

#include <windows.h>

#include <cmath>
#include <cstring>
#include <random>

#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"

namespace dsp_test {

namespace {

const double kPi = 3.14159265358979323846;

}  // namespace

std::vector<float> StereoTones(size_t frames, double leftHz, double leftAmp, double rightHz, double rightAmp,
                               int rate) {
    std::vector<float> out(2 * frames);
    for (size_t i = 0; i < frames; ++i) {
        // Time in seconds of frame i: at 44100 Hz, frame 441 is 0.01 s, so a 100 Hz tone has
        // completed one cycle there.
        const double t = static_cast<double>(i) / rate;
        out[2 * i] = static_cast<float>(leftAmp * std::sin(2 * kPi * leftHz * t));
        out[2 * i + 1] = static_cast<float>(rightAmp * std::sin(2 * kPi * rightHz * t));
    }
    return out;
}

std::vector<float> Noise(size_t samples, float amplitude, uint32_t seed) {
    // mt19937 is seeded from seed alone, so the same seed gives the same samples within one build.
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-amplitude, amplitude);
    std::vector<float> out(samples);
    for (float& s : out) s = uniform(random);
    return out;
}

std::vector<float> Channel(const std::vector<float>& interleaved, int channels, int channel) {
    // Integer division drops any trailing partial frame.
    std::vector<float> out(interleaved.size() / channels);
    for (size_t i = 0; i < out.size(); ++i) out[i] = interleaved[i * channels + channel];
    return out;
}

double ToneAmplitude(const std::vector<float>& samples, size_t start, size_t count, double hz, int rate) {
    double re = 0, im = 0, windowSum = 0;
    for (size_t i = 0; i < count; ++i) {
        // Hann weight: 0 at both ends of the span and 1 in its middle.
        const double w = 0.5 - 0.5 * std::cos(2 * kPi * i / (count - 1));
        const double phase = 2 * kPi * hz * static_cast<double>(start + i) / rate;
        re += samples[start + i] * w * std::cos(phase);
        im += samples[start + i] * w * std::sin(phase);
        windowSum += w;
    }
    // Dividing by windowSum undoes the window's average gain, and the factor 2 restores the half
    // of a real sine's amplitude that falls on the negative frequency.
    return 2.0 * std::sqrt(re * re + im * im) / windowSum;
}

double Decibels(double ratio) { return 20.0 * std::log10(ratio); }

std::wstring WriteTempBytes(const std::string& bytes, const wchar_t* extension) {
    static int counter = 0;
    // The counter names files dsp-1, dsp-2 and so on, so no call overwrites an earlier file.
    std::wstring path = (TestScratchFolder() / (L"dsp-" + std::to_wstring(++counter) + extension)).wstring();
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::wstring();
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    // A short write still leaves the file on disk but gives an empty path.
    return written == bytes.size() ? path : std::wstring();
}

namespace {

std::wstring WriteWav(const void* data, uint32_t dataBytes, uint16_t format, int bits, int channels, int rate) {
    const std::string samples(static_cast<const char*>(data), dataBytes);
    return WriteTempBytes(E2eWavFile(samples, static_cast<uint32_t>(rate), static_cast<uint16_t>(channels),
                                     static_cast<uint16_t>(bits), format),
                          L".wav");
}

}  // namespace

std::wstring WriteFloatWav(const std::vector<float>& samples, int channels, int rate) {
    // Four bytes per float sample, written as 32-bit float format.
    return WriteWav(samples.data(), static_cast<uint32_t>(samples.size() * 4), kWavFloat, 32, channels, rate);
}

std::wstring WritePcm16Wav(const std::vector<int16_t>& samples, int channels, int rate) {
    return WriteWav(samples.data(), static_cast<uint32_t>(samples.size() * 2), kWavPcm, 16, channels, rate);
}

}  // namespace dsp_test
