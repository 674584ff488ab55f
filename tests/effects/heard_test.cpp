// What is heard: files played through the real open path on the null
// output, with the effect chain attached by the stream hooks as the main
// window sets them, measured on what the output mixes for the device.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "effects/effects.h"
#include "platform/audio/audio_test.h"
#include "playback/open.h"
#include "playback/playback_state.h"
#include "playback/volume.h"
#include "effects/effect_settings.h"
#include "tempo/tempo.h"
#include "tests/effects/dsp_signal.h"
#include "tests/effects/effects_fixture.h"
#include "tests/playback/open_test_support.h"
#include "tests/support/heard.h"

namespace {

using Peaks = MixedPeaks;

// Peaks of one measuring window of what this process's output mixed. A
// loaded machine can starve the output for a whole window, which would read
// as silence; so a window lasts until a block mixed in it is counted (a
// block is counted before its peaks are kept: the next count shows them kept).
Peaks MixedOver(DWORD ms) {
    Peaks p;
    AudioTestTakeMixedPeaks(&p.left, &p.right);
    const uint64_t blocks = AudioTestBlocksMixed();
    Sleep(ms);
    for (int i = 0; i < 200 && AudioTestBlocksMixed() < blocks + 2; ++i) Sleep(25);
    AudioTestTakeMixedPeaks(&p.left, &p.right);
    return p;
}

testing::AssertionResult Hears(const char* what, const std::function<bool(const Peaks&)>& heard,
                               Peaks* measured = nullptr) {
    return HearsWithin([] { return MixedOver(150); }, what, heard, measured);
}

// A steady stereo tone file of 30 seconds, 32-bit float.
std::wstring ToneFile(double leftHz, double leftAmp, double rightHz, double rightAmp) {
    return dsp_test::WriteFloatWav(dsp_test::StereoTones(30 * 44100, leftHz, leftAmp, rightHz, rightAmp), 2, 44100);
}

class Heard : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(playback_.ok());
        ResetAll();
        SetStreamEffectHooks({ApplyEffectChain, RemoveAllEffects});
    }
    void TearDown() override {
        RemoveAllEffects();
        SetStreamEffectHooks({});
        ResetAll();
    }
    // Opens and plays the file and waits until both sides are heard.
    Peaks Play(const std::wstring& path) {
        Peaks p;
        EXPECT_TRUE(OpenAndPlay(path));
        EXPECT_TRUE(Hears(
            "the file start", [](const Peaks& q) { return q.left > 0.05f && q.right > 0.05f; }, &p));
        // The tone is steady from here on: a second window gives its level.
        p = MixedOver(200);
        return p;
    }

    PlaybackFixture playback_;
};

// The pitch and rate keys while a 22.05 kHz file plays, through the
// SoundTouch and the Rubber Band engine: the pitch reaches the processor
// (and, with SoundTouch, its stream), the rate only the stream's frequency,
// rate times the source's rate, by added steps and by semitones.
TEST_F(Heard, PitchAndRateKeysReachThePlayingStream) {
    const std::wstring file = dsp_test::WriteFloatWav(dsp_test::StereoTones(10 * 22050, 440, 0.3, 440, 0.3), 2, 22050);
    for (int algorithm : {TempoAlgorithmSoundTouch, TempoAlgorithmRubberBandFaster}) {
        SCOPED_TRACE(algorithm);
        g_Settings.Pitch = 0.0f;
        g_Settings.Rate = 1.0f;
        g_Settings.RateStepMode = 0;
        g_EffectState.CurrentParameterId = ParamVolume;
        g_Settings.TempoAlgorithm = algorithm;
        ASSERT_TRUE(OpenAndPlay(file));
        TempoProcessor* processor = GetTempoProcessor();
        ASSERT_TRUE(processor && processor->IsReady());
        ASSERT_EQ(processor->GetAlgorithm(), algorithm);
        const HSTREAM stream = g_Playback.PlaybackStream;
        auto frequency = [&] {
            float value = 0;
            EXPECT_TRUE(BASS_ChannelGetAttribute(stream, BASS_ATTRIB_FREQ, &value));
            return value;
        };
        EXPECT_EQ(frequency(), 22050.0f);

        g_EffectState.ParameterCycleFlags[ParamPitch] = true;
        g_EffectState.ParameterCycleFlags[ParamRate] = true;
        SelectAdjacentParameter(+1);  // from Volume to Pitch
        ASSERT_EQ(g_EffectState.CurrentParameterId, ParamPitch);
        AdjustCurrentParameter(+1);
        AdjustCurrentParameter(+1);
        EXPECT_EQ(processor->GetPitch(), 2.0f);
        if (algorithm == TempoAlgorithmSoundTouch) {
            float pitch = 0;
            ASSERT_TRUE(BASS_ChannelGetAttribute(stream, BASS_ATTRIB_TEMPO_PITCH, &pitch));
            EXPECT_EQ(pitch, 2.0f);
        }

        SelectAdjacentParameter(+1);  // to Rate
        ASSERT_EQ(g_EffectState.CurrentParameterId, ParamRate);
        AdjustCurrentParameter(+1);
        const float stepped = 1.0f + 0.01f;
        EXPECT_EQ(g_Settings.Rate, stepped);
        EXPECT_EQ(frequency(), stepped * 22050.0f);
        g_Settings.RateStepMode = 1;
        AdjustCurrentParameter(-1);
        const float semitoneDown = stepped / 1.0594631f;
        EXPECT_EQ(g_Settings.Rate, semitoneDown);
        EXPECT_EQ(frequency(), semitoneDown * 22050.0f);
        EXPECT_EQ(processor->GetRate(), 1.0f);  // the engine keeps its own rate
        EXPECT_EQ(processor->GetPitch(), 2.0f);
        EXPECT_EQ(g_Playback.PlaybackStream, stream);  // nothing was reopened
    }
}

