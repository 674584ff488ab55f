// The local speeds of the nonlinear speedup, planned over blocks of about a
// second: each segment's flux, against the block's typical flux, gives it
// an exponent; a segment plays at scale * speed^exponent, where the block's
// scale holds the block's total output at its input divided by the
// requested speed. Steady segments get exponents above 1 (a larger change
// of speed), changing ones below 1; at speed 1 every segment plays at 1.
#pragma once

#include <memory>
#include <vector>

struct SpeedPlanBlock {
    std::vector<float> exponents;  // one per segment, all segments of equal length
    // The scale for the last speed asked about, kept so a segment costs no
    // more than one multiplication while the speed stays.
    float scaleSpeed = -1.0f;
    float scale = 1.0f;

    // The local speed of segment i at a requested speed.
    float SpeedOf(size_t i, float requested);
};

// The exponents of a block of segment fluxes with a strength (0 = uniform).
std::shared_ptr<SpeedPlanBlock> PlanSpeedBlock(const std::vector<float>& fluxes, float strength);
