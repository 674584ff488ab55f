// The natural logarithm the spectral flux takes of every bin of every
// frame. mingw-w64's logf runs on the x87 unit at about six times the cost
// of a native C library's, more than the whole Sonic stream per sample;
// this one stays in SSE2 registers and is within a unit or two in the last
// place of a float. Zero, negative, subnormal, infinite and NaN arguments
// go to the library's log.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

inline float FastLog(float x) {
    if (!(x >= FLT_MIN && x <= FLT_MAX)) return std::log(x);
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    int exponent = static_cast<int>(bits >> 23) - 127;
    bits = (bits & 0x7fffffu) | 0x3f800000u;
    float mantissa;  // in [1, 2)
    std::memcpy(&mantissa, &bits, sizeof mantissa);
    double m = mantissa;
    if (m > 1.4142135623730951) {
        m *= 0.5;
        ++exponent;
    }
    // log(m) = 2 atanh(s) with s = (m - 1) / (m + 1), |s| <= 0.172: the
    // series' next term is below 1e-9.
    const double s = (m - 1.0) / (m + 1.0), s2 = s * s;
    const double series = s * (2.0 + s2 * (2.0 / 3 + s2 * (2.0 / 5 + s2 * (2.0 / 7 + s2 * (2.0 / 9)))));
    return static_cast<float>(exponent * 0.69314718055994531 + series);
}