TEST_F(Heard, VolumeAndMuteActThroughTheVolumeDsp) {
    g_Settings.AllowAmplify = true;
    const Peaks full = Play(ToneFile(440, 0.3, 660, 0.15));
    ASSERT_GT(full.left, 0.25f);
    EXPECT_NE(g_EffectState.EffectDspHandles[DspVolume], 0u);

    SetVolume(0.5f);  // a gain of 0.25
    EXPECT_TRUE(Hears("a quarter of the level", [&](const Peaks& p) {
        return NearLevel(p.left, 0.25f * full.left) && NearLevel(p.right, 0.25f * full.right);
    }));
    ToggleMute();
    EXPECT_TRUE(Hears("silence", [](const Peaks& p) { return p.left < kSilentPeak && p.right < kSilentPeak; }));
    // A change while muted stays silent; the level comes with the unmute.
    SetVolume(1.5f);
    const Peaks muted = MixedOver(800);
    EXPECT_LT(muted.left, kSilentPeak);
    ToggleMute();
    EXPECT_TRUE(Hears("the amplified level", [&](const Peaks& p) {
        return NearLevel(p.left, 2.25f * full.left) && NearLevel(p.right, 2.25f * full.right);
    }));
    SetVolume(1.0f);
    EXPECT_TRUE(Hears("the full level", [&](const Peaks& p) { return NearLevel(p.left, full.left, 0.02f); }));
}

TEST_F(Heard, WithTheLegacyVolumeTheAttributeActsAndNoVolumeDspIsSet) {
    g_Settings.LegacyVolume = true;
    const Peaks full = Play(ToneFile(440, 0.3, 440, 0.3));
    EXPECT_EQ(g_EffectState.EffectDspHandles[DspVolume], 0u);
    SetVolume(0.5f);
    EXPECT_TRUE(
        Hears("a lower level", [&](const Peaks& p) { return p.left < 0.7f * full.left && p.left > kSilentPeak; }));
    ToggleMute();
    EXPECT_TRUE(Hears("silence", [](const Peaks& p) { return p.left < kSilentPeak && p.right < kSilentPeak; }));
    ToggleMute();
    EXPECT_TRUE(Hears("the level again", [](const Peaks& p) { return p.left > kSilentPeak; }));
}

TEST_F(Heard, StereoWidthAndCenterCancelFromTheirSwitches) {
    // A tone on the left only: at width 0 both sides carry half of it.
    SetParameterValue(ParamStereoWidth, 0);
    const std::wstring leftOnly = ToneFile(440, 0.4, 0, 0);
    EXPECT_TRUE(OpenAndPlay(leftOnly));
    Peaks left;
    ASSERT_TRUE(Hears(
        "the left side", [](const Peaks& p) { return p.left > 0.3f && p.right < kSilentPeak; }, &left));
    SetEffectEnabled(EffectStereoWidth, true);
    EXPECT_TRUE(Hears("the tone in the middle", [&](const Peaks& p) {
        return NearLevel(p.left, 0.5f * left.left) && NearLevel(p.right, 0.5f * left.left);
    }));
    SetEffectEnabled(EffectStereoWidth, false);
    EXPECT_EQ(g_EffectState.EffectDspHandles[DspStereoWidth], 0u);
    EXPECT_TRUE(Hears("the left side again", [](const Peaks& p) { return p.left > 0.3f && p.right < kSilentPeak; }));

    // A centred tone under the canceller at +100 falls by more than 30 dB.
    SetParameterValue(ParamCenterCancel, 100);
    const Peaks centred = Play(ToneFile(440, 0.4, 440, 0.4));
    SetEffectEnabled(EffectCenterCancel, true);
    const float quiet = 0.0316f * centred.left;
    EXPECT_TRUE(Hears("the centre gone", [&](const Peaks& p) { return p.left < quiet && p.right < quiet; }));
}

TEST_F(Heard, TheConvolutionReverbNamedInTheSettingsFileIsLoadedAtStart) {
    // One sample of 1.0: all wet at +6 dB, the tone comes a block late at 1.995 times its level.
    const float one[] = {1.0f};
    const std::wstring response = dsp_test::WriteFloatWav(std::vector<float>(one, one + 1), 1, 44100);
    const std::wstring ini = dsp_test::WriteTempBytes("", L".ini");
    WritePrivateProfileStringW(L"DSPEffects", L"Convolution", L"1", ini.c_str());
    WritePrivateProfileStringW(L"DSPEffects", L"ConvolutionIR", response.c_str(), ini.c_str());
    WritePrivateProfileStringW(L"DSPParams", L"ConvolutionMix", L"100", ini.c_str());
    WritePrivateProfileStringW(L"DSPParams", L"ConvolutionGain", L"6", ini.c_str());
    g_Settings.IniPath = ini;
    LoadEffectSettings();
    ASSERT_TRUE(IsEffectEnabled(EffectConvolution));
    EXPECT_EQ(g_Settings.ConvolutionIR, response);

    const Peaks wet = Play(ToneFile(440, 0.25, 440, 0.25));
    EXPECT_NE(g_EffectState.EffectDspHandles[DspConvolution], 0u);
    SetEffectEnabled(EffectConvolution, false);
    Peaks dry;
    ASSERT_TRUE(Hears(
        "the dry tone", [&](const Peaks& p) { return p.left > kSilentPeak && p.left < 0.7f * wet.left; }, &dry));
    EXPECT_NEAR(wet.left / dry.left, 1.995f, 0.06f);
    EXPECT_NEAR(wet.right / dry.right, 1.995f, 0.06f);
}

}  // namespace
