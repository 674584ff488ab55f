#include "tests/tempo/audio_fixtures.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace {

struct ScratchFolder {
    std::filesystem::path path;
    ScratchFolder() {
        wchar_t temp[MAX_PATH + 1];
        DWORD n = GetTempPathW(MAX_PATH + 1, temp);
        if (n == 0 || n > MAX_PATH) throw std::runtime_error("no temporary folder");
        path = std::filesystem::path(temp) / (L"corvanta-tempo-" + std::to_wstring(GetCurrentProcessId()));
        std::filesystem::create_directories(path);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

ScratchFolder& Folder() {
    static ScratchFolder folder;
    return folder;
}

void Put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void Put16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

}  // namespace

std::wstring ScratchPath(const std::wstring& name) { return (Folder().path / name).wstring(); }

std::wstring WriteScratchFile(const std::wstring& name, const std::string& bytes) {
    std::wstring path = ScratchPath(name);
    std::ofstream(std::filesystem::path(path), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::wstring WriteSineWav(const std::wstring& name, const SineWav& wav) {
    const size_t sineFrames = static_cast<size_t>(wav.seconds * wav.rate);
    const size_t frames = sineFrames + static_cast<size_t>(wav.silenceSeconds * wav.rate);
    std::string data;
    data.reserve(frames * wav.channels * 2);
    const double step = 2.0 * 3.14159265358979323846 * wav.hz / wav.rate;
    for (size_t i = 0; i < frames; ++i) {
        int16_t v = i < sineFrames ? static_cast<int16_t>(std::lround(16000.0 * std::sin(step * static_cast<double>(i)))) : 0;
        for (DWORD c = 0; c < wav.channels; ++c) Put16(data, static_cast<uint16_t>(v));
    }
    std::string info;
    if (!wav.riffTitle.empty()) {
        std::string title = wav.riffTitle + '\0';
        if (title.size() % 2) title.push_back('\0');
        info = "INFO";
        info += "INAM";
        Put32(info, static_cast<uint32_t>(title.size()));
        info += title;
    }
    std::string file = "RIFF";
    Put32(file, static_cast<uint32_t>(4 + 8 + 16 + (info.empty() ? 0 : 8 + info.size()) + 8 + data.size()));
    file += "WAVEfmt ";
    Put32(file, 16);
    Put16(file, 1);
    Put16(file, static_cast<uint16_t>(wav.channels));
    Put32(file, wav.rate);
    Put32(file, wav.rate * wav.channels * 2);
    Put16(file, static_cast<uint16_t>(wav.channels * 2));
    Put16(file, 16);
    if (!info.empty()) {
        file += "LIST";
        Put32(file, static_cast<uint32_t>(info.size()));
        file += info;
    }
    file += "data";
    Put32(file, static_cast<uint32_t>(data.size()));
    file += data;
    return WriteScratchFile(name, file);
}

std::vector<float> Pull(DWORD stream, size_t frames) {
    BASS_CHANNELINFO info{};
    if (!BASS_ChannelGetInfo(stream, &info)) return {};
    std::vector<float> out(frames * info.chans);
    size_t done = 0;
    while (done < out.size()) {
        DWORD want = static_cast<DWORD>(std::min<size_t>(out.size() - done, 8192) * sizeof(float));
        DWORD got = BASS_ChannelGetData(stream, out.data() + done, want | BASS_DATA_FLOAT);
        if (got == static_cast<DWORD>(-1) || got == 0) break;
        done += got / sizeof(float);
    }
    out.resize(done);
    return out;
}

std::vector<float> PullAll(DWORD stream, size_t maxFrames) { return Pull(stream, maxFrames); }

double ZeroCrossingHz(const std::vector<float>& samples, DWORD channels, DWORD rate) {
    const size_t frames = samples.size() / channels;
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
    return static_cast<double>(crossings - 1) * rate / static_cast<double>(last - first);
}

float Peak(const std::vector<float>& samples) {
    float peak = 0.0f;
    for (float s : samples) peak = std::max(peak, std::fabs(s));
    return peak;
}

NullAudioSession::NullAudioSession() {
    int device = -1;
    BASS_DEVICEINFO info;
    for (DWORD i = 1; BASS_GetDeviceInfo(i, &info); ++i)
        if (info.name && std::strstr(info.name, "Null") && (info.flags & BASS_DEVICE_ENABLED)) {
            device = static_cast<int>(i);
            break;
        }
    ok_ = BASS_Init(device, 44100, 0, nullptr, nullptr) != FALSE;
}

NullAudioSession::~NullAudioSession() {
    if (ok_) BASS_Free();
}

HPLUGIN LoadTestPlugin(const wchar_t* name) {
    wchar_t exe[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::filesystem::path build = std::filesystem::path(std::wstring(exe, n)).parent_path().parent_path();
    std::wstring path = (build / L"out" / L"lib" / name).wstring();
    return BASS_PluginLoad(path.c_str(), BASS_UNICODE);
}
