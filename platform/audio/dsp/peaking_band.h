// The peaking band of the Audio EQ Cookbook: a biquad that lifts or cuts
// around a centre frequency, by a width in octaves or by Q.
//
// Near the top of the spectrum the cookbook's octave conversion grows
// without bound (a 2.5-octave band at 12 kHz on a 22.05 kHz stream would
// lift everything), so the centre is held below the Nyquist frequency and
// the width no wider than it is at 0.6 of it: a treble band then acts on
// the top of the spectrum instead of being refused.
#pragma once

#include <cstddef>

struct BiquadCoefficients {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;  // normalised by a0
};

// gainDb around centreHz on a stream of sampleRate; q above 0 is used, else
// bandwidthOctaves.
BiquadCoefficients PeakingBandCoefficients(double sampleRate, double centreHz, double gainDb, double q,
                                           double bandwidthOctaves);

// The magnitude in dB of a biquad at a frequency (tests and checks).
double BiquadResponseDb(const BiquadCoefficients& c, double sampleRate, double frequencyHz);

// One biquad's state per channel, transposed direct form II.
struct BiquadState {
    double z1 = 0, z2 = 0;
    float Run(const BiquadCoefficients& c, float x) {
        const double y = c.b0 * x + z1;
        z1 = c.b1 * x - c.a1 * y + z2;
        z2 = c.b2 * x - c.a2 * y;
        return static_cast<float>(y);
    }
};
