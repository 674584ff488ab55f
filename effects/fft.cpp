// Iterative in-place radix-2 transform. The twiddle factors come from a
// running product of one rotation per stage rather than from a table, so
// the transform needs no state and works for any power-of-two size.
#include "effects/fft.h"

#include <cmath>
#include <utility>

void ComputeFft(Complex* data, int n, bool inverse) {
    if (n < 2) return;
    // Bit-reversal reordering.
    int j = 0;
    for (int i = 0; i < n - 1; ++i) {
        if (i < j) std::swap(data[i], data[j]);
        int k = n / 2;
        while (k <= j) {
            j -= k;
            k /= 2;
        }
        j += k;
    }
    const float sign = inverse ? 1.0f : -1.0f;
    for (int len = 2; len <= n; len *= 2) {
        const float theta = sign * 2.0f * 3.1415927f / static_cast<float>(len);
        const Complex rotation = {std::cos(theta), std::sin(theta)};
        const int half = len / 2;
        for (int group = 0; group < n; group += len) {
            Complex w = {1.0f, 0.0f};
            Complex* lower = data + group;
            Complex* upper = lower + half;
            for (int k = 0; k < half; ++k) {
                const Complex u = lower[k];
                const Complex v = upper[k] * w;
                lower[k] = u + v;
                upper[k] = u - v;
                w = w * rotation;
            }
        }
    }
    if (inverse) {
        const float scale = 1.0f / static_cast<float>(n);
        for (int i = 0; i < n; ++i) {
            data[i].re *= scale;
            data[i].im *= scale;
        }
    }
}
