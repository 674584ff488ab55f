// SoundFont modulators: a source (a controller, velocity, key, pressure,
// the pitch wheel or another modulator's output) shaped by its curve,
// scaled by an amount and an amount source, added to a generator. The ten
// default modulators every voice starts with, the override and add rules
// that combine a font's instrument and preset modulators with them, and
// the evaluation of a voice's list against its channel's controllers.
#pragma once

#include <cstdint>
#include <vector>

struct SoundFontModulator {
    uint16_t source = 0;
    uint16_t destination = 0;  // a generator, or 0x8000 | the modulator fed
    int16_t amount = 0;
    uint16_t amountSource = 0;
    uint16_t transform = 0;  // 0 linear, 2 absolute value
    int link = -1;           // the modulator of the same list this one feeds
};

// The state a modulator's sources read.
struct ModulatorInputs {
    const uint8_t* controllers = nullptr;  // 128 values
    int channelPressure = 0, polyPressure = 0;
    int pitchWheel = 8192;       // 0..16383
    int pitchWheelRangeCents = 200;
    int key = 60, velocity = 127;
};

// Identical modulators: all but the amount the same.
bool SameModulator(const SoundFontModulator& a, const SoundFontModulator& b);
// False for a modulator with a source, curve, transform or destination
// this synthesizer does not know, which is then ignored.
bool ModulatorUsable(const SoundFontModulator& m);
const std::vector<SoundFontModulator>& DefaultModulators();

// One zone's modulator records (links named by their index in records)
// as a list: unusable ones dropped, a later identical one replacing the
// earlier, links kept pointing at their modulator.
std::vector<SoundFontModulator> ZoneModulators(const std::vector<SoundFontModulator>& records);
// from merged into list: with supersede, a modulator identical to one in
// list replaces it, else each is added beside list's.
void MergeModulators(std::vector<SoundFontModulator>& list, const std::vector<SoundFontModulator>& from,
                     bool supersede);

// Adds every modulator's output to out[destination] (out has a slot for
// every generator number). Modulators feeding each other in a circle give
// nothing to each other.
void ApplyModulators(const std::vector<SoundFontModulator>& mods, const ModulatorInputs& in, double* out);
// A source's value after its curve: 0..1 unipolar, -1..1 bipolar.
double ModulatorSourceValue(uint16_t source, const ModulatorInputs& in);
