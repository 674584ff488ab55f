// The effect chain on the playback stream: the switched-on effects are
// attached when a stream starts or an effect is switched on, parameter
// changes are carried into attached effects, and everything is removed
// before the stream is freed. Failures of the audio library are silent: a
// handle left 0 is tried again at the next ApplyEffectChain.
#include <cmath>

#include "effects/center_canceller.h"
#include "effects/convolution_reverb.h"
#include "effects/dsp_procs.h"
#include "effects/effects.h"
#include "playback/playback_state.h"
#include "playback/volume.h"
#include "settings/settings.h"

namespace {

// Current value of a parameter id, as GetParameterValue gives it.
float Value(int id) { return GetParameterValue(id); }

// Sets one effect with priority 0 and passes its record when it attached.
// The handle is stored even when it is 0.
template <class Record>
void Attach(int slot, DWORD type, const Record& record) {
    HFX fx = BASS_ChannelSetFX(g_Playback.PlaybackStream, type, 0);
    g_EffectState.EffectFxHandles[slot] = fx;
    if (fx != 0) BASS_FXSetParameters(fx, &record);
}

void AttachReverb() {
    switch (g_Settings.ReverbAlgorithm) {
        // One reverb slot serves all three algorithms; ReverbOff and unknown values attach
        // nothing.
        case ReverbFreeverb: Attach(FxReverb, BASS_FX_BFX_FREEVERB, FreeverbRecord()); break;
        case ReverbDx8: Attach(FxReverb, BASS_FX_DX8_REVERB, Dx8ReverbRecord()); break;
        case ReverbI3dl2: Attach(FxReverb, BASS_FX_DX8_I3DL2REVERB, I3dl2ReverbRecord()); break;
        default: break;
    }
}

// The handle is cleared even when there is no stream, so the next ApplyEffectChain attaches the
// effect afresh instead of trusting a stale handle.
void RemoveFx(int slot) {
    HFX& fx = g_EffectState.EffectFxHandles[slot];
    if (fx == 0) return;
    if (g_Playback.PlaybackStream != 0) BASS_ChannelRemoveFX(g_Playback.PlaybackStream, fx);
    fx = 0;
}

// Same rule for DSP handles: cleared whether or not a stream could be asked to remove it.
void RemoveDsp(int slot) {
    HDSP& dsp = g_EffectState.EffectDspHandles[slot];
    if (dsp == 0) return;
    if (g_Playback.PlaybackStream != 0) BASS_ChannelRemoveDSP(g_Playback.PlaybackStream, dsp);
    dsp = 0;
}

// Removes what one effect type attached.
void RemoveType(int type) {
    // Reverb has no case: its slot follows the algorithm. The EQ case removes every slot from
    // preamp to treble, so it depends on those slots being numbered in one run.
    switch (type) {
        case EffectEcho: RemoveFx(FxEcho); break;
        case EffectEq:
            for (int slot = FxEqPreamp; slot <= FxEqTreble; ++slot) RemoveFx(slot);
            break;
        case EffectCompressor: RemoveFx(FxCompressor); break;
        case EffectStereoWidth: RemoveDsp(DspStereoWidth); break;
        case EffectCenterCancel: RemoveDsp(DspCenterCancel); break;
        case EffectConvolution: RemoveDsp(DspConvolution); break;
        default: break;
    }
}

// Reads an attached effect's record, lets change overwrite the fields that
// come from parameters, and writes it back. A record that cannot be read is
// never written: the effect then stays exactly as it was.
template <class Record, class Change>
void UpdateInPlace(int slot, Change change) {
    // A slot with no attached effect is skipped, so parameter changes made without a stream are
    // only picked up at the next attach.
    HFX fx = g_EffectState.EffectFxHandles[slot];
    if (fx == 0) return;
    Record record{};
    if (!BASS_FXGetParameters(fx, &record)) return;
    change(record);
    BASS_FXSetParameters(fx, &record);
}

// Maps a band parameter to its slot by offset: ParamEqBass+1 gives FxEqBass+1. Parameters and
// slots must keep the same order.
int EqSlotOf(int parameterId) { return FxEqBass + (parameterId - ParamEqBass); }

float EqCentreOf(int parameterId) {
    // Any id other than bass or mid gets the treble frequency.
    switch (parameterId) {
        case ParamEqBass: return g_Settings.EQBassFreq;
        case ParamEqMid: return g_Settings.EQMidFreq;
        default: return g_Settings.EQTrebleFreq;
    }
}

}  // namespace

