// Conversions between the two sample formats of the library.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

inline void AudioS16ToFloat(const int16_t* in, float* out, size_t count) {
    for (size_t i = 0; i < count; ++i) out[i] = static_cast<float>(in[i]) * (1.0f / 32768.0f);
}

inline void AudioFloatToS16(const float* in, int16_t* out, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        float v = std::nearbyint(in[i] * 32768.0f);
        out[i] = static_cast<int16_t>(v >= 32767.0f ? 32767.0f : (v <= -32768.0f ? -32768.0f : v));
    }
}
