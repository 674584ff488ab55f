// The SoundFont generators: their numbers, the values a zone starts from
// and the range each final value is held to before it reaches a voice.
#pragma once

// The generators, by their SoundFont numbers.
enum SoundFontGenerator : int {
    kGenStartOffset = 0,
    kGenEndOffset = 1,
    kGenLoopStartOffset = 2,
    kGenLoopEndOffset = 3,
    kGenStartCoarseOffset = 4,
    kGenModLfoToPitch = 5,
    kGenVibLfoToPitch = 6,
    kGenModEnvToPitch = 7,
    kGenInitialFilterFc = 8,
    kGenInitialFilterQ = 9,
    kGenModLfoToFilterFc = 10,
    kGenModEnvToFilterFc = 11,
    kGenEndCoarseOffset = 12,
    kGenModLfoToVolume = 13,
    kGenChorusSend = 15,
    kGenReverbSend = 16,
    kGenPan = 17,
    kGenDelayModLfo = 21,
    kGenFreqModLfo = 22,
    kGenDelayVibLfo = 23,
    kGenFreqVibLfo = 24,
    kGenDelayModEnv = 25,
    kGenAttackModEnv = 26,
    kGenHoldModEnv = 27,
    kGenDecayModEnv = 28,
    kGenSustainModEnv = 29,
    kGenReleaseModEnv = 30,
    kGenKeyToModEnvHold = 31,
    kGenKeyToModEnvDecay = 32,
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

// The values a zone starts from before its own generators.
void SetGeneratorDefaults(int* gen);
// value held to generator g's range (offsets and indices pass as they are).
int ClampGenerator(int g, int value);
// Every generator of a zone held to its range, so no file can give a voice
// an endless envelope, a pitch beyond hearing or a gain past unity.
void ClampGenerators(int* gen);
