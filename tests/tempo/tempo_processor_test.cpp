// The tempo processor factory, the current processor and the SoundTouch
// engine over real streams.
#include <gtest/gtest.h>

#include "settings/settings.h"
#include "tempo/tempo.h"
#include "tempo/tempo_testing.h"
#include "tests/tempo/audio_fixtures.h"
#include "tests/tempo/null_processor.h"

namespace {

// TearDown undoes the global state the tests change: the current processor, the chosen algorithm
// and the testing factory registered for engine 2.
class TempoFactoryTest : public ::testing::Test {
  protected:
    void TearDown() override {
        DestroyTempoProcessor();
        SetTempoAlgorithm(TempoAlgorithmSoundTouch);
        SetTempoEngineForTesting(TempoAlgorithmRubberBandFiner, nullptr);
    }
};

TEST_F(TempoFactoryTest, UnknownAlgorithmsGiveAnIdleSoundTouchEngine) {
    // 0, 7 and -1 lie outside the engine numbers, and each must fall back to an idle SoundTouch
    // engine with every value at its default.
    for (int algorithm : {0, 7, -1}) {
        SCOPED_TRACE(algorithm);
        std::unique_ptr<TempoProcessor> p = CreateTempoProcessor(algorithm);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->GetAlgorithm(), TempoAlgorithmSoundTouch);
        EXPECT_FALSE(p->IsReady());
        EXPECT_EQ(p->GetTempo(), 0.0f);
        EXPECT_EQ(p->GetPitch(), 0.0f);
        EXPECT_EQ(p->GetRate(), 1.0f);
        EXPECT_EQ(p->GetLength(), 0.0);
        EXPECT_EQ(p->GetPosition(), 0.0);
        EXPECT_EQ(p->GetSourceChannel(), 0u);
    }
}

TEST_F(TempoFactoryTest, TheCurrentProcessorChangesOnlyWhenItIsRebuilt) {
    // A null factory is registered for engine 2 before anything is built. The algorithm is still
    // SoundTouch here, so the first processor is a SoundTouch one.
    SetTempoEngineForTesting(TempoAlgorithmRubberBandFiner, MakeNullTempoProcessor);
    TempoProcessor* first = GetTempoProcessor();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetAlgorithm(), TempoAlgorithmSoundTouch);
    EXPECT_FALSE(first->IsReady());
    // A second Get returns the same pointer: the processor is built once and then kept.
    EXPECT_EQ(GetTempoProcessor(), first);

    // Choosing another algorithm leaves the existing processor in place. Only after
    // DestroyTempoProcessor does the next Get build the engine 2 processor, here from the null
    // factory.
    SetTempoAlgorithm(TempoAlgorithmRubberBandFiner);
    EXPECT_EQ(GetTempoProcessor()->GetAlgorithm(), TempoAlgorithmSoundTouch);
    DestroyTempoProcessor();
    DestroyTempoProcessor();  // nothing left: does nothing
    EXPECT_EQ(g_Tempo.CurrentTempoProcessor, nullptr);
    EXPECT_EQ(GetTempoProcessor()->GetAlgorithm(), TempoAlgorithmRubberBandFiner);
}

class SoundTouchEngineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(audio.ok());
        saved = g_Settings;
        SineWav wav;
        wav.seconds = 3.0;
        // At 22050 Hz the rate check below expects 1.25 × 22050. The source is opened as a
        // decoding channel, which the tempo stream is built on.
        wav.rate = 22050;
        path = WriteSineWav(L"engine.wav", wav);
        source = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_UNICODE | BASS_STREAM_DECODE);
        ASSERT_NE(source, 0u);
    }
    void TearDown() override { g_Settings = saved; }

    static float Attribute(HSTREAM stream, DWORD attrib) {
        // The sentinel -12345 stays if the get fails and leaves the value untouched, and the
        // EXPECT records the failure with the attribute number.
        float value = -12345.0f;
        EXPECT_TRUE(BASS_ChannelGetAttribute(stream, attrib, &value)) << attrib;
        return value;
    }

    NullAudioSession audio;
    AppSettings saved;
    std::wstring path;
    HSTREAM source = 0;
};

