// Real-time factor of the tempo engines: seconds of audio stretched per
// second of CPU, for SoundTouch and both Rubber Band engines (R2 "faster",
// R3 "finer"), on 60 s of generated stereo audio at 44.1 kHz, tempo +50%,
// fed in blocks as the player's stream does.
//   stretch_bench [seconds]
#include <windows.h>

#include <rubberband/RubberBandStretcher.h>
#include <soundtouch/SoundTouch.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include "bench/bench_support.h"

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
// Each engine is given this as a speed-up: SoundTouch takes it directly as its tempo, while Rubber
// Band takes its inverse as a time ratio (1/1.5 ≈ 0.667). So 60 s of input should come out as
// about 40 s.
constexpr double kTempo = 1.5;
// Frames fed to an engine per call, the same for all three engines.
constexpr size_t kBlock = 1024;

// The shared benchmark signal, split into planar channels for Rubber Band.
std::vector<std::vector<float>> MakeAudio(double seconds) {
    const std::vector<float> interleaved = MakeBenchAudio(seconds, kRate);
    // MakeBenchAudio's buffer is interleaved, so the frame count is its size divided by the
    // channel count.
    const size_t frames = interleaved.size() / kChannels;
    std::vector<std::vector<float>> audio(kChannels, std::vector<float>(frames));
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < kChannels; ++c) audio[c][i] = interleaved[i * kChannels + c];
    return audio;
}

size_t RunRubberBand(const std::vector<std::vector<float>>& audio, RubberBand::RubberBandStretcher::Options engine) {
    using RubberBand::RubberBandStretcher;
    // Real-time mode processes the input block by block rather than studying the whole input
    // first.
    RubberBandStretcher stretcher(kRate, kChannels, RubberBandStretcher::OptionProcessRealTime | engine, 1.0 / kTempo);
    // Tells the stretcher the largest block process() will get, which is kBlock here.
    stretcher.setMaxProcessSize(kBlock);
    const size_t frames = audio[0].size();
    // The output buffers are scratch space: each retrieve overwrites them, and only the frame
    // counts are kept.
    std::vector<std::vector<float>> out(kChannels, std::vector<float>(kBlock * 8));
    size_t produced = 0;
    for (size_t at = 0; at < frames; at += kBlock) {
        const size_t n = std::min(kBlock, frames - at);
        const float* in[kChannels] = {audio[0].data() + at, audio[1].data() + at};
        // The final flag is set only on the last block, so the stretcher then emits its remaining
        // tail.
        stretcher.process(in, n, at + n == frames);
        int available;
        while ((available = stretcher.available()) > 0) {
            float* dst[kChannels] = {out[0].data(), out[1].data()};
            // Caps the retrieve at the buffer size; the while loop drains any larger backlog in
            // several passes.
            produced += stretcher.retrieve(dst, std::min(static_cast<size_t>(available), out[0].size()));
        }
    }
    return produced;
}

size_t RunSoundTouch(const std::vector<std::vector<float>>& audio) {
    soundtouch::SoundTouch st;
    st.setSampleRate(kRate);
    st.setChannels(kChannels);
    st.setTempo(kTempo);
    const size_t frames = audio[0].size();
    std::vector<float> in(kBlock * kChannels), out(kBlock * 8 * kChannels);
    size_t produced = 0;
    // Drains all ready output after every block, so output does not pile up inside SoundTouch
    // between calls.
    auto drain = [&] {
        unsigned got;
        while ((got = st.receiveSamples(out.data(), kBlock * 8)) > 0) produced += got;
    };
    for (size_t at = 0; at < frames; at += kBlock) {
        const size_t n = std::min(kBlock, frames - at);
        for (size_t i = 0; i < n; ++i)
            for (int c = 0; c < kChannels; ++c) in[i * kChannels + c] = audio[c][at + i];
        st.putSamples(in.data(), static_cast<unsigned>(n));
        drain();
    }
    // flush() pushes out the samples still held back, so the output count covers the whole input.
    st.flush();
    drain();
    return produced;
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
    // atof gives 0 for text that is not a number, so this rejects that case along with negative
    // values and NaN.
    if (!(seconds > 0)) {
        std::fprintf(stderr, "usage: stretch_bench [seconds]\n");
        return 2;
    }
    const auto audio = MakeAudio(seconds);
    std::printf("%.0f s of stereo audio at %d Hz, tempo +%.0f%%, blocks of %zu frames\n", seconds, kRate,
                (kTempo - 1) * 100, kBlock);

    struct Engine {
        const char* name;
        // The lambdas below capture nothing, so they convert to this plain function pointer.
        size_t (*run)(const std::vector<std::vector<float>>&);
    };
    const Engine engines[] = {
        {"SoundTouch", RunSoundTouch},
        {"Rubber Band R2 (faster)",
         [](const std::vector<std::vector<float>>& a) {
             return RunRubberBand(a, RubberBand::RubberBandStretcher::OptionEngineFaster);
         }},
        {"Rubber Band R3 (finer)",
         [](const std::vector<std::vector<float>>& a) {
             return RunRubberBand(a, RubberBand::RubberBandStretcher::OptionEngineFiner);
         }},
    };
    for (const Engine& e : engines) {
        const double start = ProcessCpuSeconds();
        const size_t produced = e.run(audio);
        const double cpu = ProcessCpuSeconds() - start;
        // The real-time factor is input seconds over CPU seconds; for example, 60 s done in 2 s of
        // CPU prints 30.0.
        std::printf("%-24s %8.1f x real time  (%.2f s CPU, %.1f s out)\n", e.name, cpu > 0 ? seconds / cpu : 0.0, cpu,
                    static_cast<double>(produced) / kRate);
    }
    return 0;
}
