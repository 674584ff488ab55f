// Rubber Band in real-time mode as the player drives it, for any build of
// the library (the stretcher class is the parameter): the preferred start
// pad goes in first, blocks of kBlock frames follow, the start delay is
// dropped from the output. Mono.
#pragma once

#include <algorithm>
#include <vector>

namespace deps_test {

template <class Stretcher>
std::vector<float> StretchRealTime(const std::vector<float>& in, int sampleRate, int engineOption, double tempo) {
    constexpr size_t kBlock = 1024;
    Stretcher stretcher(sampleRate, 1, Stretcher::OptionProcessRealTime | engineOption, 1.0 / tempo);
    stretcher.setMaxProcessSize(kBlock);
    std::vector<float> out;
    std::vector<float> chunk(kBlock * 4);
    auto drain = [&] {
        int available;
        while ((available = stretcher.available()) > 0) {
            const size_t n = std::min(static_cast<size_t>(available), chunk.size());
            float* channels[] = {chunk.data()};
            const size_t got = stretcher.retrieve(channels, n);
            out.insert(out.end(), chunk.begin(), chunk.begin() + got);
        }
    };
    std::vector<float> pad(stretcher.getPreferredStartPad(), 0.0f);
    for (size_t at = 0; at < pad.size(); at += kBlock) {
        const float* channels[] = {pad.data() + at};
        stretcher.process(channels, std::min(kBlock, pad.size() - at), false);
        drain();
    }
    const size_t delay = stretcher.getStartDelay();
    for (size_t at = 0; at < in.size(); at += kBlock) {
        const size_t n = std::min(kBlock, in.size() - at);
        const float* channels[] = {in.data() + at};
        stretcher.process(channels, n, at + n == in.size());
        drain();
    }
    drain();
    out.erase(out.begin(), out.begin() + std::min(delay, out.size()));
    return out;
}

// The same over the library's build with its built-in FFT in place of FFTW
// (rubberband_builtin_fft.cpp): R3 when finer, else R2.
std::vector<float> StretchWithBuiltinFft(const std::vector<float>& in, int sampleRate, bool finer, double tempo);

}  // namespace deps_test
