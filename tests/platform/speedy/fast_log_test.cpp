// The spectral flux's logarithm against the library's, over the whole float
// range and the edges of its own reduction.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "platform/speedy/fast_log.h"

namespace {

void ExpectClose(float x) {
    const double exact = std::log(static_cast<double>(x));
    // Two units in the last place of the result, or of 1e-7 near log 1 = 0.
    const double tolerance = std::max(std::fabs(exact) * 2.4e-7, 1.2e-7);
    EXPECT_NEAR(FastLog(x), exact, tolerance) << "x = " << x;
}

TEST(SpeedyFastLog, MatchesTheLibraryOverTheFloatRange) {
    for (double x = FLT_MIN; x < FLT_MAX / 1.01; x *= 1.0137) ExpectClose(static_cast<float>(x));
    // Around 1, where the result is small, and both sides of every point
    // where the reduction changes: powers of two and sqrt(2) times them.
    for (float x = 0.5f; x < 2.0f; x += 1.0f / 4096) ExpectClose(x);
    for (int e = -126; e < 127; e += 7) {
        const float two = std::ldexp(1.0f, e), root = std::ldexp(1.41421356f, e);
        for (float x : {two, std::nextafter(two, 0.0f), std::nextafter(two, 4.0f * two), root,
                        std::nextafter(root, 0.0f), std::nextafter(root, 4.0f * root)})
            ExpectClose(x);
    }
    ExpectClose(FLT_MIN);
    ExpectClose(FLT_MAX);
}

TEST(SpeedyFastLog, LeavesEveryOtherArgumentToTheLibrary) {
    EXPECT_EQ(FastLog(0.0f), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(FastLog(std::numeric_limits<float>::infinity()), std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(FastLog(-1.0f)));
    EXPECT_TRUE(std::isnan(FastLog(std::numeric_limits<float>::quiet_NaN())));
    const float subnormal = FLT_MIN / 8;
    EXPECT_NEAR(FastLog(subnormal), std::log(static_cast<double>(subnormal)), 1e-5);
}

}  // namespace
