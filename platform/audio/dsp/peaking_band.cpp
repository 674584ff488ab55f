/*
 * Computes peaking-band biquad coefficients from a centre, a gain and either Q or an octave width,
 * normalised so a0 is 1. It also gives any biquad's magnitude in dB at one frequency by putting
 * e^-jω into the transfer function.
 */
#include "platform/audio/dsp/peaking_band.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace {
constexpr double kPi = 3.14159265358979323846;
// The highest centre, as a share of the Nyquist frequency.
constexpr double kHighestCentre = 0.9;
// Above this share of the Nyquist frequency the octave width no longer
// grows with the centre.
constexpr double kWidestAt = 0.6;
}  // namespace

BiquadCoefficients PeakingBandCoefficients(double sampleRate, double centreHz, double gainDb, double q,
                                           double bandwidthOctaves) {
    const double nyquist = sampleRate / 2;
    // At 44100 Hz the centre is capped at 0.9 × 22050 = 19845 Hz.
    const double centre = std::min(centreHz, kHighestCentre * nyquist);
    const double w0 = 2 * kPi * centre / sampleRate;
    // A is the square root of the peak's linear gain: +12 dB gives A ≈ 1.995, and the peak reaches
    // A² ≈ 3.98.
    const double a = std::pow(10.0, gainDb / 40);
    double alpha;
    if (q > 0) {
        alpha = std::sin(w0) / (2 * q);
    } else {
        const double widest = kWidestAt * kPi;
        // Clamping w0 at 0.6π caps the octave warp at about 1.98 (1.885 / 0.951), so centres above
        // that point keep the width they would have there.
        const double warp = std::min(w0, widest) / std::sin(std::min(w0, widest));
        alpha = std::sin(w0) * std::sinh(std::log(2.0) / 2 * bandwidthOctaves * warp);
    }
    const double cosw = std::cos(w0);
    const double a0 = 1 + alpha / a;
    BiquadCoefficients c;
    c.b0 = (1 + alpha * a) / a0;
    c.b1 = -2 * cosw / a0;
    c.b2 = (1 - alpha * a) / a0;
    c.a1 = -2 * cosw / a0;
    c.a2 = (1 - alpha / a) / a0;
    return c;
}

double BiquadResponseDb(const BiquadCoefficients& c, double sampleRate, double frequencyHz) {
    const std::complex<double> z1 = std::polar(1.0, -2 * kPi * frequencyHz / sampleRate);
    const std::complex<double> z2 = z1 * z1;
    const std::complex<double> h = (c.b0 + c.b1 * z1 + c.b2 * z2) / (1.0 + c.a1 * z1 + c.a2 * z2);
    return 20 * std::log10(std::abs(h));
}
