/*
 * Builds, merges and evaluates a voice's SoundFont modulator lists. ZoneModulators keeps one
 * zone's usable records, lets a later identical record replace an earlier one, and turns link
 * destinations into list indices in link. MergeModulators folds one list into another and remaps
 * those indices the same way. ApplyModulators adds amount × shaped source × shaped amount source
 * into out[destination]. It uses a direct loop when no link is set, and otherwise the memoised
 * recursion in Evaluation, which sums each link's feeders. A source word holds a 7-bit index, a
 * controller flag (0x80), direction (0x100), polarity (0x200) and the curve type from bit 10 up.
 */
#include "platform/audio/midi/sf2_modulator.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/midi/sf2_generators.h"

namespace {

// A destination with kLinkFlag set feeds the modulator whose record index is in its low 15 bits.
constexpr uint16_t kLinkSource = 127;  // general controller "link"
constexpr uint16_t kLinkFlag = 0x8000;

enum GeneralSource : int {
    kSrcNone = 0,
    kSrcVelocity = 2,
    kSrcKey = 3,
    kSrcPolyPressure = 10,
    kSrcChannelPressure = 13,
    kSrcPitchWheel = 14,
    kSrcPitchWheelRange = 16,
};

// Comparing the low byte rather than the low 7 bits also requires the controller flag 0x80 to be
// clear, so controller 127 is not a link.
bool IsLinkSource(uint16_t s) { return (s & 0xFF) == kLinkSource; }

// amountSource is true when checking an amount source, which may not be a link. Curve types above
// 3 (switch) are rejected.
bool SourceUsable(uint16_t s, bool amountSource) {
    int index = s & 0x7F, curve = s >> 10;
    if (curve > 3) return false;
    if (s & 0x80) {
        // Bank select, data entry, the LSBs, (N)RPN numbers and the mode
        // messages are no sources.
        return !(index == 0 || index == 6 || (index >= 32 && index <= 63) || (index >= 98 && index <= 101) ||
                 index >= 120);
    }
    switch (index) {
        case kSrcNone: case kSrcVelocity: case kSrcKey: case kSrcPolyPressure: case kSrcChannelPressure:
        case kSrcPitchWheel: case kSrcPitchWheelRange:
            return true;
        case kLinkSource:
            return !amountSource;
        default:
            return false;
    }
}

// A generator a modulator may move: the levels, depths, times and tunings
// (not offsets, ranges, indices or modes).
bool DestinationUsable(int g) {
    if (g < 0 || g >= kGenCount) return false;
    switch (g) {
        case kGenStartOffset: case kGenEndOffset: case kGenLoopStartOffset: case kGenLoopEndOffset:
        case kGenStartCoarseOffset: case kGenEndCoarseOffset: case kGenLoopStartCoarseOffset:
        case kGenLoopEndCoarseOffset: case 14: case 18: case 19: case 20: case kGenInstrumentId: case 42:
        case kGenKeyRange: case kGenVelRange: case kGenKeynum: case kGenVelocity: case 49: case kGenSampleIdent:
        case kGenSampleModes: case 55: case kGenExclusiveClass: case kGenOverridingRootKey: case 59: case 60:
            return false;
        default:
            return true;
    }
}

// Concave(0.5) = -(40/96)·log10(0.5) ≈ 0.125. The min caps the value at 1 once 1 - x falls below
// 10^-2.4 (x ≈ 0.996).
double Concave(double x) { return x >= 1 ? 1 : x <= 0 ? 0 : std::min(1.0, -(40.0 / 96.0) * std::log10(1 - x)); }
// Mirrors Concave: Convex(0.5) = 1 - 0.125 = 0.875.
double Convex(double x) { return 1 - Concave(1 - x); }

double Curve(int type, double x) {
    switch (type) {
        case 1: return Concave(x);
        case 2: return Convex(x);
        case 3: return x >= 0.5 ? 1 : 0;
        default: return x;
    }
}

// The raw value 0..1 of a source before direction and curve.
double RawSource(int index, bool cc, const ModulatorInputs& in) {
    // Dividing by 128 means a controller at 127 reads 0.992, never quite 1.
    if (cc) return in.controllers[index & 0x7F] / 128.0;
    switch (index) {
        case kSrcVelocity: return in.velocity / 128.0;
        case kSrcKey: return in.key / 128.0;
        case kSrcPolyPressure: return in.polyPressure / 128.0;
        case kSrcChannelPressure: return in.channelPressure / 128.0;
        // The centre, 8192, reads exactly 0.5, which a bipolar source turns into 0.
        case kSrcPitchWheel: return in.pitchWheel / 16384.0;
        // With the default range of 200 cents this reads 200/12700 ≈ 0.0157.
        case kSrcPitchWheelRange: return std::min(1.0, in.pitchWheelRangeCents / 12700.0);
        default: return 1;
    }
}

// transform stays 0 (linear) and link stays -1.
SoundFontModulator Mod(uint16_t source, int destination, int amount, uint16_t amountSource = 0) {
    SoundFontModulator m;
    m.source = source;
    m.destination = uint16_t(destination);
    m.amount = int16_t(amount);
    m.amountSource = amountSource;
    return m;
}

}  // namespace