TEST_F(SoundTouchEngineTest, CreateAppliesTheStoredValuesAndTheSoundTouchSettings) {
    g_Settings.AntiAliasFilter = false;
    g_Settings.AAFilterLength = 16;
    g_Settings.QuickAlgorithm = true;
    g_Settings.SequenceMs = 40;
    g_Settings.SeekWindowMs = 15;
    g_Settings.OverlapMs = 10;
    g_Settings.PreventClick = true;
    std::unique_ptr<TempoProcessor> p = CreateTempoProcessor(TempoAlgorithmSoundTouch);
    // Set while Idle: only stored.
    p->SetTempo(25.0f);
    p->SetPitch(-3.0f);
    p->SetRate(1.25f);
    EXPECT_FALSE(p->IsReady());
    EXPECT_EQ(p->GetTempo(), 25.0f);

    HSTREAM stream = p->Create(source, 22050.0f);
    ASSERT_NE(stream, 0u);
    EXPECT_TRUE(p->IsReady());
    EXPECT_EQ(p->GetSourceChannel(), source);
    EXPECT_EQ(Attribute(stream, BASS_ATTRIB_TEMPO), 25.0f);
    EXPECT_EQ(Attribute(stream, BASS_ATTRIB_TEMPO_PITCH), -3.0f);
    // Rate scales the sample rate: 1.25 × 22050 = 27562.5, which a float holds exactly, so
    // EXPECT_EQ is sound.
    EXPECT_EQ(Attribute(stream, BASS_ATTRIB_TEMPO_FREQ), 1.25f * 22050.0f);
    EXPECT_EQ(Attribute(stream, BASS_ATTRIB_TEMPO_OPTION_USE_AA_FILTER), 0.0f);
    EXPECT_EQ(Attribute(stream, BASS_ATTRIB_TEMPO_OPTION_AA_FILTER_LENGTH), 16.0f);
    EXPECT_EQ(Attribute(stream, BASS_ATTRIB_TEMPO_OPTION_USE_QUICKALGO), 1.0f);
    EXPECT_EQ(Attribute(stream, BASS_ATTRIB_TEMPO_OPTION_SEQUENCE_MS), 40.0f);
    EXPECT_EQ(Attribute(stream, BASS_ATTRIB_TEMPO_OPTION_SEEKWINDOW_MS), 15.0f);
    EXPECT_EQ(Attribute(stream, BASS_ATTRIB_TEMPO_OPTION_OVERLAP_MS), 10.0f);
    EXPECT_EQ(Attribute(stream, BASS_ATTRIB_TEMPO_OPTION_PREVENT_CLICK), 1.0f);

    // Ready: a setter reaches the stream at once.
    p->SetTempo(-20.0f);
    p->SetPitch(4.0f);
    p->SetRate(1.0f);
    // Each setter is checked on the stream's attribute itself, not on the processor's stored
    // value.
    EXPECT_EQ(Attribute(stream, BASS_ATTRIB_TEMPO), -20.0f);
    EXPECT_EQ(Attribute(stream, BASS_ATTRIB_TEMPO_PITCH), 4.0f);
    EXPECT_EQ(Attribute(stream, BASS_ATTRIB_TEMPO_FREQ), 22050.0f);
}

TEST_F(SoundTouchEngineTest, LengthPositionAndReleaseFollowTheStream) {
    std::unique_ptr<TempoProcessor> p = CreateTempoProcessor(TempoAlgorithmSoundTouch);
    HSTREAM stream = p->Create(source, 22050.0f);
    ASSERT_NE(stream, 0u);
    EXPECT_NEAR(p->GetLength(), 3.0, 0.001);
    EXPECT_EQ(p->GetPosition(), 0.0);
    // A 0.01 s tolerance for where the seek lands.
    p->SetPosition(1.5);
    EXPECT_NEAR(p->GetPosition(), 1.5, 0.01);

    p->Release();
    EXPECT_FALSE(p->IsReady());
    // After Release, position and length return to 0 rather than reading a freed stream.
    EXPECT_EQ(p->GetPosition(), 0.0);
    EXPECT_EQ(p->GetLength(), 0.0);
    // The tempo stream took the source with it.
    BASS_CHANNELINFO info;
    EXPECT_FALSE(BASS_ChannelGetInfo(source, &info));
    EXPECT_FALSE(BASS_ChannelGetInfo(stream, &info));
    p->Release();  // a second Release does nothing
}

TEST_F(SoundTouchEngineTest, AFailedCreateLeavesTheProcessorIdleAndTheSourceToItsOwner) {
    // Opened for playback, without BASS_STREAM_DECODE, so Create is given a channel it cannot
    // build a tempo stream on and must return 0.
    HSTREAM played = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_UNICODE);
    ASSERT_NE(played, 0u);
    std::unique_ptr<TempoProcessor> p = CreateTempoProcessor(TempoAlgorithmSoundTouch);
    EXPECT_EQ(p->Create(played, 22050.0f), 0u);
    EXPECT_FALSE(p->IsReady());
    BASS_CHANNELINFO info;
    EXPECT_TRUE(BASS_ChannelGetInfo(played, &info));
    // Destroying the processor also leaves `played` alive; the test frees it itself as its owner.
    p.reset();
    EXPECT_TRUE(BASS_ChannelGetInfo(played, &info));
    BASS_StreamFree(played);
}

}  // namespace
