// The effect sections of the settings file: [DSPEffects] (which effects are
// switched on, and the convolution reverb's impulse-response file) and
// [DSPParams] (the 26 effect parameters, ids 4 to 29). GUI thread only.
#pragma once

// Reads both sections into the effect state and loads the impulse response
// named there. Called once while the main window is created, right after
// ResetEffectParameters and before any stream exists.
void LoadEffectSettings();

// Writes both sections from the effect state; the tail of SaveSettings.
void SaveEffectSettings();
