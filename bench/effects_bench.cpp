// Effect figures: CPU time per second of 44.1 kHz stereo for each of the
// audio library's effect types and for the whole chain the player attaches,
// beside Debian's sox doing the like job (reverb, echo, equalizer, compand)
// on the same generated file in the same run.
//   effects_bench.exe [seconds]
// sox runs natively (Wine starts Unix programs), timed by /usr/bin/time;
// its figure includes reading and writing the files, so a plain copy is
// timed too. Without sox or time the sox column says so.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "platform/audio/audio_library.h"

namespace {

constexpr int kRate = 44100;

struct Source {
    const std::vector<float>* audio;
    size_t read = 0;
};

DWORD CALLBACK FromMemory(HSTREAM, void* buffer, DWORD length, void* user) {
    Source& s = *static_cast<Source*>(user);
    const size_t n = std::min<size_t>(length / 4, s.audio->size() - s.read);
    std::memcpy(buffer, s.audio->data() + s.read, n * 4);
    s.read += n;
    return static_cast<DWORD>(n * 4) | (s.read == s.audio->size() ? BASS_STREAMPROC_END : 0);
}

struct Attachment {
    DWORD type;
    std::vector<unsigned char> record;
};

template <class Record>
Attachment Fx(DWORD type, const Record& record) {
    Attachment a{type, std::vector<unsigned char>(sizeof(record))};
    std::memcpy(a.record.data(), &record, sizeof(record));
    return a;
}

// The records the player attaches with its default parameters.
const BASS_BFX_FREEVERB kFreeverb{0.7f, 0.9f, 0.5f, 0.5f, 1.0f, 0, BASS_BFX_CHANALL};
const BASS_DX8_REVERB kDx8{0.0f, -10.0f, 1000.0f, 0.5f};
const BASS_DX8_I3DL2REVERB kI3dl2{-1000, 0, 0.0f, 1.49f, 0.83f, -2602, 0.007f, 200, 0.011f, 100.0f, 100.0f, 5000.0f};
const BASS_BFX_ECHO4 kEcho{0.7f, 0.3f, 0.4f, 0.3f, TRUE, BASS_BFX_CHANALL};
const BASS_BFX_VOLUME kPreamp{BASS_BFX_CHANALL, 1.0f};
const BASS_BFX_PEAKEQ kBass{0, 2.5f, 0.0f, 50.0f, 3.0f, BASS_BFX_CHANALL};
const BASS_BFX_PEAKEQ kMid{0, 2.5f, 0.0f, 1000.0f, -2.0f, BASS_BFX_CHANALL};
const BASS_BFX_PEAKEQ kTreble{0, 2.5f, 0.0f, 12000.0f, 4.0f, BASS_BFX_CHANALL};
const BASS_BFX_COMPRESSOR2 kCompressor{0.0f, -20.0f, 4.0f, 20.0f, 200.0f, BASS_BFX_CHANALL};

// CPU milliseconds per second of audio for the effects pulled through a
// decoding stream; -1 when one could not be attached. The audio is run
// again until a second of CPU time has passed, as the process clock only
// ticks every few milliseconds.
double OurMsPerSecond(const std::vector<float>& audio, const std::vector<Attachment>& chain) {
    const double audioSeconds = audio.size() / 2.0 / kRate;
    std::vector<float> block(8192);
    double cpu = 0, heard = 0;
    while (cpu < 1.0 || heard < 2 * audioSeconds) {
        Source source{&audio};
        HSTREAM stream = BASS_StreamCreate(kRate, 2, BASS_SAMPLE_FLOAT | BASS_STREAM_DECODE, FromMemory, &source);
        if (!stream) return -1;
        for (const Attachment& a : chain) {
            HFX fx = BASS_ChannelSetFX(stream, a.type, 0);
            if (!fx || !BASS_FXSetParameters(fx, a.record.data())) {
                BASS_StreamFree(stream);
                return -1;
            }
        }
        const double start = ProcessCpuSeconds();
        while (BASS_ChannelGetData(stream, block.data(), static_cast<DWORD>(block.size() * 4) | BASS_DATA_FLOAT) !=
               (DWORD)-1) {
        }
        cpu += ProcessCpuSeconds() - start;
        heard += audioSeconds;
        BASS_StreamFree(stream);
    }
    return cpu * 1000.0 / heard;
}

// A 16-bit stereo WAV of the audio.
bool WriteWav(const std::wstring& path, const std::vector<float>& audio) {
    std::string pcm;
    pcm.reserve(audio.size() * 2);
    for (float v : audio) {
        const float c = v > 1 ? 1 : (v < -1 ? -1 : v);
        E2eAppendLe16(pcm, static_cast<uint16_t>(static_cast<short>(c * 32767)));
    }
    const std::string bytes = E2eWavFile(pcm, kRate, 2);
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == bytes.size();
}

std::string ReadSmallFile(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::string();
    char buffer[256];
    DWORD got = 0;
    ReadFile(file, buffer, sizeof(buffer) - 1, &got, nullptr);
    CloseHandle(file);
    return std::string(buffer, got);
}

// Runs sox natively on the file with the effect arguments and gives its
// CPU milliseconds per second of audio (user + system, from /usr/bin/time);
// -1 when it could not be run or timed within a minute.
double SoxMsPerSecond(const std::string& folder, const std::string& effect, double seconds) {
    const std::string timeFile = folder + "/sox-time.txt";
    const std::wstring timeFileWide = L"Z:" + std::wstring(timeFile.begin(), timeFile.end());
    DeleteFileW(timeFileWide.c_str());
    std::string command = "/usr/bin/time -f \"%U %S\" -o " + timeFile + " /usr/bin/sox -q " + folder + "/in.wav " +
                          folder + "/out.wav " + effect;
    std::wstring wide(command.begin(), command.end());
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, &wide[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) return -1;
    if (process.hProcess) CloseHandle(process.hProcess);
    if (process.hThread) CloseHandle(process.hThread);
    // A Unix program started this way gives no handle to wait on: time
    // writes its figures once sox has ended.
    for (DWORD waited = 0; waited < 60000; waited += 50) {
        double user = 0, system = 0;
        if (std::sscanf(ReadSmallFile(timeFileWide).c_str(), "%lf %lf", &user, &system) == 2)
            return (user + system) * 1000.0 / seconds;
        Sleep(50);
    }
    return -1;
}

// ours -2: no figure of ours for the row.
void PrintRow(const char* name, double ours, double sox) {
    if (ours == -2) {
        std::printf("%-22s %10s", name, "-");
    } else if (ours < 0) {
        std::printf("%-22s %10s", name, "failed");
    } else {
        std::printf("%-22s %10.2f", name, ours);
    }
    if (sox < 0) {
        std::printf(" %12s\n", "-");
    } else if (ours > 0) {
        std::printf(" %12.2f %10.2f\n", sox, sox / ours);
    } else {
        std::printf(" %12.2f\n", sox);
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const double seconds = argc > 1 ? _wtof(argv[1]) : 30.0;
    const std::vector<float> audio = MakeBenchAudio(seconds > 1 ? seconds : 30.0, kRate);
    const double length = audio.size() / 2.0 / kRate;

    const std::string folder = "/tmp/corvanta-effects-bench-" + std::to_string(GetCurrentProcessId());
    const std::wstring folderWide = L"Z:" + std::wstring(folder.begin(), folder.end());
    CreateDirectoryW(folderWide.c_str(), nullptr);
    const bool haveFile = WriteWav(folderWide + L"\\in.wav", audio);

    std::printf("Effects on %.0f s of 44.1 kHz stereo: CPU ms per second of audio\n", length);
    std::printf("%-22s %10s %12s %10s\n", "effect", "ours", "sox", "sox/ours");
    auto sox = [&](const char* args) { return haveFile ? SoxMsPerSecond(folder, args, length) : -1.0; };

    PrintRow("sox copy (file I/O)", -2, sox(""));
    PrintRow("Freeverb", OurMsPerSecond(audio, {Fx(BASS_FX_BFX_FREEVERB, kFreeverb)}), sox("reverb 50 50 100"));
    PrintRow("DX8 reverb", OurMsPerSecond(audio, {Fx(BASS_FX_DX8_REVERB, kDx8)}), -1);
    PrintRow("I3DL2 reverb", OurMsPerSecond(audio, {Fx(BASS_FX_DX8_I3DL2REVERB, kI3dl2)}), -1);
    PrintRow("echo", OurMsPerSecond(audio, {Fx(BASS_FX_BFX_ECHO4, kEcho)}), sox("echo 0.7 1 300 0.3"));
    PrintRow("volume", OurMsPerSecond(audio, {Fx(BASS_FX_BFX_VOLUME, kPreamp)}), sox("vol 1"));
    PrintRow("peaking band", OurMsPerSecond(audio, {Fx(BASS_FX_BFX_PEAKEQ, kMid)}), sox("equalizer 1000 2.5o -2"));
    PrintRow("EQ (preamp, 3 bands)",
             OurMsPerSecond(audio, {Fx(BASS_FX_BFX_VOLUME, kPreamp), Fx(BASS_FX_BFX_PEAKEQ, kBass),
                                    Fx(BASS_FX_BFX_PEAKEQ, kMid), Fx(BASS_FX_BFX_PEAKEQ, kTreble)}),
             sox("equalizer 50 2.5o 3 equalizer 1000 2.5o -2 equalizer 12000 2.5o 4"));
    PrintRow("compressor", OurMsPerSecond(audio, {Fx(BASS_FX_BFX_COMPRESSOR2, kCompressor)}),
             sox("compand 0.02,0.2 -80,-80,-20,-20,0,-15"));
    PrintRow("chain (all on)",
             OurMsPerSecond(
                 audio, {Fx(BASS_FX_BFX_FREEVERB, kFreeverb), Fx(BASS_FX_BFX_ECHO4, kEcho),
                         Fx(BASS_FX_BFX_VOLUME, kPreamp), Fx(BASS_FX_BFX_PEAKEQ, kBass), Fx(BASS_FX_BFX_PEAKEQ, kMid),
                         Fx(BASS_FX_BFX_PEAKEQ, kTreble), Fx(BASS_FX_BFX_COMPRESSOR2, kCompressor)}),
             sox("reverb 50 50 100 echo 0.7 1 300 0.3 equalizer 50 2.5o 3 equalizer 1000 2.5o -2 "
                 "equalizer 12000 2.5o 4 compand 0.02,0.2 -80,-80,-20,-20,0,-15"));

    DeleteFileW((folderWide + L"\\in.wav").c_str());
    DeleteFileW((folderWide + L"\\out.wav").c_str());
    DeleteFileW((folderWide + L"\\sox-time.txt").c_str());
    RemoveDirectoryW(folderWide.c_str());
    return 0;
}
