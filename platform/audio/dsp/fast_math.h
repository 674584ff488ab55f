// Math for per-sample loops. The C runtime's rounding, logarithm and power
// functions cost tens of nanoseconds a call under mingw-w64, far more than
// the few instructions they take here; these inline forms keep the audio
// path free of library calls.
#pragma once

#include <cstdint>
#include <cstring>

#include <emmintrin.h>

namespace fast_math {

// Nearest integer, halves to even (the processor's default rounding, as
// nearbyint rounds), of a value the caller has already clipped into int32.
inline int32_t RoundToInt(float v) { return _mm_cvtss_si32(_mm_set_ss(v)); }
inline int32_t RoundToInt(double v) { return _mm_cvtsd_si32(_mm_set_sd(v)); }

// A sample scaled by `scale` and rounded into [-scale, scale - 1]: full
// scale clips, and NaN gives silence rather than a full-scale click.
inline int32_t ScaleToInt(double sample, double scale) {
    double v = sample * scale;
    if (!(v == v)) return 0;
    if (v > scale - 1) v = scale - 1;
    if (v < -scale) v = -scale;
    return RoundToInt(v);
}

// log2 of a positive, normal, finite float, within about 2e-8 (in log2
// units). The mantissa is taken into [sqrt(1/2), sqrt(2)) and the rest is
// the atanh series, which converges fast there.
inline float Log2(float x) {
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    int exponent = static_cast<int>(bits >> 23 & 0xFF) - 127;
    bits = (bits & 0x7FFFFFu) | 0x3F800000u;
    float m;
    std::memcpy(&m, &bits, sizeof m);
    if (m > 1.41421356f) {
        m *= 0.5f;
        ++exponent;
    }
    const double s = (m - 1.0) / (m + 1.0), s2 = s * s;
    const double series = s * (2.0 + s2 * (2.0 / 3 + s2 * (2.0 / 5 + s2 * (2.0 / 7 + s2 * (2.0 / 9)))));
    return static_cast<float>(exponent + series * 1.4426950408889634);
}

// 2^y for y in about [-126, 126] (clamped there), within about 1e-7
// relative: the nearest integer goes into the exponent, the rest, in
// [-1/2, 1/2], through the exponential series.
inline float Exp2(float y) {
    if (y > 126.0f) y = 126.0f;
    if (y < -126.0f) y = -126.0f;
    const int32_t whole = RoundToInt(y);
    const double t = (y - whole) * 0.6931471805599453;
    const double e = 1 + t * (1 + t * (1.0 / 2 + t * (1.0 / 6 + t * (1.0 / 24 + t * (1.0 / 120 + t * (1.0 / 720))))));
    const uint32_t scaleBits = static_cast<uint32_t>(whole + 127) << 23;
    float scale;
    std::memcpy(&scale, &scaleBits, sizeof scale);
    return static_cast<float>(e) * scale;
}

}  // namespace fast_math
