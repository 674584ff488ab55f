// Sonic and kissfft, the pieces under the speech-rate engine: Sonic at
// speed 2 halves the length at the same pitch; kissfft finds a sine's bin.
#include <gtest/gtest.h>
#include <kissfft/kiss_fftr.h>
#include <sonic.h>

#include <cmath>
#include <vector>

#include "tests/deps/signal.h"

namespace {

using deps_test::kRate;

// Feeds 3 s of 300 Hz sine in 1000-frame pieces, reads out after each piece, then flushes. The
// output must be 0.5 ± 0.01 of the input length and still near 300 Hz.
TEST(depsSonic, SpeedTwoHalvesTheLengthAtTheSamePitch) {
    std::vector<float> in = deps_test::Sine(300.0, 3.0);
    sonicStream stream = sonicCreateStream(kRate, 1);
    ASSERT_NE(stream, nullptr);
    sonicSetSpeed(stream, 2.0f);
    std::vector<float> out;
    std::vector<float> chunk(4096);
    // Reads until the stream has nothing ready, which a return of 0 signals.
    auto drain = [&] {
        int got;
        while ((got = sonicReadFloatFromStream(stream, chunk.data(), static_cast<int>(chunk.size()))) > 0)
            out.insert(out.end(), chunk.begin(), chunk.begin() + got);
    };
    for (size_t at = 0; at < in.size(); at += 1000) {
        const int n = static_cast<int>(std::min<size_t>(1000, in.size() - at));
        ASSERT_TRUE(sonicWriteFloatToStream(stream, in.data() + at, n));
        drain();
    }
    // Flushing pushes out the samples still held, so the tail counts toward the length.
    sonicFlushStream(stream);
    drain();
    sonicDestroyStream(stream);
    EXPECT_NEAR(static_cast<double>(out.size()) / in.size(), 0.5, 0.01) << out.size() << " frames";
    EXPECT_NEAR(deps_test::ZeroCrossingHz(out), 300.0, 3.0);
}

// Peak bin of a real FFT over one window of a sine.
int PeakBin(double hz, int size) {
    // The 0.01 s adds 441 spare samples, so the sine is at least size samples long.
    const std::vector<float> in = deps_test::Sine(hz, static_cast<double>(size) / kRate + 0.01);
    // A real FFT of size n gives n/2 + 1 bins, from 0 up to half the sample rate.
    std::vector<kiss_fft_cpx> spectrum(size / 2 + 1);
    // 0 asks for a forward transform; the null memory arguments let kissfft allocate.
    kiss_fftr_cfg cfg = kiss_fftr_alloc(size, 0, nullptr, nullptr);
    if (!cfg) return -1;
    kiss_fftr(cfg, in.data(), spectrum.data());
    kiss_fftr_free(cfg);
    int best = 0;
    double bestPower = -1.0;
    // On equal power the lower bin is kept, since only a strictly larger power replaces it.
    for (int k = 0; k < static_cast<int>(spectrum.size()); ++k) {
        const double power = spectrum[k].r * spectrum[k].r + spectrum[k].i * spectrum[k].i;
        if (power > bestPower) bestPower = power, best = k;
    }
    return best;
}

TEST(depsKissfft, SinePeaksInItsBin) {
    struct Case {
        double hz;
        int size;
        int bin;
    };
    const Case cases[] = {
        {37.0 * kRate / 1024, 1024, 37},  // exactly on bin 37
        {1000.0, 2048, 46},               // 1000 Hz / (44100/2048) = 46.4
        {5000.0, 512, 58},                // 5000 Hz / (44100/512) = 58.05
    };
    for (const Case& c : cases) EXPECT_EQ(PeakBin(c.hz, c.size), c.bin) << c.hz << " Hz, size " << c.size;
}

}  // namespace
