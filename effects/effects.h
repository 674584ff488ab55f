// The effects: thirty adjustable parameters (volume, pitch, tempo, rate and
// the settings of seven effects), the keyboard cycle over them with its
// spoken texts, and the effect chain that attaches the switched-on effects
// to the playback stream.
//
// Everything here runs on the GUI thread, except that DSP procedures on the
// audio library's update thread read EffectParameterValues (ids 26 to 29):
// each value is one 32-bit atomic float, written whole.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/audio/audio_library.h"

// The seven effects, in the order of the [DSPEffects] keys.
enum EffectType : int {
    EffectReverb = 0,
    EffectEcho = 1,
    EffectEq = 2,
    EffectCompressor = 3,
    EffectStereoWidth = 4,
    EffectCenterCancel = 5,
    EffectConvolution = 6,
};
constexpr int EffectTypeCount = 7;

// Parameter ids named where the code needs one.
enum EffectParameterId : int {
    ParamVolume = 0,
    ParamPitch = 1,
    ParamTempo = 2,
    ParamRate = 3,
    ParamReverbMix = 4,
    ParamReverbRoom = 5,
    ParamReverbDamp = 6,
    ParamDx8ReverbTime = 7,
    ParamDx8HfRatio = 8,
    ParamDx8ReverbMix = 9,
    ParamI3dl2Room = 10,
    ParamI3dl2Decay = 11,
    ParamI3dl2Diffusion = 12,
    ParamI3dl2Density = 13,
    ParamEchoDelay = 14,
    ParamEchoFeedback = 15,
    ParamEchoMix = 16,
    ParamEqPreamp = 17,
    ParamEqBass = 18,
    ParamEqMid = 19,
    ParamEqTreble = 20,
    ParamCompThreshold = 21,
    ParamCompRatio = 22,
    ParamCompAttack = 23,
    ParamCompRelease = 24,
    ParamCompGain = 25,
    ParamStereoWidth = 26,
    ParamCenterCancel = 27,
    ParamConvMix = 28,
    ParamConvGain = 29,
};
constexpr int EffectParameterCount = 30;

// Reverb algorithms (AppSettings::ReverbAlgorithm).
enum ReverbAlgorithmId : int {
    ReverbOff = 0,
    ReverbFreeverb = 1,
    ReverbDx8 = 2,
    ReverbI3dl2 = 3,
};

// One row of the parameter table.
struct EffectParameterDef {
    int32_t id;              // equal to the row index
    const char* name;        // spoken before the value
    const char* unitSuffix;  // spoken right after the number, no blank between
    float minValue;
    float maxValue;  // id 0: 1, or 4 with AllowAmplify, instead
    float step;      // id 0: AppSettings::VolumeStep instead
    float defaultValue;
    int32_t effectType;       // -1 for the four basic parameters
    const char* settingsKey;  // [DSPParams] key; null for ids 0 to 3
};

// The thirty rows in id order: the one table every reader uses.
extern const EffectParameterDef EffectParameterTable[EffectParameterCount];

// Slots of EffectState::EffectFxHandles and EffectDspHandles.
enum EffectFxSlot : int { FxReverb = 0, FxEcho, FxEqPreamp, FxEqBass, FxEqMid, FxEqTreble, FxCompressor, FxSlotCount };
enum EffectDspSlot : int { DspStereoWidth = 0, DspCenterCancel, DspConvolution, DspVolume, DspSlotCount };

struct EffectState {
    // Ids 4 to 29 hold the current values; ids 0 to 3 live in AppSettings
    // (Volume, Pitch, Tempo, Rate), which are also the live playback values.
    std::atomic<float> EffectParameterValues[EffectParameterCount] = {};
    // The parameter Up, Down and Backspace act on; not saved.
    int32_t CurrentParameterId = 0;
    // Whether volume, pitch, tempo and rate take part in the cycle
    // ([Effects] Volume, Pitch, Tempo, Rate).
    bool ParameterCycleFlags[4] = {true, false, false, false};
    // Entries 1 to 6 switch echo, EQ, compressor, stereo width, centre cancel
    // and convolution; the reverb follows AppSettings::ReverbAlgorithm.
    bool EffectEnabledFlags[EffectTypeCount] = {};
    // 0 when not attached.
    HFX EffectFxHandles[FxSlotCount] = {};
    HDSP EffectDspHandles[DspSlotCount] = {};
};

extern EffectState g_EffectState;

// ---- Parameters and the keyboard -------------------------------------------------

// The row of an id, null outside 0 to 29.
const EffectParameterDef* FindParameterDef(int id);
// Ids 0 to 3 from AppSettings, 4 to 29 from EffectParameterValues, else 0.
float GetParameterValue(int id);
// Clamps into the row's range, stores, and applies it to what plays.
void SetParameterValue(int id, float value);
// Every value of ids 4 to 29 back to its default, the audio left alone.
bool ResetEffectParameters();
// The ids now in the cycle, ascending; fills ids and returns their count.
int BuildAvailableParameterList(int ids[EffectParameterCount]);

// The keyboard commands: [ and ] (-1, +1), Up and Down (+1, -1),
// Backspace, and the cycle and effect switches.
void SelectAdjacentParameter(int direction);
void AdjustCurrentParameter(int direction);
void StepCurrentParameter(int direction);
void ResetCurrentParameter();
void AnnounceCurrentParameter();
void ToggleParameterInList(int index);
void ToggleEffect(int type);

// The spoken text of a parameter at a value ("Echo Delay 300ms"); empty for
// an id without a row.
std::string FormatParameterText(int id, float value);

// ---- The effect chain on the playback stream -----------------------------------

// Attaches every effect that is on and not yet attached; nothing without a
// playback stream. Called once the new playback stream exists and its rate
// is set, and when an effect is switched on.
void ApplyEffectChain();
// Detaches everything and clears every handle; before the stream is freed.
void RemoveAllEffects();
// Types 1 to 6; type 0 changes nothing heard (the reverb follows
// SetReverbAlgorithm). Attaches or detaches at once when a stream plays.
void SetEffectEnabled(int type, bool on);
// 0 to 3, others ignored; replaces an attached reverb with the new one.
void SetReverbAlgorithm(int algorithm);
bool IsEffectEnabled(int type);
// Carries the stored value of an id from 4 to 25 into its attached effect.
void ApplyParameterToEffect(int id);

// The parameter records the chain attaches, from the current values.
BASS_BFX_FREEVERB FreeverbRecord();
BASS_DX8_REVERB Dx8ReverbRecord();
BASS_DX8_I3DL2REVERB I3dl2ReverbRecord();
BASS_BFX_ECHO4 EchoRecord();
BASS_BFX_VOLUME EqPreampRecord();
BASS_BFX_PEAKEQ EqBandRecord(int parameterId);  // ParamEqBass, ParamEqMid, ParamEqTreble
BASS_BFX_COMPRESSOR2 CompressorRecord();
