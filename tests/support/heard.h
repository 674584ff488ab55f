// Waiting for what is heard: the peaks of each side of what the output
// mixed over one measuring window, taken again and again until they show
// what a test expects or the time runs out.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>

struct MixedPeaks {
    float left = 0, right = 0;
};

// Below this a side counts as silent.
constexpr float kSilentPeak = 1e-4f;

inline bool NearLevel(float value, float expected, float tolerance = 0.06f) {
    return std::fabs(value - expected) <= tolerance * expected;
}

// Measures windows with measure until one satisfies heard. A change
// reaches the device after what is already buffered, so the first windows
// may still hold the sound before it. The last window goes to *measured.
inline testing::AssertionResult HearsWithin(const std::function<MixedPeaks()>& measure, const char* what,
                                            const std::function<bool(const MixedPeaks&)>& heard,
                                            MixedPeaks* measured = nullptr, DWORD timeoutMs = 6000) {
    const DWORD deadline = GetTickCount() + timeoutMs;
    MixedPeaks p;
    do {
        p = measure();
        if (measured) *measured = p;
        if (heard(p)) return testing::AssertionSuccess();
    } while (static_cast<LONG>(deadline - GetTickCount()) > 0);
    char text[160];
    std::snprintf(text, sizeof text, "never heard %s; last window: left %.5f, right %.5f", what, p.left, p.right);
    return testing::AssertionFailure() << text;
}