BASS_BFX_FREEVERB FreeverbRecord() {
    BASS_BFX_FREEVERB r{};
    // The wet mix rises three times as fast as the dry mix falls: a mix of 40 gives dry 0.6 and
    // wet 1.2.
    r.fDryMix = 1.0f - Value(ParamReverbMix) / 100.0f;
    r.fWetMix = 3.0f * Value(ParamReverbMix) / 100.0f;
    r.fRoomSize = Value(ParamReverbRoom) / 100.0f;
    r.fDamp = Value(ParamReverbDamp) / 100.0f;
    r.fWidth = 1.0f;
    r.lMode = 0;
    r.lChannel = BASS_BFX_CHANALL;
    return r;
}

BASS_DX8_REVERB Dx8ReverbRecord() {
    BASS_DX8_REVERB r{};
    r.fInGain = 0.0f;
    // Parameter values are passed on as they stand; only the input gain is fixed.
    r.fReverbMix = Value(ParamDx8ReverbMix);
    r.fReverbTime = Value(ParamDx8ReverbTime);
    r.fHighFreqRTRatio = Value(ParamDx8HfRatio);
    return r;
}

BASS_DX8_I3DL2REVERB I3dl2ReverbRecord() {
    BASS_DX8_I3DL2REVERB r{};
    // Only room, decay, diffusion and density come from parameters; the other fields are fixed
    // constants.
    r.lRoom = static_cast<int>(Value(ParamI3dl2Room));  // truncated toward zero
    r.lRoomHF = 0;
    r.flRoomRolloffFactor = 0.0f;
    r.flDecayTime = Value(ParamI3dl2Decay);
    r.flDecayHFRatio = 0.83f;
    r.lReflections = -2602;
    r.flReflectionsDelay = 0.007f;
    r.lReverb = 200;
    r.flReverbDelay = 0.011f;
    r.flDiffusion = Value(ParamI3dl2Diffusion);
    r.flDensity = Value(ParamI3dl2Density);
    r.flHFReference = 5000.0f;
    return r;
}

BASS_BFX_ECHO4 EchoRecord() {
    BASS_BFX_ECHO4 r{};
    r.fDryMix = 1.0f - Value(ParamEchoMix) / 100.0f;
    r.fWetMix = Value(ParamEchoMix) / 100.0f;
    r.fFeedback = Value(ParamEchoFeedback) / 100.0f;
    // The delay parameter is divided by 1000: 250 becomes 0.25. A mix of 30 gives dry 0.7 and wet
    // 0.3.
    r.fDelay = Value(ParamEchoDelay) / 1000.0f;
    r.bStereo = 1;
    r.lChannel = BASS_BFX_CHANALL;
    return r;
}

BASS_BFX_VOLUME EqPreampRecord() {
    BASS_BFX_VOLUME r{};
    r.lChannel = BASS_BFX_CHANALL;
    // Decibels to a linear factor: 0 gives 1 and -6 gives about 0.501.
    r.fVolume = std::pow(10.0f, Value(ParamEqPreamp) / 20.0f);
    return r;
}

BASS_BFX_PEAKEQ EqBandRecord(int parameterId) {
    BASS_BFX_PEAKEQ r{};
    // Each band is a separate effect, so each uses band 0 of its own instance.
    r.lBand = 0;
    r.fBandwidth = 2.5f;
    r.fQ = 0.0f;
    r.fCenter = EqCentreOf(parameterId);
    r.fGain = Value(parameterId);
    r.lChannel = BASS_BFX_CHANALL;
    return r;
}

BASS_BFX_COMPRESSOR2 CompressorRecord() {
    BASS_BFX_COMPRESSOR2 r{};
    // Parameter values are passed on unchanged.
    r.fGain = Value(ParamCompGain);
    r.fThreshold = Value(ParamCompThreshold);
    r.fRatio = Value(ParamCompRatio);
    r.fAttack = Value(ParamCompAttack);
    r.fRelease = Value(ParamCompRelease);
    r.lChannel = BASS_BFX_CHANALL;
    return r;
}

