// The Kaiser window of the library's windowed-sinc filters (the resampler
// and the DSD decimator).
#pragma once

#include <cmath>

constexpr double kAudioPi = 3.14159265358979323846;

// The modified Bessel function of order 0, by its power series.
inline double BesselI0(double x) {
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 60; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
        if (term < sum * 1e-14) break;
    }
    return sum;
}

// The window at r, the distance from the centre as a fraction of the half
// length: 1 at the centre, 0 at and past the ends.
inline double KaiserWindow(double r, double beta) {
    if (std::fabs(r) >= 1.0) return 0.0;
    return BesselI0(beta * std::sqrt(1.0 - r * r)) / BesselI0(beta);
}
