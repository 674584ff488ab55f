// A SoundFont 2 (or 3, Ogg Vorbis samples) read into what the synthesizer
// plays: its samples as 16-bit frames (compressed ones decoded) and, for a preset, key and velocity, the zones that sound with
// their generators already combined (instrument values, the preset's added).
// Plain C++ over bytes CheckSoundFont accepted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// The generators the synthesizer uses, by their SoundFont numbers.
enum SoundFontGenerator : int {
    kGenStartOffset = 0,
    kGenEndOffset = 1,
    kGenLoopStartOffset = 2,
    kGenLoopEndOffset = 3,
    kGenStartCoarseOffset = 4,
    kGenEndCoarseOffset = 12,
    kGenPan = 17,
    kGenDelayVolEnv = 33,
    kGenAttackVolEnv = 34,
    kGenHoldVolEnv = 35,
    kGenDecayVolEnv = 36,
    kGenSustainVolEnv = 37,
    kGenReleaseVolEnv = 38,
    kGenKeyToVolEnvHold = 39,
    kGenKeyToVolEnvDecay = 40,
    kGenInstrumentId = 41,
    kGenKeyRange = 43,
    kGenVelRange = 44,
    kGenLoopStartCoarseOffset = 45,
    kGenKeynum = 46,
    kGenVelocity = 47,
    kGenInitialAttenuation = 48,
    kGenLoopEndCoarseOffset = 50,
    kGenCoarseTune = 51,
    kGenFineTune = 52,
    kGenSampleIdent = 53,
    kGenSampleModes = 54,
    kGenScaleTuning = 56,
    kGenExclusiveClass = 57,
    kGenOverridingRootKey = 58,
    kGenCount = 61
};

struct SoundFontSample {
    uint32_t start = 0, end = 0, loopStart = 0, loopEnd = 0;  // frames into SoundFont::frames
    uint32_t rate = 44100;
    int rootKey = 60;
    int pitchCorrection = 0;  // cents
};

// One zone that sounds: the sample and every generator's final value,
// each within its range.
struct SoundFontVoiceZone {
    const SoundFontSample* sample = nullptr;
    int gen[kGenCount] = {};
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
