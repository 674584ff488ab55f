/*
 * In-place loops over interleaved buffers for stereo width and software gain; the 16-bit forms go
 * through the float sample helpers or clip their own products, and VolumeDspGain decides whether
 * the gain loop runs at all.
 */
#include "effects/stereo_volume.h"

#include <cmath>

void ApplyStereoWidth(float* frames, size_t frameCount, float width) {
    for (size_t i = 0; i < frameCount; ++i) {
        float* frame = frames + 2 * i;
        const float mid = (frame[0] + frame[1]) * 0.5f;
        // Width 1 returns each frame as it was: L 0.6, R 0.2 gives mid 0.4 and side 0.2, so 0.6
        // and 0.2 again; width 0 makes both 0.4.
        const float side = (frame[0] - frame[1]) * 0.5f * width;
        frame[0] = mid + side;
        frame[1] = mid - side;
    }
}

void ApplyStereoWidth16(int16_t* frames, size_t frameCount, float width) {
    for (size_t i = 0; i < frameCount; ++i) {
        int16_t* frame = frames + 2 * i;
        const float left = Sample16ToFloat(frame[0]);
        const float right = Sample16ToFloat(frame[1]);
        const float mid = (left + right) * 0.5f;
        const float side = (left - right) * 0.5f * width;
        frame[0] = FloatToSample16(mid + side);
        frame[1] = FloatToSample16(mid - side);
    }
}

bool VolumeDspGain(float volume, bool muted, bool legacyVolume, float& gain) {
    if (legacyVolume) return false;
    if (muted) {
        gain = 0.0f;
        return true;
    }
    if (volume == 1.0f) return false;
    gain = volume * volume;
    return true;
}

void ApplyGain(float* samples, size_t sampleCount, float gain) {
    for (size_t i = 0; i < sampleCount; ++i) samples[i] *= gain;
}

void ApplyGain16(int16_t* samples, size_t sampleCount, float gain) {
    for (size_t i = 0; i < sampleCount; ++i) {
        // Truncated before clipping: 1001 at gain 0.5 gives 500, and -1001 gives -500.
        float value = std::trunc(static_cast<float>(samples[i]) * gain);
        if (value > 32767.0f) value = 32767.0f;
        if (value < -32767.0f) value = -32767.0f;
        samples[i] = static_cast<int16_t>(value);
    }
}
