#include "platform/speedy/speed_plan.h"

#include <algorithm>
#include <cmath>

namespace {

// Flux added before taking the log, so that near-perfectly steady frames
// (a synthetic tone, digital silence) do not stand infinitely far apart.
constexpr float kFluxOffset = 0.1f;
// The local speed stays where Sonic works well.
constexpr float kSlowest = 0.05f, kFastest = 24.0f;

}  // namespace

std::shared_ptr<SpeedPlanBlock> PlanSpeedBlock(const std::vector<float>& fluxes, float strength) {
    auto block = std::make_shared<SpeedPlanBlock>();
    block->exponents.assign(fluxes.size(), 1.0f);
    if (fluxes.empty() || strength <= 0.0f) return block;
    double meanLog = 0.0;
    for (float f : fluxes) meanLog += std::log(f + kFluxOffset);
    meanLog /= static_cast<double>(fluxes.size());
    for (size_t i = 0; i < fluxes.size(); ++i) {
        const double z = std::log(fluxes[i] + kFluxOffset) - meanLog;
        block->exponents[i] = static_cast<float>(1.0 - 0.5 * strength * std::tanh(z));
    }
    return block;
}

float SpeedPlanBlock::SpeedOf(size_t i, float requested) {
    if (requested == 1.0f || exponents.empty()) return requested;
    if (requested != scaleSpeed) {
        // Output time of the block is the sum of 1 / local speed; the scale
        // makes it the block's length over the requested speed.
        double time = 0.0;
        for (float e : exponents) time += std::pow(requested, -e);
        scale = static_cast<float>(requested * time / static_cast<double>(exponents.size()));
        scaleSpeed = requested;
    }
    const float local = scale * std::pow(requested, exponents[i]);
    return std::min(std::max(local, kSlowest), kFastest);
}
