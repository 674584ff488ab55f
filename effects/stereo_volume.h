// The stereo width and software volume cores: plain code over interleaved
// buffers, changed in place. Their DSP procedures read the settings and
// call these for every buffer.
#pragma once

#include <cstddef>
#include <cstdint>

// Mid/side width on stereo frames: m = (L + R) / 2, s = (L - R) / 2 * width;
// left becomes m + s and right m - s. Float results are not clipped; 16-bit
// samples are scaled by 1/32768 in and held within -1..1, times 32767 and
// truncated toward zero, out.
void ApplyStereoWidth(float* frames, size_t frameCount, float width);
void ApplyStereoWidth16(int16_t* frames, size_t frameCount, float width);

// The gain the volume procedure applies, or false when it leaves the buffer
// as it is: with the legacy volume on (the channel attribute does the work),
// or at exactly full volume while not muted. Muted gives 0, otherwise the
// volume squared.
bool VolumeDspGain(float volume, bool muted, bool legacyVolume, float& gain);

// Every sample times gain; float results are not clipped, 16-bit products
// are truncated toward zero and held within -32767..32767.
void ApplyGain(float* samples, size_t sampleCount, float gain);
void ApplyGain16(int16_t* samples, size_t sampleCount, float gain);

// A float sample as 16-bit: held within -1..1, times 32767, truncated.
inline int16_t FloatToSample16(float value) {
    if (!(value > -1.0f)) value = value != value ? 0.0f : -1.0f;
    if (value > 1.0f) value = 1.0f;
    return static_cast<int16_t>(value * 32767.0f);
}

inline float Sample16ToFloat(int16_t value) { return static_cast<float>(value) / 32768.0f; }
