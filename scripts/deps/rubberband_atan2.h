// A faster atan2 for Rubber Band's phase arithmetic, forced into its
// single-file build (scripts/deps/libs.sh: -include). Unqualified calls of
// atan2 inside namespace RubberBand find this one first. mingw-w64's atan2
// goes through the x87 unit at about three times the cost of a native C
// library's; this one stays in SSE2 registers and is exact to a few units
// in the last place, so the library's results do not change audibly.
#pragma once

#include <cmath>

namespace RubberBand {

inline double atan2(double y, double x) {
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
    const double s = t * t;
    double p = -1.0 / 23;
    p = p * s + 1.0 / 21;
    p = p * s - 1.0 / 19;
    p = p * s + 1.0 / 17;
    p = p * s - 1.0 / 15;
    p = p * s + 1.0 / 13;
    p = p * s - 1.0 / 11;
    p = p * s + 1.0 / 9;
    p = p * s - 1.0 / 7;
    p = p * s + 1.0 / 5;
    p = p * s - 1.0 / 3;
    r += t + t * s * p;
    if (steep) r = kHalfPi - r;
    if (std::signbit(x)) r = kPi - r;
    return std::signbit(y) ? -r : r;
}

}  // namespace RubberBand
