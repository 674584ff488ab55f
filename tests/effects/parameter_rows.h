// The thirty effect parameters as the product defines them, written out
// here rather than read from the program's table, so tests compare the
// program with these numbers. The floats are the nearest ones to the
// decimals.
#pragma once

#include "effects/effects.h"

struct ParameterRow {
    const char* name;
    const char* unit;
    float min, max, step, byDefault;
    int effectType;
    const char* key;  // of [DSPParams]; none for the four basic values
};

inline const ParameterRow kParameterRows[EffectParameterCount] = {
    {"Volume", "%", 0, 4, 0.02f, 1, -1, nullptr},
    {"Pitch", " semitones", -12, 12, 1, 0, -1, nullptr},
    {"Tempo", "%", -50, 100, 5, 0, -1, nullptr},
    {"Rate", "x", 0.5f, 2, 0.01f, 1, -1, nullptr},
    {"Reverb Mix", "%", 0, 100, 5, 30, 0, "ReverbMix"},
    {"Reverb Room", "%", 0, 100, 5, 50, 0, "ReverbRoom"},
    {"Reverb Damp", "%", 0, 100, 5, 50, 0, "ReverbDamp"},
    {"DX8 Reverb Time", "ms", 1, 3000, 100, 1000, 0, "DX8ReverbTime"},
    {"DX8 HF Ratio", "", 0.001f, 0.999f, 0.1f, 0.5f, 0, "DX8ReverbHFRatio"},
    {"DX8 Reverb Mix", "dB", -96, 0, 3, -10, 0, "DX8ReverbMix"},
    {"I3DL2 Room", "mB", -10000, 0, 500, -1000, 0, "I3DL2Room"},
    {"I3DL2 Decay", "s", 0.1f, 20, 0.5f, 1.49f, 0, "I3DL2DecayTime"},
    {"I3DL2 Diffusion", "%", 0, 100, 5, 100, 0, "I3DL2Diffusion"},
    {"I3DL2 Density", "%", 0, 100, 5, 100, 0, "I3DL2Density"},
    {"Echo Delay", "ms", 10, 2000, 50, 300, 1, "EchoDelay"},
    {"Echo Feedback", "%", 0, 90, 5, 40, 1, "EchoFeedback"},
    {"Echo Mix", "%", 0, 100, 5, 30, 1, "EchoMix"},
    {"EQ Preamp", "dB", -15, 0, 1, 0, 2, "EQPreamp"},
    {"EQ Bass", "dB", -15, 15, 1, 0, 2, "EQBass"},
    {"EQ Mid", "dB", -15, 15, 1, 0, 2, "EQMid"},
    {"EQ Treble", "dB", -15, 15, 1, 0, 2, "EQTreble"},
    {"Comp Threshold", "dB", -60, 0, 3, -20, 3, "CompThreshold"},
    {"Comp Ratio", ":1", 1, 20, 1, 4, 3, "CompRatio"},
    {"Comp Attack", "ms", 0.01f, 500, 10, 20, 3, "CompAttack"},
    {"Comp Release", "ms", 10, 2000, 50, 200, 3, "CompRelease"},
    {"Comp Gain", "dB", -20, 20, 1, 0, 3, "CompGain"},
    {"Stereo Width", "%", 0, 200, 10, 100, 4, "StereoWidth"},
    {"Center Cancel", "%", -100, 100, 10, 0, 5, "CenterCancel"},
    {"Conv Mix", "%", 0, 100, 5, 50, 6, "ConvolutionMix"},
    {"Conv Gain", "dB", -20, 20, 1, 0, 6, "ConvolutionGain"},
};