// Only members whose handle is 0 are attached. Calling this again adds no duplicates, and it
// retries any member whose attach failed before. Reverb is keyed on the algorithm, not on its
// enabled flag.
void ApplyEffectChain() {
    if (g_Playback.PlaybackStream == 0) return;
    HFX* fx = g_EffectState.EffectFxHandles;
    const bool* on = g_EffectState.EffectEnabledFlags;

    if (g_Settings.ReverbAlgorithm > 0 && fx[FxReverb] == 0) AttachReverb();
    if (on[EffectEcho] && fx[FxEcho] == 0) Attach(FxEcho, BASS_FX_BFX_ECHO4, EchoRecord());
    if (on[EffectEq]) {
        if (fx[FxEqPreamp] == 0) Attach(FxEqPreamp, BASS_FX_BFX_VOLUME, EqPreampRecord());
        for (int id = ParamEqBass; id <= ParamEqTreble; ++id)
            if (fx[EqSlotOf(id)] == 0) Attach(EqSlotOf(id), BASS_FX_BFX_PEAKEQ, EqBandRecord(id));
    }
    if (on[EffectCompressor] && fx[FxCompressor] == 0)
        Attach(FxCompressor, BASS_FX_BFX_COMPRESSOR2, CompressorRecord());

    const HSTREAM stream = g_Playback.PlaybackStream;
    HDSP* dsp = g_EffectState.EffectDspHandles;
    if (on[EffectStereoWidth] && dsp[DspStereoWidth] == 0)
        dsp[DspStereoWidth] = BASS_ChannelSetDSP(stream, StereoWidthDspProc, nullptr, 0);
    if (on[EffectCenterCancel] && dsp[DspCenterCancel] == 0) {
        // Made here, so the audio thread never allocates it.
        EnsureCenterCanceller();
        dsp[DspCenterCancel] = BASS_ChannelSetDSP(stream, CenterCancelDspProc, nullptr, 0);
    }
    if (on[EffectConvolution] && dsp[DspConvolution] == 0) {
        ConvolutionReverb* reverb = GetConvolutionReverb();
        BASS_CHANNELINFO info;
        // The convolution is prepared for the stream's sample rate only when an impulse is loaded
        // and the stream's info can be read; its DSP is set either way.
        if (reverb->IsLoaded() && BASS_ChannelGetInfo(stream, &info)) reverb->Prepare(info.freq);
        dsp[DspConvolution] = BASS_ChannelSetDSP(stream, ConvolutionDspProc, nullptr, 0);
    }

    // In legacy mode the volume is a stream attribute, and no volume DSP is attached.
    if (g_Settings.LegacyVolume) {
        BASS_ChannelSetAttribute(stream, BASS_ATTRIB_VOL, LegacyVolumeAttribute(g_Settings.Volume, g_Playback.Muted));
        return;
    }
    // The volume DSP, with a priority far below every other member, so it
    // acts on the finished sound.
    if (dsp[DspVolume] == 0) dsp[DspVolume] = BASS_ChannelSetDSP(stream, VolumeDspProc, nullptr, -2000000000);
}

// Clears every slot, so the next stream starts with a chain that is attached whole.
void RemoveAllEffects() {
    for (int slot = 0; slot < FxSlotCount; ++slot) RemoveFx(slot);
    for (int slot = 0; slot < DspSlotCount; ++slot) RemoveDsp(slot);
}

void SetEffectEnabled(int type, bool on) {
    if (type < 0 || type >= EffectTypeCount) return;
    const bool was = g_EffectState.EffectEnabledFlags[type];
    // The flag is stored even without a stream, so the next ApplyEffectChain, at stream start,
    // honours it.
    g_EffectState.EffectEnabledFlags[type] = on;
    // Type 0 only keeps the flag the settings file read: the reverb follows
    // the algorithm.
    if (type == EffectReverb || g_Playback.PlaybackStream == 0 || was == on) return;
    // Switching on runs the whole chain, which also attaches any other enabled member that was
    // still missing.
    if (on) ApplyEffectChain();
    else RemoveType(type);
}

