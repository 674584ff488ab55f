// The program's own DSP procedures as the effect chain attaches them to a
// decoding stream standing in for the playback stream: each case reads the
// stream's first frames back through the chain. Float and 16-bit streams,
// mono, stereo and six channels.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "effects/center_canceller.h"
#include "effects/convolution_reverb.h"
#include "effects/dsp_procs.h"
#include "effects/effects.h"
#include "tests/effects/allocation_counter.h"
#include "tests/effects/dsp_signal.h"
#include "tests/effects/effects_fixture.h"

namespace {

const size_t kFrames = 2048;

// A 16-bit file whose every frame holds these samples.
std::wstring SteadyWav(const std::vector<int16_t>& frame) {
    std::vector<int16_t> samples;
    for (size_t i = 0; i < kFrames; ++i) samples.insert(samples.end(), frame.begin(), frame.end());
    return dsp_test::WritePcm16Wav(samples, static_cast<int>(frame.size()), 44100);
}

class DspChain : public EffectsFixture {
  protected:
    void TearDown() override {
        RemoveAllEffects();
        if (g_Playback.PlaybackStream) BASS_StreamFree(g_Playback.PlaybackStream);
        EffectsFixture::TearDown();
    }
    // Opens the file as the playback stream, float or 16-bit.
    void Open(const std::wstring& path, bool asFloat) {
        g_Playback.PlaybackStream = BASS_StreamCreateFile(
            FALSE, path.c_str(), 0, 0, BASS_UNICODE | BASS_STREAM_DECODE | (asFloat ? BASS_SAMPLE_FLOAT : 0));
        ASSERT_NE(g_Playback.PlaybackStream, 0u) << BASS_ErrorGetCode();
    }
    // The first frame of what the chain gives, as floats (16-bit samples
    // as their integer values).
    std::vector<float> FirstFrame(size_t channels, bool asFloat) {
        std::vector<float> out(channels);
        if (asFloat) {
            std::vector<float> data(kFrames * channels);
            EXPECT_NE(BASS_ChannelGetData(g_Playback.PlaybackStream, data.data(), DWORD(data.size() * 4)), DWORD(-1));
            std::copy(data.begin(), data.begin() + channels, out.begin());
        } else {
            std::vector<int16_t> data(kFrames * channels);
            EXPECT_NE(BASS_ChannelGetData(g_Playback.PlaybackStream, data.data(), DWORD(data.size() * 2)), DWORD(-1));
            for (size_t c = 0; c < channels; ++c) out[c] = data[c];
        }
        return out;
    }
};

TEST_F(DspChain, WidthAndVolumeCasesThroughTheChain) {
    struct Case {
        const char* name;
        std::vector<int16_t> input;
        bool asFloat;
        float width;  // percent; the width effect is on in every case
        float volume;
        bool muted, legacy;
        std::vector<float> expected;  // float fractions, or 16-bit values
    } cases[] = {
        {"float width 0", {16384, -8192}, true, 0, 1, false, false, {0.125f, 0.125f}},
        {"float width 200, unclipped", {16384, 0}, true, 200, 1, false, false, {0.75f, -0.25f}},
        {"16-bit width 200, held", {16384, -16384}, false, 200, 1, false, false, {32767, -32767}},
        {"16-bit width 0", {16384, -16384}, false, 0, 1, false, false, {0, 0}},
        {"mono: width passes, volume scales", {16384}, true, 0, 0.5f, false, false, {0.125f}},
        {"six channels, 16-bit, amplified and held",
         {20000, 1000, -20000, 0, 16384, -1},
         false,
         0,
         2.0f,
         false,
         false,
         {32767, 4000, -32767, 0, 32767, -4}},
        {"six channels, float, amplified past 1",
         {20000, 1000, 0, 0, 0, 0},
         true,
         0,
         2.0f,
         false,
         false,
         {2.44140625f, 0.1220703125f, 0, 0, 0, 0}},
        {"muted: silence", {16384, -16384}, true, 100, 0.7f, true, false, {0, 0}},
        {"legacy volume: untouched even muted", {16384, -16384}, true, 100, 0.5f, true, true, {0.5f, -0.5f}},
        {"full volume: untouched", {16384, -16384}, false, 100, 1.0f, false, false, {16383, -16383}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetAll();
        g_Settings.AllowAmplify = true;
        g_Settings.LegacyVolume = c.legacy;
        g_Settings.Volume = c.volume;
        g_Playback.Muted = c.muted;
        SetParameterValue(ParamStereoWidth, c.width);
        SetEffectEnabled(EffectStereoWidth, true);
        Open(SteadyWav(c.input), c.asFloat);
        ApplyEffectChain();
        EXPECT_NE(g_EffectState.EffectDspHandles[DspStereoWidth], 0u);
        EXPECT_EQ(g_EffectState.EffectDspHandles[DspVolume] != 0, !c.legacy);
        const std::vector<float> frame = FirstFrame(c.input.size(), c.asFloat);
        for (size_t i = 0; i < frame.size(); ++i) EXPECT_FLOAT_EQ(frame[i], c.expected[i]) << i;
        if (c.legacy) {
            float attribute = -1;
            ASSERT_TRUE(BASS_ChannelGetAttribute(g_Playback.PlaybackStream, BASS_ATTRIB_VOL, &attribute));
            EXPECT_EQ(attribute, 0.0f);  // muted
        }
        RemoveAllEffects();
        BASS_StreamFree(g_Playback.PlaybackStream);
        g_Playback.PlaybackStream = 0;
    }
}

TEST_F(DspChain, CancellerAndReverbWorkOnStereoOnly) {
    struct Case {
        const char* name;
        int effect, parameter;
        float value;
        std::vector<int16_t> input;
        bool asFloat;
        std::vector<float> expected;
    } cases[] = {
        {"canceller -100 on 16-bit stereo",
         EffectCenterCancel,
         ParamCenterCancel,
         -100,
         {16384, -8192},
         false,
         {4095, 4095}},
        {"canceller on mono", EffectCenterCancel, ParamCenterCancel, -100, {16384}, true, {0.5f}},
        {"canceller on six channels",
         EffectCenterCancel,
         ParamCenterCancel,
         -100,
         {16384, -8192, 1, 2, 3, 4},
         false,
         {16384, -8192, 1, 2, 3, 4}},
        // The dry half at once; the wet half comes a block later.
        {"reverb, float stereo", EffectConvolution, ParamConvMix, 50, {16384, -16384}, true, {0.25f, -0.25f}},
        {"reverb, 16-bit stereo", EffectConvolution, ParamConvMix, 50, {16384, -16384}, false, {8191, -8191}},
        {"reverb on mono", EffectConvolution, ParamConvMix, 50, {16384}, true, {0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetAll();
        // A fresh response each time, so no wet tail of the case before is heard.
        const float one[] = {1.0f};
        ASSERT_TRUE(GetConvolutionReverb()->SetImpulseResponse(one, one, 1));
        SetParameterValue(c.parameter, c.value);
        SetEffectEnabled(c.effect, true);
        Open(SteadyWav(c.input), c.asFloat);
        ApplyEffectChain();
        const int slot = c.effect == EffectCenterCancel ? DspCenterCancel : DspConvolution;
        EXPECT_NE(g_EffectState.EffectDspHandles[slot], 0u);
        const std::vector<float> frame = FirstFrame(c.input.size(), c.asFloat);
        for (size_t i = 0; i < frame.size(); ++i) EXPECT_FLOAT_EQ(frame[i], c.expected[i]) << i;
        RemoveAllEffects();
        BASS_StreamFree(g_Playback.PlaybackStream);
        g_Playback.PlaybackStream = 0;
    }
    EXPECT_NE(GetCenterCanceller(), nullptr);  // made by the chain, on this thread
}

// Switched on before any response was chosen (this test program's first
// and only use of the reverb), the convolution still attaches: float sound
// passes unchanged, with the mix not applied, and 16-bit sound only goes
// through the conversion, 32767/32768 of each sample cut toward zero.
TEST_F(DspChain, ConvolutionSwitchedOnWithoutAResponsePassesTheSound) {
    ASSERT_FALSE(GetConvolutionReverb()->IsLoaded());
    SetParameterValue(ParamConvMix, 100);
    for (bool asFloat : {true, false}) {
        SCOPED_TRACE(asFloat ? "float" : "16-bit");
        Open(SteadyWav({16384, -1000}), asFloat);
        SetEffectEnabled(EffectConvolution, true);  // while the stream plays: attached at once
        EXPECT_NE(g_EffectState.EffectDspHandles[DspConvolution], 0u);
        const std::vector<float> frame = FirstFrame(2, asFloat);
        if (asFloat) {
            EXPECT_EQ(frame[0], 0.5f);
            EXPECT_EQ(frame[1], -1000.0f / 32768.0f);
        } else {
            EXPECT_EQ(frame[0], 16383.0f);
            EXPECT_EQ(frame[1], -999.0f);
        }
        SetEffectEnabled(EffectConvolution, false);
        EXPECT_EQ(g_EffectState.EffectDspHandles[DspConvolution], 0u);
        BASS_StreamFree(g_Playback.PlaybackStream);
        g_Playback.PlaybackStream = 0;
    }
}

TEST_F(DspChain, TheAttachedProceduresAllocateNothing) {
    const std::vector<float> response = dsp_test::Noise(3000, 0.1f, 5);
    ASSERT_TRUE(GetConvolutionReverb()->SetImpulseResponse(response.data(), response.data(), response.size()));
    SetParameterValue(ParamCenterCancel, 100);
    SetEffectEnabled(EffectCenterCancel, true);
    SetEffectEnabled(EffectConvolution, true);
    SetEffectEnabled(EffectStereoWidth, true);
    g_Settings.Volume = 0.5f;
    Open(SteadyWav({1000, -1000}), true);
    ApplyEffectChain();
    const HDSP* dsp = g_EffectState.EffectDspHandles;
    ASSERT_NE(dsp[DspCenterCancel], 0u);
    ASSERT_NE(dsp[DspConvolution], 0u);
    const DWORD stream = g_Playback.PlaybackStream;
    // The 16-bit paths are taken for a 16-bit channel.
    const HSTREAM stream16 =
        BASS_StreamCreateFile(FALSE, SteadyWav({1000, -1000}).c_str(), 0, 0, BASS_UNICODE | BASS_STREAM_DECODE);
    ASSERT_NE(stream16, 0u);

    std::vector<float> floats = dsp_test::Noise(2 * 5000, 0.5f, 1);
    std::vector<int16_t> samples(2 * 5000, 1234);
    const uint64_t before = dsp_test::HeapAllocations();
    const uint64_t freesBefore = dsp_test::HeapFrees();
    for (int round = 0; round < 3; ++round) {
        CenterCancelDspProc(dsp[DspCenterCancel], stream, floats.data(), DWORD(floats.size() * 4), nullptr);
        ConvolutionDspProc(dsp[DspConvolution], stream, floats.data(), DWORD(floats.size() * 4), nullptr);
        StereoWidthDspProc(dsp[DspStereoWidth], stream, floats.data(), DWORD(floats.size() * 4), nullptr);
        VolumeDspProc(dsp[DspVolume], stream, floats.data(), DWORD(floats.size() * 4), nullptr);
        // The 16-bit paths go through their fixed scratch.
        CenterCancelDspProc(dsp[DspCenterCancel], stream16, samples.data(), DWORD(samples.size() * 2), nullptr);
        ConvolutionDspProc(dsp[DspConvolution], stream16, samples.data(), DWORD(samples.size() * 2), nullptr);
    }
    EXPECT_EQ(dsp_test::HeapAllocations() - before, 0u);
    EXPECT_EQ(dsp_test::HeapFrees() - freesBefore, 0u);
    BASS_StreamFree(stream16);
}

}  // namespace