// A bipolar source maps x = 0.5 to 0. A curved bipolar source applies its curve to each half,
// mirrored about the centre, so pan at controller value 64 gives 0.
double ModulatorSourceValue(uint16_t source, const ModulatorInputs& in) {
    int index = source & 0x7F, type = source >> 10;
    bool cc = (source & 0x80) != 0, negative = (source & 0x100) != 0, bipolar = (source & 0x200) != 0;
    // This is also what a default amountSource of 0 yields, so it scales by 1.
    if (!cc && index == kSrcNone) return 1;  // "no controller" counts as full
    // A link source's real value is summed in Evaluation::Output, not here.
    if (!cc && index == kLinkSource) return 0;  // a link nothing feeds
    double x = RawSource(index, cc, in);
    if (negative) x = 1 - x;
    if (!bipolar) return Curve(type, x);
    if (type == 0) return 2 * x - 1;
    if (type == 3) return x >= 0.5 ? 1 : -1;
    return x >= 0.5 ? Curve(type, 2 * x - 1) : -Curve(type, 1 - 2 * x);
}

// The amount and link are not compared, so a match differs at most in its amount.
bool SameModulator(const SoundFontModulator& a, const SoundFontModulator& b) {
    return a.source == b.source && a.destination == b.destination && a.amountSource == b.amountSource &&
           a.transform == b.transform;
}

bool ModulatorUsable(const SoundFontModulator& m) {
    if (!SourceUsable(m.source, false) || !SourceUsable(m.amountSource, true)) return false;
    if (m.transform != 0 && m.transform != 2) return false;
    // A link destination's target is checked later, in ZoneModulators, against the records.
    if (m.destination & kLinkFlag) return true;
    return DestinationUsable(m.destination);
}

const std::vector<SoundFontModulator>& DefaultModulators() {
    // For the pitch-wheel entry, a full-up wheel (16383) gives ≈ 0.9999 bipolar. Multiplied by
    // 200/12700 from its amount source and by 12700, that adds ≈ 200 cents of fine tune.
    static const std::vector<SoundFontModulator> mods = {
        Mod(0x0502, kGenInitialAttenuation, 960),  // velocity, concave, falling
        Mod(0x0102, kGenInitialFilterFc, -2400),   // velocity, linear, falling
        Mod(0x000D, kGenVibLfoToPitch, 50),        // channel pressure
        Mod(0x0081, kGenVibLfoToPitch, 50),        // modulation wheel
        Mod(0x0587, kGenInitialAttenuation, 960),  // volume
        Mod(0x028A, kGenPan, 1000),                // pan, bipolar
        Mod(0x058B, kGenInitialAttenuation, 960),  // expression
        Mod(0x00DB, kGenReverbSend, 200),          // reverb depth
        Mod(0x00DD, kGenChorusSend, 200),          // chorus depth
        Mod(0x020E, kGenFineTune, 12700, 0x0010),  // pitch wheel by its range
    };
    return mods;
}

