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
    double tailHz = 0.0;          // when not 0, the last tailSeconds of the sine are at this frequency
    double tailSeconds = 0.0;
    std::string riffTitle;  // a LIST INFO chunk with INAM when not empty
};

// A 16-bit PCM WAV in this test run's scratch folder; gives its path.
std::wstring WriteSineWav(const std::wstring& name, const SineWav& wav);
// Interleaved float samples as a 16-bit PCM WAV in the scratch folder.
std::wstring WriteWav(const std::wstring& name, const std::vector<float>& samples, DWORD rate, DWORD channels);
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
// Frequency of channel 0 in consecutive windows of windowFrames frames,
// from the upward zero crossings in each; windows quieter than 0.05 give 0.
std::vector<double> WindowedHz(const std::vector<float>& samples, DWORD channels, DWORD rate, size_t windowFrames);
// Speech-like test material: steady harmonic tones (150 Hz and its first
// harmonics, 250 ms each) alternating with white-noise bursts (60 ms),
// cycles times, interleaved stereo at 44100 Hz.
constexpr double kToneSeconds = 0.250;
constexpr double kBurstSeconds = 0.060;
std::vector<float> TonesAndBursts(int cycles);
// How long the tones and the bursts last in interleaved samples, from the
// zero-crossing rate of channel 0 in 5 ms windows (noise crosses zero
// several times as often as the tones).
struct ToneAndBurstSeconds {
    double tones = 0.0;
    double bursts = 0.0;
};
ToneAndBurstSeconds MeasureTonesAndBursts(const std::vector<float>& samples, DWORD channels);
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
