// The parameter cycle as the keys drive it: [ and ], Up and Down, Backspace
// and the switches, over the real settings and effect state, read through
// the speech mailbox where each text waits for the main window.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/shell_state.h"
#include "core/speech.h"
#include "effects/effects.h"
#include "playback/playback_state.h"
#include "settings/settings.h"
#include "tests/effects/effects_fixture.h"
#include "tests/effects/parameter_rows.h"

namespace {

// One key of the user, by a letter: [ ] move, U D step, B resets, v p t r
// take volume, pitch, tempo, rate in or out of the cycle, R E Q C W X switch
// reverb, echo, EQ, compressor, stereo width, centre cancel.
void PressKey(char key) {
    // The four cycle toggles pass indexes 0 to 3, which the table test below ties to Volume,
    // Pitch, Tempo and Rate. An unknown letter fails the running test instead of being skipped, so
    // a mistyped key string cannot pass unnoticed.
    switch (key) {
        case '[': SelectAdjacentParameter(-1); break;
        case ']': SelectAdjacentParameter(+1); break;
        case 'U': AdjustCurrentParameter(+1); break;
        case 'D': AdjustCurrentParameter(-1); break;
        case 'B': ResetCurrentParameter(); break;
        case 'v': ToggleParameterInList(0); break;
        case 'p': ToggleParameterInList(1); break;
        case 't': ToggleParameterInList(2); break;
        case 'r': ToggleParameterInList(3); break;
        case 'R': ToggleEffect(EffectReverb); break;
        case 'E': ToggleEffect(EffectEcho); break;
        case 'Q': ToggleEffect(EffectEq); break;
        case 'C': ToggleEffect(EffectCompressor); break;
        case 'W': ToggleEffect(EffectStereoWidth); break;
        case 'X': ToggleEffect(EffectCenterCancel); break;
        default: FAIL() << "no such key " << key;
    }
}

class ParameterKeys : public EffectsFixture {
  protected:
    // The text each key leaves to be spoken; "" where it says nothing.
    std::vector<std::string> Press(const std::string& keys) {
        std::vector<std::string> spoken;
        for (char key : keys) {
            // Clearing the mailbox before each key is what makes a silent key show as an empty
            // string; without it the previous key's text would be read again and counted as
            // spoken.
            g_Speech.text.clear();
            PressKey(key);
            spoken.push_back(g_Speech.text);
        }
        return spoken;
    }
};

// One row of the table below. Setup runs after the reset, then the keys are pressed in order and
// each spoken text is compared. When checkedId is set, that parameter's value is read at the end.
struct KeyCase {
    const char* name;
    std::function<void()> setup;
    const char* keys;
    std::vector<std::string> spoken;
    int checkedId;  // -1: no value checked
    float checkedValue;
};

// Each row starts from the reset state. As the first rows' texts show, that state has only Volume
// in the cycle, at 1.0, reverb off and effect speech on, unless the setup changes it.
const KeyCase kKeyCases[] = {
    {"fresh start: only Volume, [ and ] say it again",
     [] {},
     "[]][",
     {"Volume 100%", "Volume 100%", "Volume 100%", "Volume 100%"},
     ParamVolume,
     1.0f},
    {"volume held at 1 without amplify", [] {}, "UU", {"Volume 100%", "Volume 100%"}, ParamVolume, 1.0f},
    {"amplify climbs by the volume step",
     [] {
         // With amplify on, Up adds the volume step to 1.0, giving 1.05, which is spoken as 105%.
         // Down returns it to 100%.
         g_Settings.AllowAmplify = true;
         g_Settings.VolumeStep = 0.05f;
     },
     "UD",
     {"Volume 105%", "Volume 100%"},
     ParamVolume,
     1.0f},
    {"amplify stops at 400%",
     [] {
         // 3.99 plus a step passes 4.0, the Volume row's maximum. The value is held at 4.0, spoken
         // as 400% on both presses.
         g_Settings.AllowAmplify = true;
         g_Settings.Volume = 3.99f;
     },
     "UU",
     {"Volume 400%", "Volume 400%"},
     ParamVolume,
     4.0f},
    {"volume stops at 0", [] { g_Settings.Volume = 0.01f; }, "DD", {"Volume 0%", "Volume 0%"}, ParamVolume, 0.0f},
    {"rate in semitones from 1",
     [] {
         // Rate alone in the cycle is current without a move. A semitone step multiplies by
         // 1.0594631, so 1.0 becomes 1.0594631, which is spoken with two decimals as 1.06x.
         OnlyInCycle(ParamRate);
         g_Settings.RateStepMode = 1;
     },
     "U",
     {"Rate 1.06x"},
     ParamRate,
     1.0594631f},
    {"rate in semitones never above 2",
     [] {
         // 1.95 times 1.0594631 is about 2.066, above the Rate row's top of 2. Both presses are
         // held at 2.00x.
         OnlyInCycle(ParamRate);
         g_Settings.RateStepMode = 1;
         g_Settings.Rate = 1.95f;
     },
     "UU",
     {"Rate 2.00x", "Rate 2.00x"},
     ParamRate,
     2.0f},
    {"rate in semitones never below 0.5",
     [] {
         // 0.52 divided by 1.0594631 is about 0.491, below the Rate row's bottom of 0.5, so the
         // value is held at 0.50x.
         OnlyInCycle(ParamRate);
         g_Settings.RateStepMode = 1;
         g_Settings.Rate = 0.52f;
     },
     "D",
     {"Rate 0.50x"},
     ParamRate,
     0.5f},
    {"rate adds its step",
     [] { OnlyInCycle(ParamRate); },
     "UUD",
     {"Rate 1.01x", "Rate 1.02x", "Rate 1.01x"},
     ParamRate,
     1.01f},
    {"DX8 HF ratio in three decimals, held at its top",
     [] { g_Settings.ReverbAlgorithm = ReverbDx8; },
     "]]UUUUU",
     {"DX8 Reverb Time 1000ms", "DX8 HF Ratio 0.500", "DX8 HF Ratio 0.600", "DX8 HF Ratio 0.700", "DX8 HF Ratio 0.800",
      "DX8 HF Ratio 0.900", "DX8 HF Ratio 0.999"},
     ParamDx8HfRatio,
     0.999f},
    {"a current id of another reverb moves to the first available",
     [] {
         // Room is a Freeverb row, which is not in the cycle while DX8 is chosen, and the spoken
         // text shows that no basic value is in the cycle either. Up therefore acts on the first
         // available row, DX8 Reverb Time, taking it from 1000 to 1100 ms. Room keeps its default
         // of 50.
         g_Settings.ReverbAlgorithm = ReverbDx8;
         OnlyInCycle(-1);
         g_EffectState.CurrentParameterId = ParamReverbRoom;
     },
     "U",
     {"DX8 Reverb Time 1100ms"},
     ParamReverbRoom,
     50.0f},
    {"reverb toggled four times returns to off",
     [] {},
     "RRRR",
     {"Reverb: Freeverb", "Reverb: DX8 Reverb", "Reverb: I3DL2 Reverb", "Reverb: Off"},
     -1,
     0.0f},
    {"volume leaves the cycle while current: Up changes the next",
     [] { g_EffectState.ParameterCycleFlags[1] = true; },
     "vU",
     {"Volume disabled", "Pitch +1 semitones"},
     ParamPitch,
     1.0f},
    {"an empty cycle: Up and Backspace are silent, ] says so",
     [] {},
     "vUB][",
     {"Volume disabled", "", "", "No parameters available", "No parameters available"},
     ParamVolume,
     1.0f},
    {"speech of effects off: moving and stepping are silent",
     [] { g_Settings.SpeakEffect = false; },
     "]UBE",
     {"", "", "", "Echo enabled"},
     ParamVolume,
     1.0f},
    {"speech of effects off: an empty cycle still speaks",
     [] { g_Settings.SpeakEffect = false; },
     "v]t",
     {"Volume disabled", "No parameters available", "Tempo enabled"},
     -1,
     0.0f},
    {"echo: switch, move, step, reset",
     [] {},
     "E]UB",
     {"Echo enabled", "Echo Delay 300ms", "Echo Delay 350ms", "Echo Delay 300ms"},
     ParamEchoDelay,
     300.0f},
    {"no wrap at either end",
     [] { g_EffectState.ParameterCycleFlags[2] = true; },
     "[[]]]",
     {"Volume 100%", "Volume 100%", "Tempo 0%", "Tempo 0%", "Tempo 0%"},
     -1,
     0.0f},
    {"the switches and cycle flags speak their new state",
     [] {},
     "EQCWXEpr",
     {"Echo enabled", "EQ enabled", "Compressor enabled", "Stereo Width enabled", "Center Cancel enabled",
      "Echo disabled", "Pitch enabled", "Rate enabled"},
     -1,
     0.0f},
    {"EQ gains are signed",
     [] {
         // With EQ on and only its rows in the cycle, the list starts at EQ Preamp. Preamp at 0 is
         // spoken with no sign, while Bass and Mid carry one even at zero.
         g_EffectState.EffectEnabledFlags[EffectEq] = true;
         OnlyInCycle(-1);
     },
     "]]]DDD",
     {"EQ Preamp 0dB", "EQ Bass +0dB", "EQ Mid +0dB", "EQ Mid -1dB", "EQ Mid -2dB", "EQ Mid -3dB"},
     ParamEqMid,
     -3.0f},
    {"tempo steps up to its top",
     [] {
         // 95 plus the Tempo step of 5 lands exactly on the top of 100; the second Up stays there.
         OnlyInCycle(ParamTempo);
         g_Settings.Tempo = 95.0f;
     },
     "UU",
     {"Tempo 100%", "Tempo 100%"},
     ParamTempo,
     100.0f},
};

TEST_F(ParameterKeys, EdgeCasesOfTheCycle) {
    for (const KeyCase& c : kKeyCases) {
        SCOPED_TRACE(c.name);
        // The reset inside the loop keeps each row independent of what the previous row's keys
        // left behind.
        ResetAll();
        c.setup();
        EXPECT_EQ(Press(c.keys), c.spoken);
        if (c.checkedId >= 0) {
            EXPECT_FLOAT_EQ(GetParameterValue(c.checkedId), c.checkedValue);
        }
    }
}

TEST_F(ParameterKeys, CycleFollowsFlagsAndReverbAlgorithm) {
    int ids[EffectParameterCount];
    // BuildAvailableParameterList fills ids and returns the count, so the vector holds exactly the
    // available ids, in order.
    auto list = [&] { return std::vector<int>(ids, ids + BuildAvailableParameterList(ids)); };
    EXPECT_EQ(list(), std::vector<int>({0}));
    g_Settings.ReverbAlgorithm = ReverbDx8;
    // DX8 brings rows 7 to 9 even though no reverb switch is touched here: the reverb rows follow
    // the algorithm setting.
    EXPECT_EQ(list(), std::vector<int>({0, 7, 8, 9}));
    g_Settings.ReverbAlgorithm = ReverbI3dl2;
    g_EffectState.ParameterCycleFlags[3] = true;
    g_EffectState.EffectEnabledFlags[EffectCompressor] = true;
    g_EffectState.EffectEnabledFlags[EffectConvolution] = true;
    // The result is Rate (3) from its cycle flag, I3DL2 at 10 to 13, the compressor at 21 to 25
    // and convolution at 28 and 29. They come in id order, not in the order they were switched on.
    EXPECT_EQ(list(), std::vector<int>({0, 3, 10, 11, 12, 13, 21, 22, 23, 24, 25, 28, 29}));
    g_Settings.ReverbAlgorithm = ReverbFreeverb;
    g_EffectState.EffectEnabledFlags[EffectCompressor] = false;
    g_EffectState.EffectEnabledFlags[EffectConvolution] = false;
    g_EffectState.EffectEnabledFlags[EffectStereoWidth] = true;
    g_EffectState.EffectEnabledFlags[EffectCenterCancel] = true;
    // Freeverb brings rows 4 to 6. Width (26) and centre cancel (27) bring one row each.
    EXPECT_EQ(list(), std::vector<int>({0, 3, 4, 5, 6, 26, 27}));
}

// Volume is spoken as a rounded percentage, so 0.995 gives 100% and 0.994 gives 99%. I3DL2 Decay
// is rounded to whole seconds, so 1.49 gives 1s. Ids outside 0 to 29 give an empty text.
TEST(ParameterTexts, FormatsOfEachKind) {
    const struct {
        int id;
        float value;
        const char* text;
    } cases[] = {
        {ParamVolume, 0.995f, "Volume 100%"},
        {ParamVolume, 0.994f, "Volume 99%"},
        {ParamPitch, 2.0f, "Pitch +2 semitones"},
        {ParamPitch, 0.0f, "Pitch +0 semitones"},
        {ParamEqBass, -3.0f, "EQ Bass -3dB"},
        {ParamEqTreble, 15.0f, "EQ Treble +15dB"},
        {ParamRate, 1.25f, "Rate 1.25x"},
        {ParamDx8HfRatio, 0.5f, "DX8 HF Ratio 0.500"},
        {ParamTempo, 25.0f, "Tempo 25%"},
        {ParamEchoDelay, 300.0f, "Echo Delay 300ms"},
        {ParamCompRatio, 4.0f, "Comp Ratio 4:1"},
        {ParamI3dl2Decay, 1.49f, "I3DL2 Decay 1s"},
        {ParamCenterCancel, -50.0f, "Center Cancel -50%"},
        {ParamI3dl2Room, -10000.0f, "I3DL2 Room -10000mB"},
        {ParamEqPreamp, -6.0f, "EQ Preamp -6dB"},
        {ParamConvGain, 20.0f, "Conv Gain 20dB"},
        {30, 1.0f, ""},
        {-1, 1.0f, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatParameterText(c.id, c.value), c.text) << c.id << " " << c.value;
}

TEST_F(ParameterKeys, SettingClampsStoresAndIgnoresUnknownIds) {
    // 250 is past the Reverb Mix maximum of 100 and is held at 100. Later, -5 is held at Comp
    // Attack's minimum of 0.01.
    SetParameterValue(ParamReverbMix, 250.0f);
    EXPECT_EQ(GetParameterValue(ParamReverbMix), 100.0f);
    SetParameterValue(ParamCompAttack, -5.0f);
    EXPECT_EQ(GetParameterValue(ParamCompAttack), 0.01f);
    // Volume's top depends on amplify: 1.0 without it and the row's 4.0 with it. So 3.0 is cut to
    // 1.0 the first time and kept the second time.
    SetParameterValue(ParamVolume, 3.0f);
    EXPECT_EQ(g_Settings.Volume, 1.0f);
    g_Settings.AllowAmplify = true;
    SetParameterValue(ParamVolume, 3.0f);
    EXPECT_EQ(g_Settings.Volume, 3.0f);
    SetParameterValue(ParamTempo, 120.0f);
    EXPECT_EQ(g_Settings.Tempo, 100.0f);
    // A value that is not finite is ignored: it never reaches the audio.
    SetParameterValue(ParamEchoDelay, 500.0f);
    SetParameterValue(ParamEchoDelay, std::nanf(""));
    SetParameterValue(ParamEchoDelay, HUGE_VALF);
    SetParameterValue(ParamEchoDelay, -HUGE_VALF);
    EXPECT_EQ(GetParameterValue(ParamEchoDelay), 500.0f);
    // Ids 30 and -1 lie outside the table: setting them changes nothing and reading them gives 0.
    SetParameterValue(30, 5.0f);
    SetParameterValue(-1, 5.0f);
    EXPECT_EQ(GetParameterValue(30), 0.0f);
    EXPECT_EQ(GetParameterValue(-1), 0.0f);

    // The loop starts at Reverb Mix, the first row with a settings key, so it covers only the
    // values the reset restores. Conv Gain is changed first so that its reset is actually
    // observed.
    SetParameterValue(ParamConvGain, 7.0f);
    EXPECT_TRUE(ResetEffectParameters());
    for (int id = ParamReverbMix; id < EffectParameterCount; ++id)
        EXPECT_EQ(GetParameterValue(id), EffectParameterTable[id].defaultValue) << id;
    EXPECT_EQ(g_Settings.Volume, 3.0f);  // the basic values are not the table's
}

TEST(ParameterTable, RowsAreInIdOrderWithinTheirRanges) {
    for (int id = 0; id < EffectParameterCount; ++id) {
        // kParameterRows is indexed by id, so each program row must sit at the id it claims.
        const ParameterRow& want = kParameterRows[id];
        const EffectParameterDef* row = FindParameterDef(id);
        ASSERT_NE(row, nullptr) << id;
        SCOPED_TRACE(want.name);
        EXPECT_EQ(row->id, id);
        EXPECT_STREQ(row->name, want.name);
        EXPECT_STREQ(row->unitSuffix, want.unit);
        EXPECT_EQ(row->minValue, want.min);
        EXPECT_EQ(row->maxValue, want.max);
        EXPECT_EQ(row->step, want.step);
        EXPECT_EQ(row->defaultValue, want.byDefault);
        EXPECT_EQ(row->effectType, want.effectType);
        // A null key in the expected row means the program's row must have none either; this
        // applies to the four basic values.
        if (want.key) EXPECT_STREQ(row->settingsKey, want.key);
        else EXPECT_EQ(row->settingsKey, nullptr);
    }
    EXPECT_EQ(FindParameterDef(30), nullptr);
    EXPECT_EQ(FindParameterDef(-1), nullptr);
}

}  // namespace
