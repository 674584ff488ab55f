/*
 * Holds the shared effect state and the constant table of every parameter's row: id, spoken name,
 * unit suffix, minimum, maximum, step, default, owning effect type (-1 for the four basic ones,
 * whose values live in the settings) and a text key. The parameter code steps and clamps values
 * from these rows, and FindParameterDef turns an id into its row.
 */
#include "effects/effects.h"

// Written by the parameter keys and the options pages and read by the DSP procedures: cycle flags,
// enabled flags, the current parameter id and the atomic parameter values.
EffectState g_EffectState;

// Volume's maximum and step here are not used: 1 or 4 (AllowAmplify) and
// AppSettings::VolumeStep take their place.
const EffectParameterDef EffectParameterTable[EffectParameterCount] = {
    {0, "Volume", "%", 0.0f, 4.0f, 0.02f, 1.0f, -1, nullptr},
    {1, "Pitch", " semitones", -12.0f, 12.0f, 1.0f, 0.0f, -1, nullptr},
    {2, "Tempo", "%", -50.0f, 100.0f, 5.0f, 0.0f, -1, nullptr},
    {3, "Rate", "x", 0.5f, 2.0f, 0.01f, 1.0f, -1, nullptr},
    {4, "Reverb Mix", "%", 0.0f, 100.0f, 5.0f, 30.0f, EffectReverb, "ReverbMix"},
    {5, "Reverb Room", "%", 0.0f, 100.0f, 5.0f, 50.0f, EffectReverb, "ReverbRoom"},
    {6, "Reverb Damp", "%", 0.0f, 100.0f, 5.0f, 50.0f, EffectReverb, "ReverbDamp"},
    {7, "DX8 Reverb Time", "ms", 1.0f, 3000.0f, 100.0f, 1000.0f, EffectReverb, "DX8ReverbTime"},
    {8, "DX8 HF Ratio", "", 0.001f, 0.999f, 0.1f, 0.5f, EffectReverb, "DX8ReverbHFRatio"},
    {9, "DX8 Reverb Mix", "dB", -96.0f, 0.0f, 3.0f, -10.0f, EffectReverb, "DX8ReverbMix"},
    {10, "I3DL2 Room", "mB", -10000.0f, 0.0f, 500.0f, -1000.0f, EffectReverb, "I3DL2Room"},
    {11, "I3DL2 Decay", "s", 0.1f, 20.0f, 0.5f, 1.49f, EffectReverb, "I3DL2DecayTime"},
    {12, "I3DL2 Diffusion", "%", 0.0f, 100.0f, 5.0f, 100.0f, EffectReverb, "I3DL2Diffusion"},
    {13, "I3DL2 Density", "%", 0.0f, 100.0f, 5.0f, 100.0f, EffectReverb, "I3DL2Density"},
    {14, "Echo Delay", "ms", 10.0f, 2000.0f, 50.0f, 300.0f, EffectEcho, "EchoDelay"},
    {15, "Echo Feedback", "%", 0.0f, 90.0f, 5.0f, 40.0f, EffectEcho, "EchoFeedback"},
    {16, "Echo Mix", "%", 0.0f, 100.0f, 5.0f, 30.0f, EffectEcho, "EchoMix"},
    {17, "EQ Preamp", "dB", -15.0f, 0.0f, 1.0f, 0.0f, EffectEq, "EQPreamp"},
    {18, "EQ Bass", "dB", -15.0f, 15.0f, 1.0f, 0.0f, EffectEq, "EQBass"},
    {19, "EQ Mid", "dB", -15.0f, 15.0f, 1.0f, 0.0f, EffectEq, "EQMid"},
    {20, "EQ Treble", "dB", -15.0f, 15.0f, 1.0f, 0.0f, EffectEq, "EQTreble"},
    {21, "Comp Threshold", "dB", -60.0f, 0.0f, 3.0f, -20.0f, EffectCompressor, "CompThreshold"},
    {22, "Comp Ratio", ":1", 1.0f, 20.0f, 1.0f, 4.0f, EffectCompressor, "CompRatio"},
    {23, "Comp Attack", "ms", 0.01f, 500.0f, 10.0f, 20.0f, EffectCompressor, "CompAttack"},
    {24, "Comp Release", "ms", 10.0f, 2000.0f, 50.0f, 200.0f, EffectCompressor, "CompRelease"},
    {25, "Comp Gain", "dB", -20.0f, 20.0f, 1.0f, 0.0f, EffectCompressor, "CompGain"},
    {26, "Stereo Width", "%", 0.0f, 200.0f, 10.0f, 100.0f, EffectStereoWidth, "StereoWidth"},
    {27, "Center Cancel", "%", -100.0f, 100.0f, 10.0f, 0.0f, EffectCenterCancel, "CenterCancel"},
    {28, "Conv Mix", "%", 0.0f, 100.0f, 5.0f, 50.0f, EffectConvolution, "ConvolutionMix"},
    {29, "Conv Gain", "dB", -20.0f, 20.0f, 1.0f, 0.0f, EffectConvolution, "ConvolutionGain"},
};

// Indexing works because each row's id equals its position in the table; an id outside 0 to
// EffectParameterCount - 1, such as -1, gives null, and every caller shown returns early on null.
const EffectParameterDef* FindParameterDef(int id) {
    if (id < 0 || id >= EffectParameterCount) return nullptr;
    return &EffectParameterTable[id];
}
