// Real-time factor of the recording encoders as the player drives them: a
// decoding stream of a WAV file pulled to its end through BASS_ChannelGetData,
// each block passing the encoder's tap, then BASS_Encode_Stop, which drains
// the writer thread and finishes the file. Seconds of audio per second of
// CPU of the whole process (decoding, tap and writer thread), with the
// options the recording key uses. encode_bench.sh runs it beside Debian's
// lame, oggenc and flac on the same file.
//   encode_bench write <wav>                     ten minutes of the bench signal
//   encode_bench run <wav> <lib folder> <out folder>
//       prints "<format> rtf <factor> bytes <file size>" for wav, mp3, ogg, flac
//       and "decode rtf <factor>" for the pull alone.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "platform/audio/audio_library.h"
#include "platform/audio/audio_test.h"

namespace {

constexpr int kRate = 44100;
constexpr double kSeconds = 600.0;
constexpr DWORD kBlockBytes = 4410 * 2 * sizeof(float);  // what a 100 ms update pulls

bool Report(const char* what) {
    std::fprintf(stderr, "encode_bench: %s (error %d)\n", what, BASS_ErrorGetCode());
    return false;
}

enum class Format { None, Wav, Mp3, Ogg, Flac };

HENCODE StartEncoder(Format format, HSTREAM stream, const std::wstring& path) {
    const DWORD flags = BASS_UNICODE | BASS_ENCODE_AUTOFREE;
    switch (format) {
        case Format::Wav: return BASS_Encode_StartPCMFile(stream, flags | BASS_ENCODE_FP_16BIT, path.c_str());
        case Format::Mp3: return BASS_Encode_MP3_StartFile(stream, L"--preset cbr 192", flags, path.c_str());
        case Format::Ogg: return BASS_Encode_OGG_StartFile(stream, L"--bitrate 192", flags, path.c_str());
        case Format::Flac:
            return BASS_Encode_FLAC_StartFile(stream, nullptr, flags | BASS_ENCODE_FP_16BIT, path.c_str());
        case Format::None: break;
    }
    return 0;
}

uint64_t FileBytes(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// One pass over the file; false with a message when something fails.
bool Measure(const wchar_t* wav, Format format, const char* name, const std::wstring& out) {
    HSTREAM stream = BASS_StreamCreateFile(FALSE, wav, 0, 0, BASS_UNICODE | BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
    if (!stream) return Report("cannot open the WAV file");
    const double seconds = BASS_ChannelBytes2Seconds(stream, BASS_ChannelGetLength(stream, BASS_POS_BYTE));
    DeleteFileW(out.c_str());
    std::vector<float> block(kBlockBytes / sizeof(float));
    const double start = ProcessCpuSeconds();
    HENCODE encoder = 0;
    if (format != Format::None) {
        encoder = StartEncoder(format, stream, out);
        if (!encoder) {
            BASS_StreamFree(stream);
            return Report("cannot start the encoder");
        }
    }
    while (BASS_ChannelGetData(stream, block.data(), kBlockBytes) != static_cast<DWORD>(-1)) {
    }
    if (encoder && !BASS_Encode_Stop(encoder)) {
        BASS_StreamFree(stream);
        return Report("cannot stop the encoder");
    }
    const double cpu = ProcessCpuSeconds() - start;
    BASS_StreamFree(stream);
    if (format == Format::None) {
        std::printf("decode rtf %.2f\n", seconds / cpu);
    } else {
        const uint64_t bytes = FileBytes(out);
        if (bytes == 0) return Report("the encoder left no file");
        std::printf("%s rtf %.2f bytes %llu\n", name, seconds / cpu, static_cast<unsigned long long>(bytes));
    }
    std::fflush(stdout);
    return true;
}

int Run(const wchar_t* wav, const std::wstring& libFolder, const std::wstring& outFolder) {
    if (!BASS_Init(0, kRate, 0, nullptr, nullptr)) {
        Report("no audio library");
        return 1;
    }
    AudioTestSetEncoderFolder(libFolder.c_str());
    struct Pass {
        Format format;
        const char* name;
        const wchar_t* file;
    };
    const Pass passes[] = {{Format::None, "decode", L""},
                           {Format::Wav, "wav", L"ours.wav"},
                           {Format::Mp3, "mp3", L"ours.mp3"},
                           {Format::Ogg, "ogg", L"ours.ogg"},
                           {Format::Flac, "flac", L"ours.flac"}};
    int rc = 0;
    for (const Pass& pass : passes)
        if (!Measure(wav, pass.format, pass.name, outFolder + pass.file)) rc = 1;
    BASS_Free();
    return rc;
}

std::wstring WithSeparator(std::wstring folder) {
    if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
    return folder;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring command = argc > 1 ? argv[1] : L"";
    if (command == L"write" && argc == 3) {
        const std::string wav = MakeBenchWav(MakeBenchAudio(kSeconds, kRate), kRate, 2);
        std::ofstream file(argv[2], std::ios::binary);
        file.write(wav.data(), static_cast<std::streamsize>(wav.size()));
        if (file) return 0;
        Report("cannot write the WAV file");
        return 1;
    }
    if (command == L"run" && argc == 5) return Run(argv[2], WithSeparator(argv[3]), WithSeparator(argv[4]));
    std::fprintf(stderr, "usage: encode_bench write <wav> | run <wav> <lib folder> <out folder>\n");
    return 2;
}
