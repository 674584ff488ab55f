// What the benchmarks share: the test signal, so every engine's figures are
// measured on the same material, and the CPU clock they are measured with.
#pragma once

#include <windows.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/file_bytes.h"

// A stereo chord with a slow tremolo and a little noise, interleaved, so the
// engines meet changing material rather than one steady tone.
inline std::vector<float> MakeBenchAudio(double seconds, int rate) {
    constexpr double kPi = 3.14159265358979323846;
    const size_t frames = static_cast<size_t>(seconds * rate);
    std::vector<float> audio(frames * 2);
    unsigned noise = 12345;
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double chord =
            std::sin(2 * kPi * 220 * t) + 0.6 * std::sin(2 * kPi * 277.2 * t) + 0.4 * std::sin(2 * kPi * 329.6 * t);
        const double tremolo = 0.6 + 0.4 * std::sin(2 * kPi * 0.5 * t);
        noise = noise * 1664525u + 1013904223u;
        const double hiss = (static_cast<double>(noise >> 8) / (1u << 24) - 0.5) * 0.05;
        audio[2 * i] = static_cast<float>(0.25 * chord * tremolo + hiss);
        audio[2 * i + 1] = static_cast<float>(0.25 * chord * (1.6 - tremolo) - hiss);
    }
    return audio;
}

// Interleaved samples as the bytes of a 16-bit PCM WAV file.
inline std::string MakeBenchWav(const std::vector<float>& audio, int rate, int channels) {
    std::string pcm;
    pcm.reserve(audio.size() * 2);
    for (float s : audio) E2eAppendLe16(pcm, static_cast<uint16_t>(static_cast<int16_t>(std::lround(s * 32767.0f))));
    return E2eWavFile(pcm, static_cast<uint32_t>(rate), static_cast<uint16_t>(channels));
}

// Wall-clock milliseconds from the performance counter, for spans that
// include waiting (a start-up, file I/O).
inline double NowMs() {
    static const LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return 1000.0 * static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// CPU time of the whole process (every thread, user and kernel): wall time
// under Wine on a shared machine says little.
inline double ProcessCpuSeconds() {
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto seconds = [](const FILETIME& f) {
        return (static_cast<double>(f.dwHighDateTime) * 4294967296.0 + f.dwLowDateTime) / 1e7;
    };
    return seconds(kernel) + seconds(user);
}
