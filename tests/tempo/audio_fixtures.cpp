/*
 * Builds test audio and measures decoded audio for the tempo tests. Signals are written as 16-bit
 * PCM WAV files into the run's scratch folder. Decoded samples are read back from a BASS decoding
 * stream and judged by zero crossings and peaks on channel 0. NullAudioSession pairs BASS_Init
 * with BASS_Free for the length of one test.
 */
#include "tests/tempo/audio_fixtures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/read_to_end.h"

std::wstring ScratchPath(const std::wstring& name) { return (TestScratchFolder() / name).wstring(); }

// A failure to open or write the file is not reported; the path is returned either way.
std::wstring WriteScratchFile(const std::wstring& name, const std::string& bytes) {
    std::wstring path = ScratchPath(name);
    std::ofstream(std::filesystem::path(path), std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

namespace {

// A 16-bit WAV file; info, when not empty, is the body of a "LIST" chunk.
std::string WavFile(const std::string& data, DWORD rate, DWORD channels, const std::string& info) {
    // The chunk is its id, a 32-bit little-endian size and the body; the size counts only the
    // body.
    std::string list;
    if (!info.empty()) {
        list = "LIST";
        E2eAppendLe32(list, static_cast<uint32_t>(info.size()));
        list += info;
    }
    return E2eWavFile(data, rate, static_cast<uint16_t>(channels), 16, kWavPcm, list);
}

}  // namespace

std::wstring WriteWav(const std::wstring& name, const std::vector<float>& samples, DWORD rate, DWORD channels) {
    std::string data;
    data.reserve(samples.size() * 2);
    for (float v : samples) {
        // Clamped to [-1, 1], then scaled by 32767, so -1.0 gives -32767 (never -32768). 0.5 gives
        // 16383.5, which lround rounds away from zero to 16384.
        long s = std::lround(std::max(-1.0f, std::min(1.0f, v)) * 32767.0f);
        E2eAppendLe16(data, static_cast<uint16_t>(static_cast<int16_t>(s)));
    }
    return WriteScratchFile(name, WavFile(data, rate, channels, ""));
}

std::wstring WriteSineWav(const std::wstring& name, const SineWav& wav) {
    // One second of sine plus 0.5 s of silence at 44100 Hz gives sineFrames 44100 and frames
    // 66150.
    const size_t sineFrames = static_cast<size_t>(wav.seconds * wav.rate);
    const size_t frames = sineFrames + static_cast<size_t>(wav.silenceSeconds * wav.rate);
    // The frequency switches tailSeconds before the sine ends: seconds 1 and tailSeconds 0.25 give
    // tailStart 33075.
    const size_t tailStart =
        wav.tailHz > 0.0 ? sineFrames - static_cast<size_t>(wav.tailSeconds * wav.rate) : sineFrames;
    std::string data;
    data.reserve(frames * wav.channels * 2);
    constexpr double kTwoPi = 2.0 * 3.14159265358979323846;
    double phase = 0.0;
    for (size_t i = 0; i < frames; ++i) {
        // Amplitude 16000 of 32767 is about half scale. Phase keeps accumulating across the
        // switch, so the tail starts without a jump.
        int16_t v = i < sineFrames ? static_cast<int16_t>(std::lround(16000.0 * std::sin(phase))) : 0;
        phase += kTwoPi * (i < tailStart ? wav.hz : wav.tailHz) / wav.rate;
        for (DWORD c = 0; c < wav.channels; ++c) E2eAppendLe16(data, static_cast<uint16_t>(v));
    }
    std::string info;
    if (!wav.riffTitle.empty()) {
        // The title gets a null terminator and is padded to an even length for RIFF word
        // alignment: "Song" becomes 5 bytes, then 6.
        std::string title = wav.riffTitle + '\0';
        if (title.size() % 2) title.push_back('\0');
        info = "INFO";
        info += "INAM";
        E2eAppendLe32(info, static_cast<uint32_t>(title.size()));
        info += title;
    }
    return WriteScratchFile(name, WavFile(data, wav.rate, wav.channels, info));
}

// frames is turned into a sample count by multiplying by the channel count. A handle BASS does not
// know gives an empty vector.
std::vector<float> Pull(DWORD stream, size_t frames) {
    BASS_CHANNELINFO info{};
    if (!BASS_ChannelGetInfo(stream, &info)) return {};
    return E2eReadToEnd(stream, true, 0, frames * info.chans);
}

std::vector<float> PullAll(DWORD stream, size_t maxFrames) { return Pull(stream, maxFrames); }

double ZeroCrossingHz(const std::vector<float>& samples, DWORD channels, DWORD rate) {
    const size_t frames = samples.size() / channels;
    // Only the middle half is scanned: with 44100 frames, that is frames 11025 to 33075.
    const size_t begin = frames / 4, end = frames * 3 / 4;
    size_t first = 0, last = 0, crossings = 0;
    for (size_t i = begin + 1; i < end; ++i) {
        if (samples[(i - 1) * channels] < 0.0f && samples[i * channels] >= 0.0f) {
            if (crossings == 0) first = i;
            last = i;
            ++crossings;
        }
    }
    if (crossings < 2) return 0.0;
    // crossings − 1 whole periods span last − first frames. So 101 crossings over 22050 frames at
    // 44100 Hz give 100 × 44100 / 22050 = 200 Hz.
    return static_cast<double>(crossings - 1) * rate / static_cast<double>(last - first);
}

std::vector<double> WindowedHz(const std::vector<float>& samples, DWORD channels, DWORD rate, size_t windowFrames) {
    std::vector<double> hz;
    const size_t frames = samples.size() / channels;
    // A trailing partial window is dropped. Ten upward crossings in 4410 frames at 44100 Hz give
    // 100 Hz. The first sample's check reaches back into the previous window, except at frame 0.
    for (size_t start = 0; start + windowFrames <= frames; start += windowFrames) {
        size_t crossings = 0;
        float peak = 0.0f;
        for (size_t i = start; i < start + windowFrames; ++i) {
            peak = std::max(peak, std::fabs(samples[i * channels]));
            if (i > 0 && samples[(i - 1) * channels] < 0.0f && samples[i * channels] >= 0.0f) ++crossings;
        }
        hz.push_back(peak < 0.05f ? 0.0 : static_cast<double>(crossings) * rate / static_cast<double>(windowFrames));
    }
    return hz;
}

std::vector<float> TonesAndBursts(int cycles) {
    constexpr double kTwoPi = 2.0 * 3.14159265358979323846;
    // 0.250 × 44100 gives 11025 tone frames.
    const size_t toneFrames = static_cast<size_t>(kToneSeconds * 44100),
                 burstFrames = static_cast<size_t>(kBurstSeconds * 44100);
    std::vector<float> out;
    out.reserve((toneFrames + burstFrames) * 2 * static_cast<size_t>(cycles));
    unsigned noise = 987654321u;
    // t runs on across cycles, so each tone continues the phase of the one before it.
    size_t t = 0;
    for (int c = 0; c < cycles; ++c) {
        for (size_t i = 0; i < toneFrames; ++i, ++t) {
            double v = 0.0;
            // The first five harmonics of 150 Hz, each at amplitude 1/k, scaled by 0.25; both
            // channels get the same value.
            for (int k = 1; k <= 5; ++k) v += std::sin(kTwoPi * 150.0 * k * static_cast<double>(t) / 44100.0) / k;
            out.push_back(static_cast<float>(0.25 * v));
            out.push_back(static_cast<float>(0.25 * v));
        }
        for (size_t i = 0; i < burstFrames; ++i, ++t) {
            noise = noise * 1664525u + 1013904223u;
            // The state's top 24 bits become a fraction in [0, 1), which is centred and scaled by
            // 0.8 to lie in [-0.4, 0.4).
            float v = static_cast<float>((static_cast<double>(noise >> 8) / (1u << 24) - 0.5) * 0.8);
            out.push_back(v);
            out.push_back(v);
        }
    }
    return out;
}

ToneAndBurstSeconds MeasureTonesAndBursts(const std::vector<float>& samples, DWORD channels) {
    constexpr size_t kWindow = 220;  // 5 ms
    ToneAndBurstSeconds r;
    const size_t frames = samples.size() / channels;
    for (size_t start = 0; start + kWindow <= frames; start += kWindow) {
        size_t crossings = 0;
        float peak = 0.0f;
        // Counts crossings in both directions, unlike WindowedHz, and only within the window.
        for (size_t i = start + 1; i < start + kWindow; ++i) {
            peak = std::max(peak, std::fabs(samples[i * channels]));
            if ((samples[(i - 1) * channels] < 0.0f) != (samples[i * channels] < 0.0f)) ++crossings;
        }
        // Windows quieter than 0.05 count as neither tone nor burst.
        if (peak < 0.05f) continue;
        // The tones cross about 10 times per window, the noise about 110.
        (crossings > 40 ? r.bursts : r.tones) += kWindow / 44100.0;
    }
    return r;
}

float Peak(const std::vector<float>& samples) {
    float peak = 0.0f;
    for (float s : samples) peak = std::max(peak, std::fabs(s));
    return peak;
}

NullAudioSession::NullAudioSession() {
    int device = -1;
    BASS_DEVICEINFO info;
    // The search starts at 1 because BASS device 0 is "no sound". The first enabled device whose
    // name contains "Null" is used; if none matches, -1 asks BASS for the default device.
    for (DWORD i = 1; BASS_GetDeviceInfo(i, &info); ++i)
        if (info.name && std::strstr(info.name, "Null") && (info.flags & BASS_DEVICE_ENABLED)) {
            device = static_cast<int>(i);
            break;
        }
    // Only a successful BASS_Init is paired with BASS_Free in the destructor.
    ok_ = BASS_Init(device, 44100, 0, nullptr, nullptr) != FALSE;
}

NullAudioSession::~NullAudioSession() {
    if (ok_) BASS_Free();
}

HPLUGIN LoadTestPlugin(const wchar_t* name) {
    wchar_t exe[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, exe, MAX_PATH);
    // Two parent_path steps go from the test executable to the folder above its own, which is
    // taken as the build folder.
    std::filesystem::path build = std::filesystem::path(std::wstring(exe, n)).parent_path().parent_path();
    std::wstring path = (build / L"out" / L"lib" / name).wstring();
    return BASS_PluginLoad(path.c_str(), BASS_UNICODE);
}
