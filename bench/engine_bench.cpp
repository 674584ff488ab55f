// Real-time factor of the Rubber Band and Speedy engines as the player runs
// them: the engine over a decoding source of a WAV file, at tempo +50 %
// (speed 1.5), its playback stream's procedure called in the update
// thread's fills until the stream ends. Seconds of the source processed per
// second of CPU, with the options the native rubberband program uses by
// default. engines_vs_native.sh runs it beside the native tools.
//   engine_bench write <wav>                       the 60 s bench signal as a WAV
//   engine_bench run <wav> <algorithm> [nonlinear]  prints "rtf <factor>"
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "platform/audio/audio_library.h"
#include "settings/settings.h"
#include "tempo/rubberband_processor.h"
#include "tempo/speedy_processor.h"
#include "tempo/tempo.h"

namespace {

constexpr int kRate = 44100;
constexpr DWORD kFillFrames = 4410;  // what a 100 ms update asks for

int Fail(const char* what) {
    std::fprintf(stderr, "engine_bench: %s (error %d)\n", what, BASS_ErrorGetCode());
    return 1;
}

int Run(const wchar_t* path, int algorithm, bool nonlinear) {
    if (!BASS_Init(0, kRate, 0, nullptr, nullptr)) return Fail("no audio library");
    HSTREAM source = BASS_StreamCreateFile(FALSE, path, 0, 0, BASS_UNICODE | BASS_STREAM_DECODE);
    if (!source) return Fail("cannot open the file");
    const double seconds = BASS_ChannelBytes2Seconds(source, BASS_ChannelGetLength(source, BASS_POS_BYTE));
    g_Settings.NonlinearSpeedup = nonlinear;
    // The rubberband program's own defaults: the library's pitch mode (the
    // player's default, high consistency, runs R2's resampler all the time).
    g_Settings.PitchMode = 0;
    std::unique_ptr<TempoProcessor> engine = CreateTempoProcessor(algorithm);
    engine->SetTempo(50.0f);
    HSTREAM stream = engine->Create(source, static_cast<float>(kRate));
    if (!stream) return Fail("cannot build the engine");
    STREAMPROC* proc =
        algorithm == TempoAlgorithmSpeedy ? SpeedyProcessor::StreamProc : RubberBandProcessor::StreamProc;

    std::vector<float> fill(kFillFrames * 2);
    const double start = ProcessCpuSeconds();
    size_t frames = 0;
    for (;;) {
        DWORD r = proc(stream, fill.data(), static_cast<DWORD>(fill.size() * 4), engine.get());
        frames += kFillFrames;
        if (r & BASS_STREAMPROC_END) break;
    }
    const double cpu = ProcessCpuSeconds() - start;
    std::printf("rtf %.2f\n", seconds / cpu);
    std::fprintf(stderr, "engine_bench: %.1f s of source, %.1f s out, %.2f s of CPU\n", seconds,
                 static_cast<double>(frames) / kRate, cpu);
    engine->Release();
    BASS_StreamFree(source);
    BASS_Free();
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring command = argc > 1 ? argv[1] : L"";
    if (command == L"write" && argc == 3) {
        const std::string wav = MakeBenchWav(MakeBenchAudio(60.0, kRate), kRate, 2);
        std::ofstream(argv[2], std::ios::binary).write(wav.data(), static_cast<std::streamsize>(wav.size()));
        return 0;
    }
    if (command == L"run" && argc >= 4) return Run(argv[2], _wtoi(argv[3]), argc > 4 && _wtoi(argv[4]) != 0);
    std::fprintf(stderr, "usage: engine_bench write <wav> | run <wav> <algorithm 1..3> [nonlinear 0|1]\n");
    return 2;
}
