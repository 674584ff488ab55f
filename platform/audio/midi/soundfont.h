// A SoundFont 2 (or 3, Ogg Vorbis samples) read into what the synthesizer
// plays: its samples as 16-bit frames (compressed ones decoded) and, for a preset, key and velocity, the zones that sound with
// their generators already combined (instrument values, the preset's added).
// Plain C++ over bytes CheckSoundFont accepted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/midi/sf2_generators.h"
#include "platform/audio/midi/sf2_modulator.h"

struct SoundFontSample {
    uint32_t start = 0, end = 0, loopStart = 0, loopEnd = 0;  // frames into SoundFont::frames
    uint32_t rate = 44100;
    int rootKey = 60;
    int pitchCorrection = 0;  // cents
};

// One zone that sounds: the sample, every generator's final value (each
// within its range) and the modulators that act on it (the defaults, the
// instrument's, the preset's).
struct SoundFontVoiceZone {
    const SoundFontSample* sample = nullptr;
    int gen[kGenCount] = {};
    std::vector<SoundFontModulator> mods;
};

struct SoundFontPreset {
    int bank = 0, program = 0;
    uint32_t firstZone = 0, zoneCount = 0;  // into SoundFont's preset zones
};

class SoundFont {
  public:
    // Null when the bytes are not a SoundFont CheckSoundFont accepts, or
    // a compressed sample does not decode.
    static std::shared_ptr<const SoundFont> Read(const uint8_t* data, size_t size);

    const SoundFontPreset* FindPreset(int bank, int program) const;
    // The zones of preset that sound for key and velocity.
    void ZonesFor(const SoundFontPreset& preset, int key, int velocity, std::vector<SoundFontVoiceZone>& out) const;
    const std::vector<int16_t>& Frames() const { return frames_; }

  private:
    struct Zone {
        int gen[kGenCount];
        bool set[kGenCount];
        std::vector<SoundFontModulator> mods;
        int target = -1;  // instrument (preset zones) or sample (instrument zones)
    };
    struct Instrument {
        uint32_t firstZone = 0, zoneCount = 0;
    };
    std::vector<int16_t> frames_;
    std::vector<SoundFontSample> samples_;
    std::vector<SoundFontPreset> presets_;
    std::vector<Zone> presetZones_, instrumentZones_;
    std::vector<Instrument> instruments_;
    friend struct SoundFontBuilder;
};
