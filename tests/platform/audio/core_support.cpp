/*
 * Implements the helpers of the audio core tests: it builds index-coded 16-bit stereo WAV data,
 * writes scratch files, resolves fixture and plug-in paths, finds the null output device and ties
 * BASS_Init and BASS_Free to an AudioSession's lifetime.
 */
#include "tests/platform/audio/core_support.h"

#include <cstring>

#include "tests/support/e2e.h"
#include "tests/support/scratch_folder.h"

std::string IndexWav(uint64_t frames, DWORD freq) {
    std::string pcm;
    pcm.reserve(static_cast<size_t>(frames * 4));
    for (uint64_t i = 0; i < frames; ++i) {
        // Both halves are masked to 15 bits, so frame numbers up to 2^30 - 1 round-trip through
        // IndexOf; frame 40000 gives left 7232 and right 1.
        E2eAppendLe16(pcm, static_cast<uint16_t>(i & 0x7FFF));
        E2eAppendLe16(pcm, static_cast<uint16_t>((i >> 15) & 0x7FFF));
    }
    return E2eWavFile(pcm, freq, 2);
}

std::wstring WriteTempFile(const std::wstring& name, const std::string& bytes) {
    std::wstring path = (TestScratchFolder() / name).wstring();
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
