// The current parameter and its keys: which parameters are in the cycle,
// moving between them, stepping and resetting one, and the spoken texts.
// All arithmetic is single precision, so values land on the same floats the
// settings file and the announcements show.
#include <cmath>
#include <cstdio>

#include "core/core.h"
#include "effects/effects.h"
#include "playback/playback_state.h"
#include "playback/volume.h"
#include "settings/setting_text.h"
#include "settings/settings.h"
#include "tempo/tempo.h"

namespace {

// The twelfth root of two: one semitone of rate.
constexpr float kSemitoneRatio = 1.0594631f;

float VolumeMaximum() { return g_Settings.AllowAmplify ? 4.0f : 1.0f; }

float MaximumOf(const EffectParameterDef& row) { return row.id == ParamVolume ? VolumeMaximum() : row.maxValue; }

float StepOf(const EffectParameterDef& row) { return row.id == ParamVolume ? g_Settings.VolumeStep : row.step; }

// Whether a reverb row belongs to the chosen algorithm.
bool BelongsToReverbAlgorithm(int id, int algorithm) {
    switch (algorithm) {
        case ReverbFreeverb: return id >= ParamReverbMix && id <= ParamReverbDamp;
        case ReverbDx8: return id >= ParamDx8ReverbTime && id <= ParamDx8ReverbMix;
        case ReverbI3dl2: return id >= ParamI3dl2Room && id <= ParamI3dl2Density;
        default: return false;
    }
}

bool IsAvailable(const EffectParameterDef& row) {
    if (row.effectType < 0) return g_EffectState.ParameterCycleFlags[row.id];
    if (row.effectType == EffectReverb)
        return g_Settings.ReverbAlgorithm > 0 && BelongsToReverbAlgorithm(row.id, g_Settings.ReverbAlgorithm);
    return g_EffectState.EffectEnabledFlags[row.effectType];
}

// The position of id in the list, -1 when it is not there.
int PositionIn(const int* ids, int count, int id) {
    for (int i = 0; i < count; ++i)
        if (ids[i] == id) return i;
    return -1;
}

// The id the keys act on: the current one while it is in the cycle, else
// the first of the cycle; -1 when the cycle is empty.
int ParameterToChange() {
    int ids[EffectParameterCount];
    int count = BuildAvailableParameterList(ids);
    if (count == 0) return -1;
    if (PositionIn(ids, count, g_EffectState.CurrentParameterId) < 0) g_EffectState.CurrentParameterId = ids[0];
    return g_EffectState.CurrentParameterId;
}

// Hands a new tempo or pitch to the running engine, when there is one.
void PushToTempoProcessor(int id, float value) {
    if (g_Playback.PlaybackStream == 0) return;
    TempoProcessor* processor = GetTempoProcessor();
    if (!processor || !processor->IsReady()) return;
    if (id == ParamPitch) processor->SetPitch(value);
    else processor->SetTempo(value);
}

const char* const kCycleNames[4] = {"Volume", "Pitch", "Tempo", "Rate"};
const char* const kReverbNames[4] = {"Off", "Freeverb", "DX8 Reverb", "I3DL2 Reverb"};
// Spoken names of the switches of types 1 to 5.
const char* const kEffectNames[6] = {nullptr, "Echo", "EQ", "Compressor", "Stereo Width", "Center Cancel"};

const char* EnabledText(bool on) { return on ? " enabled" : " disabled"; }

}  // namespace

float GetParameterValue(int id) {
    switch (id) {
        case ParamVolume: return g_Settings.Volume;
        case ParamPitch: return g_Settings.Pitch;
        case ParamTempo: return g_Settings.Tempo;
        case ParamRate: return g_Settings.Rate;
        default:
            if (id < 0 || id >= EffectParameterCount) return 0.0f;
            return g_EffectState.EffectParameterValues[id].load(std::memory_order_relaxed);
    }
}

void SetParameterValue(int id, float value) {
    const EffectParameterDef* row = FindParameterDef(id);
    // A value that is not finite never reaches what plays.
    if (!row || !std::isfinite(value)) return;
    const float maximum = MaximumOf(*row);
    if (value < row->minValue) value = row->minValue;
    if (value > maximum) value = maximum;

    switch (id) {
        case ParamVolume:
            StoreVolume(value);
            // Without LegacyVolume the volume DSP reads the setting itself.
            if (g_Settings.LegacyVolume && g_Playback.PlaybackStream != 0)
                BASS_ChannelSetAttribute(g_Playback.PlaybackStream, BASS_ATTRIB_VOL,
                                         LegacyVolumeAttribute(value, g_Playback.Muted));
            break;
        case ParamPitch:
            g_Settings.Pitch = value;
            PushToTempoProcessor(id, value);
            break;
        case ParamTempo:
            g_Settings.Tempo = value;
            PushToTempoProcessor(id, value);
            break;
        case ParamRate:
            // The rate is the stream's frequency, never the tempo engine's.
            g_Settings.Rate = value;
            if (g_Playback.PlaybackStream != 0)
                BASS_ChannelSetAttribute(g_Playback.PlaybackStream, BASS_ATTRIB_FREQ,
                                         value * g_Playback.SourceSampleRate);
            break;
        default:
            if (id < ParamReverbMix || id >= EffectParameterCount) break;
            g_EffectState.EffectParameterValues[id].store(value, std::memory_order_relaxed);
            // Ids 26 to 29 are read by their DSP procedures for every buffer.
            if (id <= ParamCompGain) ApplyParameterToEffect(id);
            break;
    }
}