std::vector<SoundFontModulator> ZoneModulators(const std::vector<SoundFontModulator>& records) {
    // Where each record ends up in the list (-1: dropped).
    std::vector<int> at(records.size(), -1);
    std::vector<SoundFontModulator> list;
    for (size_t i = 0; i < records.size(); ++i) {
        SoundFontModulator m = records[i];
        // Any incoming link is cleared: the target is still named by record index in destination,
        // and is resolved after every record is placed.
        m.link = -1;
        if (!ModulatorUsable(m)) continue;
        if (m.destination & kLinkFlag) {
            size_t target = m.destination & 0x7FFF;
            // A link must feed a modulator of this zone whose source is a link.
            if (target >= records.size() || !IsLinkSource(records[target].source) || (records[target].source & 0x80))
                continue;
        }
        // A later identical modulator overwrites the earlier one in its slot, so the list keeps
        // the first one's position.
        auto same = std::find_if(list.begin(), list.end(), [&](const SoundFontModulator& o) { return SameModulator(o, m); });
        if (same != list.end()) {
            *same = m;
            at[i] = int(same - list.begin());
        } else {
            at[i] = int(list.size());
            list.push_back(m);
        }
    }
    // This needs a second pass because a link's target record may come after the link.
    for (size_t i = 0; i < records.size(); ++i) {
        if (at[i] < 0 || !(records[i].destination & kLinkFlag)) continue;
        // at[target] is -1 when the target was dropped, which leaves link at -1.
        list[size_t(at[i])].link = at[records[i].destination & 0x7FFF];
    }
    // A link to a dropped modulator goes nowhere: drop its effect.
    for (SoundFontModulator& m : list)
        if ((m.destination & kLinkFlag) && m.link < 0) m.amount = 0;
    return list;
}

// Without supersede, every entry of from is appended, including ones identical to list's.
void MergeModulators(std::vector<SoundFontModulator>& list, const std::vector<SoundFontModulator>& from,
                     bool supersede) {
    std::vector<int> at(from.size());
    for (size_t i = 0; i < from.size(); ++i) {
        auto same = supersede ? std::find_if(list.begin(), list.end(),
                                             [&](const SoundFontModulator& o) { return SameModulator(o, from[i]); })
                              : list.end();
        if (same != list.end()) {
            *same = from[i];
            at[i] = int(same - list.begin());
        } else {
            at[i] = int(list.size());
            list.push_back(from[i]);
        }
    }
    // from's links index into from. at turns them into the positions those modulators took in
    // list.
    for (size_t i = 0; i < from.size(); ++i)
        if (from[i].link >= 0) list[size_t(at[i])].link = at[size_t(from[i].link)];
}

namespace {

// Computes each modulator's output once per ApplyModulators call, recursing through links.
struct Evaluation {
    const std::vector<SoundFontModulator>& mods;
    const ModulatorInputs& in;
    std::vector<uint8_t> state;  // 0 not yet, 1 in progress, 2 done
    std::vector<double> value;

    double Output(size_t i) {
        if (state[i] == 2) return value[i];
        // A modulator already in progress is part of a cycle, and returns 0 to whoever reached it
        // again.
        if (state[i] == 1) return 0;  // a circle of links: nothing flows round it
        state[i] = 1;
        const SoundFontModulator& m = mods[i];
        double source;
        if (IsLinkSource(m.source) && !(m.source & 0x80)) {
            double sum = 0;
            for (size_t j = 0; j < mods.size(); ++j)
                if (mods[j].link == int(i) && (mods[j].destination & kLinkFlag)) sum += Output(j);
            // The summed feeder outputs are scaled by 1/32768 and clamped to -1..1. For example, a
            // single feeder giving 16384 becomes a source of 0.5.
            source = std::max(-1.0, std::min(1.0, sum / 32768.0));
        } else {
            source = ModulatorSourceValue(m.source, in);
        }
        double out = m.amount * source * ModulatorSourceValue(m.amountSource, in);
        if (m.transform == 2) out = std::fabs(out);
        state[i] = 2;
        return value[i] = out;
    }
};

}  // namespace

void ApplyModulators(const std::vector<SoundFontModulator>& mods, const ModulatorInputs& in, double* out) {
    // With no link set, every output depends only on its own sources, so one pass is enough.
    bool linked = std::any_of(mods.begin(), mods.end(), [](const SoundFontModulator& m) { return m.link >= 0; });
    if (!linked) {
        for (const SoundFontModulator& m : mods) {
            // Without links, a modulator feeding a link has nothing to feed, so it is skipped.
            if (m.destination & kLinkFlag) continue;
            double v = m.amount * ModulatorSourceValue(m.source, in) * ModulatorSourceValue(m.amountSource, in);
            out[m.destination] += m.transform == 2 ? std::fabs(v) : v;
        }
        return;
    }
    Evaluation e{mods, in, std::vector<uint8_t>(mods.size(), 0), std::vector<double>(mods.size(), 0)};
    // Only modulators aimed at generators start the recursion. Link feeders are reached through
    // Output and, thanks to the memo, are counted once each.
    for (size_t i = 0; i < mods.size(); ++i)
        if (!(mods[i].destination & kLinkFlag)) out[mods[i].destination] += e.Output(i);
}
