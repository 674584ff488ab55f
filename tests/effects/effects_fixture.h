// What every effects test starts from: the settings and the effect state at
// their defaults, nothing playing, and speech going to the mailbox of a
// message-only main window, where each text can be read.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include "core/shell_state.h"
#include "core/speech.h"
#include "effects/effects.h"
#include "playback/playback_state.h"
#include "settings/settings.h"

// Puts back every setting and every part of the effect state.
inline void ResetAll() {
    g_Settings = AppSettings();
    ResetEffectParameters();
    g_EffectState.CurrentParameterId = 0;
    const bool cycle[4] = {true, false, false, false};
    for (int i = 0; i < 4; ++i) g_EffectState.ParameterCycleFlags[i] = cycle[i];
    for (bool& on : g_EffectState.EffectEnabledFlags) on = false;
    for (HFX& fx : g_EffectState.EffectFxHandles) fx = 0;
    for (HDSP& dsp : g_EffectState.EffectDspHandles) dsp = 0;
    g_Playback.PlaybackStream = 0;
    g_Playback.Muted = false;
    g_Playback.SourceSampleRate = 44100.0f;
}

// Only this basic parameter in the cycle (-1: none of them).
inline void OnlyInCycle(int id) {
    for (int i = 0; i < 4; ++i) g_EffectState.ParameterCycleFlags[i] = (i == id);
}

class EffectsFixture : public testing::Test {
  protected:
    void SetUp() override {
        window_ = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
        g_Shell.MainWindow = window_;
        g_Speech = SpeechMailbox();
        g_Speech.active = true;
        ResetAll();
    }
    void TearDown() override {
        ResetAll();
        g_Speech = SpeechMailbox();
        g_Shell.MainWindow = nullptr;
        DestroyWindow(window_);
    }

    HWND window_ = nullptr;
};