bool ResetEffectParameters() {
    for (int id = ParamReverbMix; id < EffectParameterCount; ++id)
        g_EffectState.EffectParameterValues[id].store(EffectParameterTable[id].defaultValue, std::memory_order_relaxed);
    return true;
}

int BuildAvailableParameterList(int ids[EffectParameterCount]) {
    int count = 0;
    for (const EffectParameterDef& row : EffectParameterTable)
        if (IsAvailable(row)) ids[count++] = row.id;
    return count;
}

void SelectAdjacentParameter(int direction) {
    int ids[EffectParameterCount];
    int count = BuildAvailableParameterList(ids);
    if (count == 0) {
        SpeakText("No parameters available");
        return;
    }
    int position = PositionIn(ids, count, g_EffectState.CurrentParameterId);
    if (position < 0) {
        position = 0;
    } else {
        position += direction;
        if (position < 0) position = 0;
        if (position > count - 1) position = count - 1;
    }
    g_EffectState.CurrentParameterId = ids[position];
    AnnounceCurrentParameter();
}

void AdjustCurrentParameter(int direction) { StepCurrentParameter(direction); }

void StepCurrentParameter(int direction) {
    const int id = ParameterToChange();
    if (id < 0) return;
    const EffectParameterDef& row = EffectParameterTable[id];
    const float maximum = MaximumOf(row);
    float value = GetParameterValue(id);
    if (id == ParamRate && g_Settings.RateStepMode == 1)
        value = direction > 0 ? value * kSemitoneRatio : value / kSemitoneRatio;
    else value = value + static_cast<float>(direction) * StepOf(row);
    if (value < row.minValue) value = row.minValue;
    if (value > maximum) value = maximum;
    SetParameterValue(id, value);
    AnnounceCurrentParameter();
}

void ResetCurrentParameter() {
    const int id = ParameterToChange();
    if (id < 0) return;
    SetParameterValue(id, EffectParameterTable[id].defaultValue);
    AnnounceCurrentParameter();
}

std::string FormatParameterText(int id, float value) {
    const EffectParameterDef* row = FindParameterDef(id);
    if (!row) return std::string();
    char text[64];
    switch (id) {
        case ParamVolume:
            std::snprintf(text, sizeof(text), "%s %d%s", row->name, PercentOf(value), row->unitSuffix);
            break;
        case ParamPitch:
        case ParamEqBass:
        case ParamEqMid:
        case ParamEqTreble: std::snprintf(text, sizeof(text), "%s %+.0f%s", row->name, value, row->unitSuffix); break;
        case ParamRate: std::snprintf(text, sizeof(text), "%s %.2f%s", row->name, value, row->unitSuffix); break;
        case ParamDx8HfRatio: std::snprintf(text, sizeof(text), "%s %.3f%s", row->name, value, row->unitSuffix); break;
        default: std::snprintf(text, sizeof(text), "%s %.0f%s", row->name, value, row->unitSuffix); break;
    }
    return text;
}

void AnnounceCurrentParameter() {
    if (!g_Settings.SpeakEffect) return;
    const int id = g_EffectState.CurrentParameterId;
    if (!FindParameterDef(id)) return;
    SpeakString(FormatParameterText(id, GetParameterValue(id)));
}

void ToggleParameterInList(int index) {
    if (index < 0 || index > 3) return;
    bool& flag = g_EffectState.ParameterCycleFlags[index];
    flag = !flag;
    SpeakString(std::string(kCycleNames[index]) + EnabledText(flag));
}

void ToggleEffect(int type) {
    if (type == EffectReverb) {
        const int algorithm = (g_Settings.ReverbAlgorithm + 1) % 4;
        SetReverbAlgorithm(algorithm);
        SpeakString(std::string("Reverb: ") + kReverbNames[algorithm]);
        return;
    }
    if (type < EffectEcho || type > EffectCenterCancel) return;
    const bool on = !g_EffectState.EffectEnabledFlags[type];
    SetEffectEnabled(type, on);
    SpeakString(std::string(kEffectNames[type]) + EnabledText(on));
}
