#include "tests/platform/audio/core_support.h"

#include <cstring>

#include "tests/support/e2e.h"

namespace {

void Put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void Put16(std::string& s, uint16_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
}

}  // namespace

std::string IndexWav(uint64_t frames, DWORD freq) {
    std::string s = "RIFF";
    uint32_t data = static_cast<uint32_t>(frames * 4);
    Put32(s, 36 + data);
    s += "WAVEfmt ";
    Put32(s, 16);
    Put16(s, 1);
    Put16(s, 2);
    Put32(s, freq);
    Put32(s, freq * 4);
    Put16(s, 4);
    Put16(s, 16);
    s += "data";
    Put32(s, data);
    s.reserve(s.size() + data);
    for (uint64_t i = 0; i < frames; ++i) {
        Put16(s, static_cast<uint16_t>(i & 0x7FFF));
        Put16(s, static_cast<uint16_t>((i >> 15) & 0x7FFF));
    }
    return s;
}

std::wstring WriteTempFile(const std::wstring& name, const std::string& bytes) {
    wchar_t dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    std::wstring path = std::wstring(dir) + L"corvanta_core_" + std::to_wstring(GetCurrentProcessId()) + L"_" + name;
    E2eWriteFile(path, bytes);
    return path;
}

std::wstring CoreFixture(const wchar_t* name) {
    return E2eJoinPath(E2eJoinPath(E2eBuildDir(), L"tests\\fixtures\\core"), name);
}

HPLUGIN LoadPluginForTest(const wchar_t* name) {
    return BASS_PluginLoad(E2eJoinPath(E2eProgramLibDir(), name).c_str(), BASS_UNICODE);
}

int NullOutputDevice() {
    BASS_DEVICEINFO info;
    for (DWORD i = 1; BASS_GetDeviceInfo(i, &info); ++i)
        if ((info.flags & BASS_DEVICE_ENABLED) && std::strstr(info.name, "Null")) return static_cast<int>(i);
    return -1;
}

AudioSession::AudioSession() { ok_ = BASS_Init(NullOutputDevice(), 44100, 0, nullptr, nullptr) != FALSE; }

AudioSession::~AudioSession() {
    if (ok_) BASS_Free();
}
