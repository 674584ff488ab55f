// Helpers of the audio core tests: index-coded WAV files, fixtures, the
// null output device and a library session per test.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "platform/audio/audio_library.h"

// A 16-bit stereo WAV whose frame i holds i: the left sample is its low 15
// bits, the right one the next 15, so every frame tells where it came from.
std::string IndexWav(uint64_t frames, DWORD freq = 44100);
// The frame number an index-coded frame (two 16-bit samples) carries.
inline uint64_t IndexOf(const int16_t* frame) {
    return static_cast<uint64_t>(frame[0] & 0x7FFF) | (static_cast<uint64_t>(frame[1] & 0x7FFF) << 15);
}

// Writes bytes to a new file in the temporary folder; gives its path.
std::wstring WriteTempFile(const std::wstring& name, const std::string& bytes);
// A file made by make_core_fixtures.sh.
std::wstring CoreFixture(const wchar_t* name);
// Loads a format plug-in from the program's lib folder; non-zero when loaded.
HPLUGIN LoadPluginForTest(const wchar_t* name);

// The null sink's output device, or -1 (the default device) when absent.
int NullOutputDevice();

// BASS_Init on the null output for one test, BASS_Free at its end.
class AudioSession {
  public:
    AudioSession();
    ~AudioSession();
    bool ok() const { return ok_; }

  private:
    bool ok_;
};

// Waits for a condition, polling every 5 ms; false at the timeout.
template <class F>
bool WaitUntil(F condition, DWORD timeoutMs = 10000) {
    DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start > timeoutMs) return false;
        Sleep(5);
    }
    return true;
}
