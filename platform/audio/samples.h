// Conversions between the two sample formats of the library.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/audio/dsp/fast_math.h"

// Divides by 32768, so -32768 becomes exactly -1.0 and 32767 becomes 32767/32768, giving floats in
// [-1, 1).
inline void AudioS16ToFloat(const int16_t* in, float* out, size_t count) {
    for (size_t i = 0; i < count; ++i) out[i] = static_cast<float>(in[i]) * (1.0f / 32768.0f);
}

inline void AudioFloatToS16(const float* in, int16_t* out, size_t count) {
    for (size_t i = 0; i < count; ++i) out[i] = static_cast<int16_t>(fast_math::ScaleToInt(in[i], 32768.0));
}
