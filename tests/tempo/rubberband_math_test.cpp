// The atan2 and sincos that the Rubber Band build takes in place of the C
// runtime's (scripts/deps/rubberband_math.h) against the runtime's own, over
// the quadrants, the edges of their reductions, and IEEE's special cases.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "scripts/deps/rubberband_math.h"

namespace {

TEST(RubberBandAtan2, EqualsTheRuntimesWithinAFewUnitsInTheLastPlace) {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> value(-4.0, 4.0);
    double worst = 0;
    for (int i = 0; i < 200000; ++i) {
        double y = value(random), x = value(random);
        if (i % 7 == 0) y *= 1e-9;
        if (i % 11 == 0) x *= 1e-9;
        const double expected = std::atan2(y, x);
        const double error = std::fabs(RubberBand::atan2(y, x) - expected) / std::max(std::fabs(expected), 1e-300);
        worst = std::max(worst, error);
    }
    // The edges of the reduction: tan(pi/12), 1 (the octant), and beyond.
    for (double t : {0.26794919243112270647, 0.2679491924311227, 0.26794919243112, 1.0, 1.0000000000000002,
                     0.9999999999999999, 3.7320508075688772}) {
        for (double sy : {1.0, -1.0})
            for (double sx : {1.0, -1.0}) {
                const double expected = std::atan2(sy * t, sx);
                worst = std::max(worst, std::fabs(RubberBand::atan2(sy * t, sx) - expected) / std::fabs(expected));
            }
    }
    EXPECT_LT(worst, 4 * std::numeric_limits<double>::epsilon());
}

TEST(RubberBandAtan2, SpecialCasesAreTheRuntimes) {
    const double inf = std::numeric_limits<double>::infinity();
    const double cases[][2] = {{0.0, 0.0},   {-0.0, 0.0}, {0.0, -0.0}, {-0.0, -0.0}, {inf, inf},  {-inf, inf},
                               {inf, -inf},  {-inf, -inf}, {1.0, inf},  {1.0, -inf}, {-1.0, -inf}, {inf, 1.0},
                               {-inf, -1.0}, {1e-310, 1.0}, {1.0, 1e-310}, {-2.0, 0.0}, {3.0, -0.0}};
    for (const auto& c : cases) {
        const double ours = RubberBand::atan2(c[0], c[1]), theirs = std::atan2(c[0], c[1]);
        EXPECT_DOUBLE_EQ(ours, theirs) << c[0] << ", " << c[1];
        EXPECT_EQ(std::signbit(ours), std::signbit(theirs)) << c[0] << ", " << c[1];
    }
    EXPECT_TRUE(std::isnan(RubberBand::atan2(std::nan(""), 1.0)));
    EXPECT_TRUE(std::isnan(RubberBand::atan2(1.0, std::nan(""))));
}

}  // namespace

namespace {

// Units in the last place between ours and the runtime's, measured against
// the larger of the value and 0.25: near the zeros of sin and cos the x87
// runtime's own reduction is off by more than a unit of the tiny value.
double SincosError(double x) {
    double s, c;
    RubberBand::sincos(x, &s, &c);
    const double es = std::sin(x), ec = std::cos(x);
    auto units = [](double ours, double theirs) {
        return std::fabs(ours - theirs) / (std::max(std::fabs(theirs), 0.25) * std::numeric_limits<double>::epsilon());
    };
    return std::max(units(s, es), units(c, ec));
}

TEST(RubberBandSincos, EqualsTheRuntimesWithinAFewUnitsInTheLastPlace) {
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> phase(-40.0, 40.0), far(-1e6, 1e6);
    double worst = 0, worstFar = 0;
    for (int i = 0; i < 200000; ++i) {
        worst = std::max(worst, SincosError(phase(random)));
        if (i % 10 == 0) {
            // Far out the x87 runtime's 66-bit pi drifts (about 1e-14 at
            // 1e6): only a reduction gone wrong shows beyond that.
            const double x = far(random);
            double s, c;
            RubberBand::sincos(x, &s, &c);
            worstFar = std::max({worstFar, std::fabs(s - std::sin(x)), std::fabs(c - std::cos(x))});
        }
    }
    // Around the quadrants' edges (odd multiples of pi/4), where the
    // reduction changes, and small arguments.
    for (int k = -64; k <= 64; k += 2) {
        const double edge = (k + 1) * 0.78539816339744830962;
        for (double x : {edge, std::nextafter(edge, -100.0), std::nextafter(edge, 100.0)})
            worst = std::max(worst, SincosError(x));
    }
    for (double x : {0.0, -0.0, 1e-300, -1e-20, 1e-8, 0.5, 1.0, 3.0}) worst = std::max(worst, SincosError(x));
    EXPECT_LT(worst, 4.0);
    EXPECT_LT(worstFar, 1e-10);
}

TEST(RubberBandSincos, LeavesHugeAndSpecialArgumentsToTheRuntime) {
    const double inf = std::numeric_limits<double>::infinity();
    for (double x : {1e7, -3e15, 1e300}) EXPECT_LT(SincosError(x), 1.0) << x;
    double s, c;
    for (double x : {inf, -inf, std::nan("")}) {
        RubberBand::sincos(x, &s, &c);
        EXPECT_TRUE(std::isnan(s) && std::isnan(c)) << x;
    }
    float fs, fc;
    RubberBand::sincosf(1.0f, &fs, &fc);
    EXPECT_FLOAT_EQ(fs, std::sin(1.0f));
    EXPECT_FLOAT_EQ(fc, std::cos(1.0f));
}

}  // namespace
