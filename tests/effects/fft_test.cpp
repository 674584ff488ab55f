// The FFT against kissfft on random data, its round trip and an impulse.
#include <gtest/gtest.h>
#include <kissfft/kiss_fft.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "effects/fft.h"
#include "tests/effects/dsp_signal.h"

namespace {

std::vector<Complex> RandomComplex(int n, uint32_t seed) {
    std::vector<float> values = dsp_test::Noise(2 * n, 1.0f, seed);
    std::vector<Complex> out(n);
    for (int i = 0; i < n; ++i) out[i] = {values[2 * i], values[2 * i + 1]};
    return out;
}

// Largest difference of two sequences relative to the largest magnitude of
// the reference.
double RelativeError(const std::vector<Complex>& ours, const std::vector<kiss_fft_cpx>& reference, double scale) {
    double worst = 0, largest = 0;
    for (size_t i = 0; i < ours.size(); ++i) {
        const double re = reference[i].r * scale, im = reference[i].i * scale;
        largest = std::max(largest, std::hypot(re, im));
        worst = std::max(worst, std::hypot(ours[i].re - re, ours[i].im - im));
    }
    return worst / largest;
}

std::vector<kiss_fft_cpx> Kiss(const std::vector<Complex>& input, bool inverse) {
    const int n = static_cast<int>(input.size());
    kiss_fft_cfg config = kiss_fft_alloc(n, inverse ? 1 : 0, nullptr, nullptr);
    std::vector<kiss_fft_cpx> in(n), out(n);
    for (int i = 0; i < n; ++i) in[i] = {input[i].re, input[i].im};
    kiss_fft(config, in.data(), out.data());
    kiss_fft_free(config);
    return out;
}

TEST(ComputeFft, MatchesKissfftBothWaysAt2048And4096Points) {
    for (int n : {2048, 4096}) {
        SCOPED_TRACE(n);
        const std::vector<Complex> input = RandomComplex(n, 17u + n);
        std::vector<Complex> forward = input;
        ComputeFft(forward.data(), n, false);
        EXPECT_LT(RelativeError(forward, Kiss(input, false), 1.0), 2e-4);
        // kissfft's inverse is unscaled; ours divides by n.
        std::vector<Complex> inverse = input;
        ComputeFft(inverse.data(), n, true);
        EXPECT_LT(RelativeError(inverse, Kiss(input, true), 1.0 / n), 2e-4);
    }
}

// The rotations come from a running product, whose single-precision error
// grows with the stage length: at 4096 points the round trip is good to a
// few parts in 10^5 of full scale.
TEST(ComputeFft, ForwardThenInverseGivesTheInput) {
    const int n = 4096;
    const std::vector<Complex> input = RandomComplex(n, 5);
    std::vector<Complex> data = input;
    ComputeFft(data.data(), n, false);
    ComputeFft(data.data(), n, true);
    for (int i = 0; i < n; ++i) {
        ASSERT_NEAR(data[i].re, input[i].re, 2e-4) << i;
        ASSERT_NEAR(data[i].im, input[i].im, 2e-4) << i;
    }
}

TEST(ComputeFft, AnImpulseAtZeroGivesOneInEveryBin) {
    const int n = 2048;
    std::vector<Complex> data(n, Complex{0.0f, 0.0f});
    data[0] = {1.0f, 0.0f};
    ComputeFft(data.data(), n, false);
    for (int i = 0; i < n; ++i) {
        ASSERT_FLOAT_EQ(data[i].re, 1.0f) << i;
        ASSERT_FLOAT_EQ(data[i].im, 0.0f) << i;
    }
}

}  // namespace
