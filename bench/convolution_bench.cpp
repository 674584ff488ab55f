// The convolution reverb and the centre canceller: CPU time per second of
// 44.1 kHz stereo and the memory a response holds, for responses of 1 s,
// 4 s and the longest accepted. With a folder argument it also writes the
// input and the responses there as float WAV files, so
// convolution_bench.sh can run ffmpeg's afir filter on the same material.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "effects/center_canceller.h"
#include "effects/convolution_reverb.h"

namespace {

const int kRate = 44100;
const double kSeconds = 20.0;

// A decaying noise tail, the shape of a recorded room.
std::vector<float> MakeResponse(size_t frames, unsigned seed) {
    std::vector<float> response(2 * frames);
    for (size_t i = 0; i < frames; ++i) {
        const float decay = std::exp(-6.9f * static_cast<float>(i) / static_cast<float>(frames));
        for (int side = 0; side < 2; ++side) {
            seed = seed * 1664525u + 1013904223u;
            response[2 * i + side] = decay * 0.1f * (static_cast<float>(seed >> 8) / (1u << 24) - 0.5f);
        }
    }
    return response;
}

std::vector<float> Side(const std::vector<float>& interleaved, int side) {
    std::vector<float> out(interleaved.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) out[i] = interleaved[2 * i + side];
    return out;
}

void WriteFloatWav(const std::string& path, const std::vector<float>& samples) {
    const std::string data(reinterpret_cast<const char*>(samples.data()), samples.size() * sizeof(float));
    const std::string wav = E2eWavFile(data, kRate, 2, 32, kWavFloat);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return;
    std::fwrite(wav.data(), 1, wav.size(), file);
    std::fclose(file);
}

// Bytes a response of this many frames holds: spectra and delay lines of
// bins (1025, padded to whole vectors) for each side, and the fixed
// block buffers.
double ResponseMegabytes(size_t frames) {
    const double partitions = static_cast<double>((frames + 1023) / 1024);
    const double bins = partitions * ConvolutionReverb::rowStride * sizeof(Complex) * 4;
    const double fixed = (2 * 1024 + 2 * 2048) * sizeof(float) + 2048 * sizeof(Complex);
    return (bins + fixed) / (1024.0 * 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : "";
    const std::vector<float> input = MakeBenchAudio(kSeconds, kRate);
    if (!folder.empty()) WriteFloatWav(folder + "\\input.wav", input);
    const size_t frames = input.size() / 2;

    struct Case {
        const char* name;
        size_t frames;
    } cases[] = {{"1s", 44100}, {"4s", 4 * 44100}, {"cap", kMaxImpulseResponseFrames}};
    std::printf("convolution reverb, %.0f s of 44.1 kHz stereo, blocks of 1024 frames\n", kSeconds);
    std::printf("%-6s %9s %11s %16s %12s\n", "ir", "frames", "partitions", "cpu s per s", "memory MB");
    for (const Case& c : cases) {
        const std::vector<float> response = MakeResponse(c.frames, 7);
        if (!folder.empty()) WriteFloatWav(folder + "\\ir-" + c.name + ".wav", response);
        ConvolutionReverb reverb;
        const std::vector<float> left = Side(response, 0), right = Side(response, 1);
        if (!reverb.SetImpulseResponse(left.data(), right.data(), c.frames)) {
            std::printf("%-6s refused\n", c.name);
            continue;
        }
        reverb.mix = 50.0f;
        std::vector<float> buffer = input;
        const double start = ProcessCpuSeconds();
        for (size_t done = 0; done < frames; done += 1024)
            reverb.PrepareAndProcess(&buffer[2 * done], std::min<size_t>(1024, frames - done));
        const double cpu = ProcessCpuSeconds() - start;
        std::printf("%-6s %9zu %11d %16.4f %12.1f\n", c.name, c.frames, reverb.PartitionCount(), cpu / kSeconds,
                    ResponseMegabytes(c.frames));
    }

    CenterCanceller canceller;
    canceller.Init(4096);
    canceller.amount = 1.0f;
    std::vector<float> buffer = input;
    const double start = ProcessCpuSeconds();
    for (size_t done = 0; done < frames; done += 1024) {
        int produced = 0;
        const int piece = static_cast<int>(std::min<size_t>(1024, frames - done));
        canceller.ProcessFloat(&buffer[2 * done], piece, &buffer[2 * done], produced);
    }
    std::printf("centre canceller at +100%%: %.4f cpu s per s, %.2f MB\n", (ProcessCpuSeconds() - start) / kSeconds,
                (4096 * 4 * 2 + 4096 * 2 * 4 + 4096 * 4 + 4096 * 8 * 2) / (1024.0 * 1024.0));
    return 0;
}
