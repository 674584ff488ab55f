/*
 * Sets the generator values a zone starts from and holds each final value to a range.
 * SetGeneratorDefaults zeroes all kGenCount slots, then writes the non-zero starting values.
 * ClampGenerators passes every slot through ClampGenerator, which looks up RangeOf and clamps with
 * max and min. Generators RangeOf does not list get the full int range and pass unchanged.
 */
#include "platform/audio/midi/sf2_generators.h"

#include <algorithm>

namespace {

struct Range {
    int lo, hi;
};
// Ranges of the generators whose values a voice uses as levels, times and
// depths; the rest (offsets, indices, ranges) are checked where used.
Range RangeOf(int g) {
    switch (g) {
        case kGenModLfoToPitch: case kGenVibLfoToPitch: case kGenModEnvToPitch:
        case kGenModLfoToFilterFc: case kGenModEnvToFilterFc:
            return {-12000, 12000};
        case kGenInitialFilterFc: return {1500, 13500};
        case kGenInitialFilterQ: return {0, 960};
        case kGenModLfoToVolume: return {-960, 960};
        case kGenChorusSend: case kGenReverbSend: return {0, 1000};
        case kGenPan: return {-500, 500};
        case kGenDelayModLfo: case kGenDelayVibLfo: case kGenDelayModEnv: case kGenDelayVolEnv:
        case kGenHoldModEnv: case kGenHoldVolEnv:
            return {-12000, 5000};
        case kGenFreqModLfo: case kGenFreqVibLfo: return {-16000, 4500};
        case kGenAttackModEnv: case kGenDecayModEnv: case kGenReleaseModEnv:
        case kGenAttackVolEnv: case kGenDecayVolEnv: case kGenReleaseVolEnv:
            return {-12000, 8000};
        case kGenSustainModEnv: return {0, 1000};
        case kGenSustainVolEnv: return {0, 1440};
        case kGenKeyToModEnvHold: case kGenKeyToModEnvDecay: case kGenKeyToVolEnvHold: case kGenKeyToVolEnvDecay:
            return {-1200, 1200};
        case kGenInitialAttenuation: return {0, 1440};
        case kGenCoarseTune: return {-120, 120};
        case kGenFineTune: return {-99, 99};
        case kGenScaleTuning: return {0, 1200};
        case kGenKeynum: case kGenVelocity: case kGenOverridingRootKey: return {-1, 127};
        case kGenExclusiveClass: return {0, 127};
        // The lowest int is written as -2147483647 - 1 because the literal 2147483648 does not fit
        // in an int.
        default: return {-2147483647 - 1, 2147483647};
    }
}

}  // namespace

void SetGeneratorDefaults(int* gen) {
    std::fill(gen, gen + kGenCount, 0);
    // -12000 timecents is 2^(-12000/1200) = 2^-10 s, about 1 ms, so every delay, attack, hold,
    // decay and release starts near zero.
    for (int g : {kGenDelayModLfo, kGenDelayVibLfo, kGenDelayModEnv, kGenAttackModEnv, kGenHoldModEnv,
                  kGenDecayModEnv, kGenReleaseModEnv, kGenDelayVolEnv, kGenAttackVolEnv, kGenHoldVolEnv,
                  kGenDecayVolEnv, kGenReleaseVolEnv})
        gen[g] = -12000;
    // 127 << 8 is 32512: 0 in the low byte and 127 in the high byte.
    gen[kGenKeyRange] = gen[kGenVelRange] = 127 << 8;
    // -1 is the bottom of these generators' range in RangeOf and marks them as not overriding
    // anything.
    gen[kGenKeynum] = gen[kGenVelocity] = gen[kGenOverridingRootKey] = -1;
    gen[kGenScaleTuning] = 100;
    gen[kGenInitialFilterFc] = 13500;
}

int ClampGenerator(int g, int value) {
    Range r = RangeOf(g);
    // For example, ClampGenerator(kGenPan, 700) gives 500, and ClampGenerator(kGenInitialFilterFc,
    // 0) gives 1500.
    return std::max(r.lo, std::min(r.hi, value));
}

void ClampGenerators(int* gen) {
    for (int g = 0; g < kGenCount; ++g) gen[g] = ClampGenerator(g, gen[g]);
}