void SetReverbAlgorithm(int algorithm) {
    if (algorithm < ReverbOff || algorithm > ReverbI3dl2) return;
    // The old reverb is removed first because the one slot must hold the new algorithm's type. For
    // example, switching from Freeverb to DX8 removes it, stores DX8 and attaches a DX8 reverb.
    if (g_Playback.PlaybackStream != 0) RemoveFx(FxReverb);
    g_Settings.ReverbAlgorithm = algorithm;
    if (algorithm > 0 && g_Playback.PlaybackStream != 0) ApplyEffectChain();
}

bool IsEffectEnabled(int type) {
    // The reverb's stored flag is ignored here; the algorithm decides.
    if (type == EffectReverb) return g_Settings.ReverbAlgorithm > 0;
    if (type < 0 || type >= EffectTypeCount) return false;
    return g_EffectState.EffectEnabledFlags[type];
}

void ApplyParameterToEffect(int id) {
    const int algorithm = g_Settings.ReverbAlgorithm;
    // Parameter ids come in ranges by effect. Reverb parameters reach the slot only when their
    // algorithm is the active one, because the slot's record has that algorithm's type.
    if (id >= ParamReverbMix && id <= ParamReverbDamp) {
        if (algorithm != ReverbFreeverb) return;
        UpdateInPlace<BASS_BFX_FREEVERB>(FxReverb, [](BASS_BFX_FREEVERB& r) {
            const BASS_BFX_FREEVERB fresh = FreeverbRecord();
            r.fDryMix = fresh.fDryMix;
            r.fWetMix = fresh.fWetMix;
            r.fRoomSize = fresh.fRoomSize;
            r.fDamp = fresh.fDamp;
        });
    } else if (id >= ParamDx8ReverbTime && id <= ParamDx8ReverbMix) {
        if (algorithm != ReverbDx8) return;
        UpdateInPlace<BASS_DX8_REVERB>(FxReverb, [](BASS_DX8_REVERB& r) {
            const BASS_DX8_REVERB fresh = Dx8ReverbRecord();
            r.fReverbMix = fresh.fReverbMix;
            r.fReverbTime = fresh.fReverbTime;
            r.fHighFreqRTRatio = fresh.fHighFreqRTRatio;
        });
    } else if (id >= ParamI3dl2Room && id <= ParamI3dl2Density) {
        if (algorithm != ReverbI3dl2) return;
        UpdateInPlace<BASS_DX8_I3DL2REVERB>(FxReverb, [](BASS_DX8_I3DL2REVERB& r) {
            const BASS_DX8_I3DL2REVERB fresh = I3dl2ReverbRecord();
            r.lRoom = fresh.lRoom;
            r.flDecayTime = fresh.flDecayTime;
            r.flDiffusion = fresh.flDiffusion;
            r.flDensity = fresh.flDensity;
        });
    } else if (id >= ParamEchoDelay && id <= ParamEchoMix) {
        UpdateInPlace<BASS_BFX_ECHO4>(FxEcho, [](BASS_BFX_ECHO4& r) {
            const BASS_BFX_ECHO4 fresh = EchoRecord();
            r.fDryMix = fresh.fDryMix;
            r.fWetMix = fresh.fWetMix;
            r.fFeedback = fresh.fFeedback;
            r.fDelay = fresh.fDelay;
        });
    } else if (id == ParamEqPreamp) {
        // A fresh record: the preamp has nothing of its own to keep.
        HFX fx = g_EffectState.EffectFxHandles[FxEqPreamp];
        if (fx == 0) return;
        const BASS_BFX_VOLUME record = EqPreampRecord();
        BASS_FXSetParameters(fx, &record);
    } else if (id >= ParamEqBass && id <= ParamEqTreble) {
        // Only the gain is rewritten; the centre and bandwidth the band was attached with are
        // kept.
        UpdateInPlace<BASS_BFX_PEAKEQ>(EqSlotOf(id), [id](BASS_BFX_PEAKEQ& r) { r.fGain = Value(id); });
    } else if (id >= ParamCompThreshold && id <= ParamCompGain) {
        UpdateInPlace<BASS_BFX_COMPRESSOR2>(FxCompressor, [](BASS_BFX_COMPRESSOR2& r) {
            const BASS_BFX_COMPRESSOR2 fresh = CompressorRecord();
            r.fThreshold = fresh.fThreshold;
            r.fRatio = fresh.fRatio;
            r.fAttack = fresh.fAttack;
            r.fRelease = fresh.fRelease;
            r.fGain = fresh.fGain;
        });
    }
}
