// Test signals for the tempo and open tests: sine WAV files written by the
// test itself, measurements of what a decoding stream gives, and a library
// session on the null output device.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "platform/audio/audio_library.h"

struct SineWav {
    double hz = 440.0;
    double seconds = 1.0;
    DWORD rate = 44100;
    DWORD channels = 2;
    double silenceSeconds = 0.0;  // silence after the sine
    std::string riffTitle;        // a LIST INFO chunk with INAM when not empty
};

// A 16-bit PCM WAV in this test run's scratch folder; gives its path.
std::wstring WriteSineWav(const std::wstring& name, const SineWav& wav);
// Any bytes as a file in the scratch folder; gives its path.
std::wstring WriteScratchFile(const std::wstring& name, const std::string& bytes);
// A path in the scratch folder that does not exist.
std::wstring ScratchPath(const std::wstring& name);

// Every float sample a decoding stream gives until it ends.
std::vector<float> PullAll(DWORD stream, size_t maxFrames = 44100 * 60);
// Up to frames frames from a decoding stream (fewer at its end).
std::vector<float> Pull(DWORD stream, size_t frames);

// Frequency of channel 0 of interleaved samples, from the upward zero
// crossings over the middle half (start-up and tail left out).
double ZeroCrossingHz(const std::vector<float>& samples, DWORD channels, DWORD rate);
// The largest magnitude among the samples.
float Peak(const std::vector<float>& samples);

// BASS_Init on the null sink's output device (the default device when there
// is none) for one test, BASS_Free at its end.
class NullAudioSession {
public:
    NullAudioSession();
    ~NullAudioSession();
    bool ok() const { return ok_; }
private:
    bool ok_ = false;
};

// Loads one of our format plug-ins from <build>\out\lib.
HPLUGIN LoadTestPlugin(const wchar_t* name);
