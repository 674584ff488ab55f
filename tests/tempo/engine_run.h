// Drives a stream-procedure engine (Rubber Band, Speedy) the way the audio
// library's update thread does, but as fast as it can: its stream procedure
// is called with small fills until it says the stream has ended, so what
// the engine makes is measured in samples rather than by the clock.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tempo/tempo.h"

// The stream procedure of an algorithm's engine (1, 2 or 3).
STREAMPROC* EngineStreamProc(int algorithm);

struct EngineRun {
    std::vector<float> samples;  // interleaved, the silence after the end flag left out
    bool ended = false;          // the end flag came before maxFrames
    int fillsAfterEnd = 0;       // fills that were asked for once more after the end: each must end too
};

// Fills of fillFrames frames until the end flag or maxFrames.
EngineRun RunEngine(int algorithm, HSTREAM stream, TempoProcessor* processor, DWORD channels,
                    size_t maxFrames = 44100 * 30, size_t fillFrames = 512);

// Frames before the first sample louder than 0.05 (the engine's start delay).
size_t LeadingQuietFrames(const std::vector<float>& samples, DWORD channels);

// A source over a file in the scratch folder, decoding only.
HSTREAM OpenDecodingSource(const std::wstring& path);

// Builds an engine over source with a tempo and pitch; the processor and its
// playback stream, 0 when Create fails.
struct BuiltEngine {
    std::unique_ptr<TempoProcessor> processor;
    HSTREAM stream = 0;
};
BuiltEngine BuildEngine(int algorithm, HSTREAM source, float tempo, float pitch = 0.0f);
