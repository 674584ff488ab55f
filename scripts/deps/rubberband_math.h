// Faster atan2 and sincos for Rubber Band's phase arithmetic, forced into
// its single-file build (scripts/deps/libs.sh: -include). Unqualified calls
// inside namespace RubberBand find these first. mingw-w64's atan2 and
// sincos go through the x87 unit at about three times the cost of a native
// C library's (sincos alone was a quarter of R2's time); these stay in SSE2
// registers and are exact to a few units in the last place, so the
// library's results do not change audibly. Both are always inlined: called
// per bin, a call would cost the saving of the vector registers that the
// Windows calling convention keeps, and the polynomials are evaluated in
// Estrin's form so that the bins' calculations overlap.
#pragma once

#include <cmath>

#if defined(__GNUC__)
#define RUBBERBAND_MATH_INLINE inline __attribute__((always_inline))
#else
#define RUBBERBAND_MATH_INLINE inline
#endif

namespace RubberBand {

RUBBERBAND_MATH_INLINE double atan2(double y, double x) {
    constexpr double kPi = 3.14159265358979323846;
    constexpr double kHalfPi = kPi / 2;
    constexpr double kSixthPi = kPi / 6;
    constexpr double kSqrt3 = 1.73205080756887729353;
    constexpr double kTanTwelfthPi = 0.26794919243112270647;
    const double ax = std::fabs(x), ay = std::fabs(y);
    if (ax == ay && std::isinf(ax)) {
        const double r = x > 0 ? kPi / 4 : 3 * kPi / 4;
        return y < 0 ? -r : r;
    }
    const bool steep = ay > ax;
    double t = steep ? ax / ay : ay / ax;  // in [0, 1]; NaN flows through
    if (ax == 0 && ay == 0) t = 0;
    double r = 0;
    if (t > kTanTwelfthPi) {
        // atan(t) = pi/6 + atan((t*sqrt3 - 1) / (t + sqrt3)), |argument| <= tan(pi/12)
        t = (t * kSqrt3 - 1) / (t + kSqrt3);
        r = kSixthPi;
    }
    // The odd series of atan through t^23: its first dropped term is below
    // 1e-14 of t at |t| <= tan(pi/12).
    const double s = t * t, s2 = s * s, s4 = s2 * s2, s8 = s4 * s4;
    const double p = (-1.0 / 3 + s * (1.0 / 5)) + s2 * (-1.0 / 7 + s * (1.0 / 9)) +
                     s4 * ((-1.0 / 11 + s * (1.0 / 13)) + s2 * (-1.0 / 15 + s * (1.0 / 17))) +
                     s8 * ((-1.0 / 19 + s * (1.0 / 21)) + s2 * (-1.0 / 23));
    r += t + t * s * p;
    if (steep) r = kHalfPi - r;
    if (std::signbit(x)) r = kPi - r;
    return std::signbit(y) ? -r : r;
}

// sin and cos of x at once. Phases reach a few thousand radians at most;
// past 1e6 (and for infinities and NaN) the runtime's reduction is used.
RUBBERBAND_MATH_INLINE void sincos(double x, double* sine, double* cosine) {
    if (!(std::fabs(x) < 1e6)) {
        *sine = std::sin(x);
        *cosine = std::cos(x);
        return;
    }
    // x = n pi/2 + r, |r| <= pi/4, with pi/2 in three parts of 33 bits each
    // so that n times each part is exact for |n| < 2^20.
    constexpr double kTwoOverPi = 0.63661977236758134308;
    constexpr double kHalfPi1 = 1.57079632673412561417e+00;
    constexpr double kHalfPi2 = 6.07710050630396597660e-11;
    constexpr double kHalfPi3 = 2.02226624871116645580e-21;
    const double scaled = x * kTwoOverPi;
    const long long n = static_cast<long long>(scaled + std::copysign(0.5, scaled));
    const double nd = static_cast<double>(n);
    const double r = ((x - nd * kHalfPi1) - nd * kHalfPi2) - nd * kHalfPi3;
    // Minimax polynomials of sin and cos on [-pi/4, pi/4].
    const double z = r * r, z2 = z * z, z4 = z2 * z2;
    const double sp = (-1.66666666666666324348e-01 + z * 8.33333333332248946124e-03) +
                      z2 * (-1.98412698298579493134e-04 + z * 2.75573137070700676789e-06) +
                      z4 * (-2.50507602534068634195e-08 + z * 1.58969099521155010221e-10);
    const double cp = (4.16666666666666019037e-02 + z * -1.38888888888741095749e-03) +
                      z2 * (2.48015872894767294178e-05 + z * -2.75573143513906633035e-07) +
                      z4 * (2.08757232129817482790e-09 + z * -1.13596475577881948265e-11);
    const double s = r + r * z * sp;
    const double c = 1.0 - 0.5 * z + z2 * cp;
    // The quadrant without branches: phases fall in any of the four at
    // random.
    const bool swap = n & 1;
    const double sv = swap ? c : s, cv = swap ? s : c;
    *sine = (n & 2) ? -sv : sv;
    *cosine = ((n + 1) & 2) ? -cv : cv;
}

RUBBERBAND_MATH_INLINE void sincosf(float x, float* sine, float* cosine) {
    double s, c;
    sincos(x, &s, &c);
    *sine = static_cast<float>(s);
    *cosine = static_cast<float>(c);
}

}  // namespace RubberBand
