// The one loop that reads a channel of the audio library to its end, for
// every test that looks at what a stream gives. Header-only: it needs only
// the audio library, which every test calling it links already.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/audio/audio_library.h"

// Reads channel from where it stands to its end: float samples
// (BASS_DATA_FLOAT), or 16-bit ones scaled to floats when asFloat is false.
// A read that gives nothing ends it, unless waitMs is set: then it is tried
// again every 5 ms until waitMs have passed since the start (an internet
// stream between packets). At most maxSamples samples are read.
inline std::vector<float> E2eReadToEnd(DWORD channel, bool asFloat = true, DWORD waitMs = 0,
                                       size_t maxSamples = SIZE_MAX) {
    constexpr size_t kBlockSamples = 8192;
    std::vector<float> out;
    std::vector<float> floats(kBlockSamples);
    std::vector<int16_t> shorts(kBlockSamples);
    const DWORD start = GetTickCount();
    while (out.size() < maxSamples) {
        const size_t want = std::min(kBlockSamples, maxSamples - out.size());
        DWORD got = asFloat ? BASS_ChannelGetData(channel, floats.data(),
                                                  static_cast<DWORD>(want * sizeof(float)) | BASS_DATA_FLOAT)
                            : BASS_ChannelGetData(channel, shorts.data(), static_cast<DWORD>(want * sizeof(int16_t)));
        if (got == static_cast<DWORD>(-1)) break;
        if (got == 0) {
            if (waitMs == 0 || GetTickCount() - start > waitMs) break;
            Sleep(5);
            continue;
        }
        if (asFloat) {
            out.insert(out.end(), floats.begin(), floats.begin() + got / sizeof(float));
        } else {
            for (DWORD i = 0; i < got / sizeof(int16_t); ++i) out.push_back(shorts[i] / 32768.0f);
        }
    }
    return out;
}
