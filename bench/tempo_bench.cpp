// Real-time factor of the SoundTouch engine as the player runs it: a tempo
// stream of the audio library over a decoded WAV file, tempo +50 % and
// pitch +3 semitones, read as the update thread reads it. Seconds of the
// source processed per second of CPU, beside SoundTouch alone at the same
// settings (the engine's own cost without decoding and the stream around
// it). 300 s of generated stereo audio at 44.1 kHz (long enough for the
// process clock's coarse ticks), decoded from memory.
//   tempo_bench [seconds]
#include <windows.h>

#include <soundtouch/SoundTouch.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/audio/audio_library.h"
#include "bench/bench_support.h"

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr float kTempoPercent = 50.0f;
constexpr float kPitchSemitones = 3.0f;

std::vector<float> MakeAudio(double seconds) { return MakeBenchAudio(seconds, kRate); }

// The tempo stream over the file, pulled in the update thread's blocks.
double RunTempoStream(const std::string& wav, size_t* outFrames) {
    HSTREAM source = BASS_StreamCreateFile(TRUE, wav.data(), 0, wav.size(), BASS_STREAM_DECODE);
    HSTREAM tempo =
        source ? BASS_FX_TempoCreate(source, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT | BASS_FX_FREESOURCE) : 0;
    if (!tempo) {
        std::fprintf(stderr, "cannot make the tempo stream (error %d)\n", BASS_ErrorGetCode());
        std::exit(1);
    }
    BASS_ChannelSetAttribute(tempo, BASS_ATTRIB_TEMPO, kTempoPercent);
    BASS_ChannelSetAttribute(tempo, BASS_ATTRIB_TEMPO_PITCH, kPitchSemitones);
    std::vector<float> block(4410 * kChannels);  // 100 ms, one update period
    double start = ProcessCpuSeconds();
    size_t frames = 0;
    for (;;) {
        DWORD got = BASS_ChannelGetData(tempo, block.data(), static_cast<DWORD>(block.size() * 4) | BASS_DATA_FLOAT);
        if (got == static_cast<DWORD>(-1) || got == 0) break;
        frames += got / 4 / kChannels;
    }
    double cpu = ProcessCpuSeconds() - start;
    BASS_StreamFree(tempo);
    *outFrames = frames;
    return cpu;
}

double RunSoundTouch(const std::vector<float>& audio, size_t* outFrames) {
    soundtouch::SoundTouch touch;
    touch.setSampleRate(kRate);
    touch.setChannels(kChannels);
    touch.setTempoChange(kTempoPercent);
    touch.setPitchSemiTones(kPitchSemitones);
    std::vector<float> out(4096 * kChannels);
    const size_t frames = audio.size() / kChannels;
    double start = ProcessCpuSeconds();
    size_t produced = 0;
    for (size_t at = 0; at < frames; at += 2048) {
        touch.putSamples(audio.data() + at * kChannels, static_cast<unsigned>(std::min<size_t>(2048, frames - at)));
        while (unsigned n = touch.receiveSamples(out.data(), 4096)) produced += n;
    }
    touch.flush();
    while (unsigned n = touch.receiveSamples(out.data(), 4096)) produced += n;
    double cpu = ProcessCpuSeconds() - start;
    *outFrames = produced;
    return cpu;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    double seconds = argc > 1 ? std::wcstod(argv[1], nullptr) : 300.0;
    if (!(seconds > 0)) seconds = 300.0;
    std::vector<float> audio = MakeAudio(seconds);
    const std::string wav = MakeBenchWav(audio, kRate, kChannels);

    std::printf("SoundTouch engine, %.0f s of stereo 44.1 kHz, tempo +%.0f %%, pitch +%.0f semitones\n", seconds,
                kTempoPercent, kPitchSemitones);
    size_t frames = 0;
    double cpu = RunTempoStream(wav, &frames);
    std::printf("  tempo stream (file decoding, SoundTouch, the stream): %7.1f x real time  (%.2f s CPU, %.2f s out)\n",
                seconds / cpu, cpu, static_cast<double>(frames) / kRate);
    cpu = RunSoundTouch(audio, &frames);
    std::printf("  SoundTouch alone:                                     %7.1f x real time  (%.2f s CPU, %.2f s out)\n",
                seconds / cpu, cpu, static_cast<double>(frames) / kRate);
    return 0;
}
