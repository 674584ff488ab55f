// The effect chain over a decoding stream standing in for the playback
// stream: what is attached when, what each record holds as read back with
// BASS_FXGetParameters, and what is removed. A stand-in effect records what
// the chain hands it, and can refuse to be read.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "effects/effects.h"
#include "platform/audio/internal.h"
#include "tests/effects/effects_fixture.h"
#include "tests/effects/parameter_rows.h"

namespace {

size_t RecordSize(DWORD type) {
    switch (type) {
        case BASS_FX_BFX_FREEVERB: return sizeof(BASS_BFX_FREEVERB);
        case BASS_FX_DX8_REVERB: return sizeof(BASS_DX8_REVERB);
        case BASS_FX_DX8_I3DL2REVERB: return sizeof(BASS_DX8_I3DL2REVERB);
        case BASS_FX_BFX_ECHO4: return sizeof(BASS_BFX_ECHO4);
        case BASS_FX_BFX_VOLUME: return sizeof(BASS_BFX_VOLUME);
        case BASS_FX_BFX_PEAKEQ: return sizeof(BASS_BFX_PEAKEQ);
        case BASS_FX_BFX_COMPRESSOR2: return sizeof(BASS_BFX_COMPRESSOR2);
        default: return 0;
    }
}

// What the stand-ins saw, across the test.
struct StandInLog {
    int made = 0;
    int alive = 0;
    // Each SetParameters call counts here; the tests compare this count to tell whether the chain
    // wrote to an effect.
    int writes = 0;
    // While set, GetParameters fails without touching its argument, so a test can see the chain
    // skip a write that needs a read first.
    bool readsFail = false;
    DWORD refusedType = 0;  // the factory makes no effect of this type
};
// Replaced with a fresh log in each SetUp, so the counts never carry over from one test to the
// next.
StandInLog g_log;

class StandInEffect : public AudioEffect {
  public:
    // The record is sized by RecordSize, so both copies below move exactly that type's record
    // size.
    explicit StandInEffect(DWORD type) : record_(RecordSize(type)) {
        ++g_log.made;
        ++g_log.alive;
    }
    ~StandInEffect() override { --g_log.alive; }
    void Process(float*, DWORD) override {}
    bool SetParameters(const void* params) override {
        ++g_log.writes;
        std::memcpy(record_.data(), params, record_.size());
        return true;
    }
    bool GetParameters(void* params) override {
        if (g_log.readsFail) return false;
        std::memcpy(params, record_.data(), record_.size());
        return true;
    }

  private:
    std::vector<unsigned char> record_;
};

// This factory stands in for the real one; its last two arguments are ignored. It returns null for
// an unknown type or the refused type, and the chain sees that as a failed attach.
std::unique_ptr<AudioEffect> MakeStandIn(DWORD type, DWORD, DWORD) {
    if (RecordSize(type) == 0 || type == g_log.refusedType) return nullptr;
    return std::make_unique<StandInEffect>(type);
}

// Fills the whole requested length with zeros and reports all of it written, so the stream never
// runs out.
DWORD CALLBACK Silence(HSTREAM, void* buffer, DWORD length, void*) {
    std::memset(buffer, 0, length);
    return length;
}

class EffectChain : public EffectsFixture {
  protected:
    // The fixture comes up first. Then the log is reset and the factory swapped, with the old one
    // kept so it can be restored. The decoding float stereo stream is not yet made the playback
    // stream; Play does that, so a test can change effects while nothing plays.
    void SetUp() override {
        EffectsFixture::SetUp();
        g_log = StandInLog();
        previous_ = AudioSetEffectFactory(MakeStandIn);
        stream_ = BASS_StreamCreate(44100, 2, BASS_SAMPLE_FLOAT | BASS_STREAM_DECODE, Silence, nullptr);
        ASSERT_NE(stream_, 0u);
    }
    void TearDown() override {
        // The stream is made the playback stream again before RemoveAllEffects, so effects
        // attached to it are removed even when a test never called Play. Teardown then runs in
        // reverse order of SetUp.
        g_Playback.PlaybackStream = stream_;
        RemoveAllEffects();
        BASS_StreamFree(stream_);
        AudioSetEffectFactory(previous_);
        EffectsFixture::TearDown();
    }
    void Play() { g_Playback.PlaybackStream = stream_; }

    template <class Record>
    Record Read(int slot) {
        Record record{};
        EXPECT_TRUE(BASS_FXGetParameters(g_EffectState.EffectFxHandles[slot], &record)) << "slot " << slot;
        return record;
    }
    // A handle of 0 means nothing is attached in that slot.
    HFX Fx(int slot) const { return g_EffectState.EffectFxHandles[slot]; }

    HSTREAM stream_ = 0;
    AudioEffectFactory previous_ = nullptr;
};

// With no playback stream, enabling the echo makes no effect but keeps the flag on. The next
// ApplyEffectChain then attaches the echo with its default record.
TEST_F(EffectChain, EchoSwitchedOnWhileNothingPlaysComesWithTheNextStream) {
    SetEffectEnabled(EffectEcho, true);
    EXPECT_EQ(g_log.made, 0);
    EXPECT_TRUE(IsEffectEnabled(EffectEcho));
    Play();
    ApplyEffectChain();
    ASSERT_NE(Fx(FxEcho), 0u);
    BASS_BFX_ECHO4 echo = Read<BASS_BFX_ECHO4>(FxEcho);
    EXPECT_FLOAT_EQ(echo.fDryMix, 0.7f);
    EXPECT_FLOAT_EQ(echo.fWetMix, 0.3f);
    EXPECT_FLOAT_EQ(echo.fFeedback, 0.4f);
    EXPECT_FLOAT_EQ(echo.fDelay, 0.3f);
    EXPECT_EQ(echo.bStereo, 1);
    EXPECT_EQ(echo.lChannel, BASS_BFX_CHANALL);
    // Only the echo: nothing else is on.
    EXPECT_EQ(g_log.made, 1);
}

// The EQ is four effects, in the slots from preamp to treble. Turning it off frees all four, and
// turning it on builds them from the values set while it was off.
TEST_F(EffectChain, EqOffRemovesAllFourAndOnRecreatesWithCurrentValues) {
    SetEffectEnabled(EffectEq, true);
    Play();
    ApplyEffectChain();
    for (int slot = FxEqPreamp; slot <= FxEqTreble; ++slot) ASSERT_NE(Fx(slot), 0u) << slot;
    EXPECT_EQ(g_log.alive, 4);

    SetEffectEnabled(EffectEq, false);
    for (int slot = FxEqPreamp; slot <= FxEqTreble; ++slot) EXPECT_EQ(Fx(slot), 0u) << slot;
    EXPECT_EQ(g_log.alive, 0);

    SetParameterValue(ParamEqMid, -4.0f);
    SetParameterValue(ParamEqPreamp, -6.0f);
    // The mid centre comes from the settings, not from a parameter, and is picked up when the
    // effect is rebuilt.
    g_Settings.EQMidFreq = 800.0f;
    SetEffectEnabled(EffectEq, true);
    EXPECT_EQ(g_log.alive, 4);
    BASS_BFX_PEAKEQ mid = Read<BASS_BFX_PEAKEQ>(FxEqMid);
    EXPECT_EQ(mid.fCenter, 800.0f);
    EXPECT_EQ(mid.fGain, -4.0f);
    EXPECT_EQ(mid.fBandwidth, 2.5f);
    EXPECT_EQ(mid.fQ, 0.0f);
    EXPECT_EQ(mid.lBand, 0);
    EXPECT_EQ(mid.lChannel, BASS_BFX_CHANALL);
    EXPECT_EQ(Read<BASS_BFX_PEAKEQ>(FxEqBass).fCenter, 50.0f);
    EXPECT_EQ(Read<BASS_BFX_PEAKEQ>(FxEqTreble).fCenter, 12000.0f);
    // A preamp of −6 dB gives 10^(−6/20) ≈ 0.501 as a linear gain.
    EXPECT_NEAR(Read<BASS_BFX_VOLUME>(FxEqPreamp).fVolume, 0.501f, 0.001f);
}

TEST_F(EffectChain, ParameterChangesReachOnlyTheirOwnEffect) {
    SetEffectEnabled(EffectEq, true);
    SetEffectEnabled(EffectCompressor, true);
    Play();
    ApplyEffectChain();
    const BASS_BFX_PEAKEQ bassBefore = Read<BASS_BFX_PEAKEQ>(FxEqBass);
    const int writes = g_log.writes;

    SetParameterValue(ParamEqBass, 5.0f);
    // One write, and only to the bass band. The rest of its record is shown unchanged below by
    // restoring the gain and comparing the whole record bytewise.
    EXPECT_EQ(g_log.writes, writes + 1);
    BASS_BFX_PEAKEQ bass = Read<BASS_BFX_PEAKEQ>(FxEqBass);
    EXPECT_EQ(bass.fGain, 5.0f);
    bass.fGain = bassBefore.fGain;
    EXPECT_EQ(std::memcmp(&bass, &bassBefore, sizeof(bass)), 0);
    EXPECT_EQ(Read<BASS_BFX_PEAKEQ>(FxEqMid).fGain, 0.0f);

    SetParameterValue(ParamEqPreamp, -6.0f);
    BASS_BFX_VOLUME preamp = Read<BASS_BFX_VOLUME>(FxEqPreamp);
    EXPECT_NEAR(preamp.fVolume, 0.501f, 0.001f);
    EXPECT_EQ(preamp.lChannel, BASS_BFX_CHANALL);

    SetParameterValue(ParamCompRatio, 8.0f);
    SetParameterValue(ParamCompRelease, 500.0f);
    BASS_BFX_COMPRESSOR2 comp = Read<BASS_BFX_COMPRESSOR2>(FxCompressor);
    EXPECT_EQ(comp.fRatio, 8.0f);
    EXPECT_EQ(comp.fRelease, 500.0f);
    // Fields that were not set keep the compressor's defaults.
    EXPECT_EQ(comp.fThreshold, -20.0f);
    EXPECT_EQ(comp.fAttack, 20.0f);
    EXPECT_EQ(comp.fGain, 0.0f);

    // An effect that is off gets nothing.
    const int before = g_log.writes;
    // The echo is off, so its parameter is stored but no effect is written.
    SetParameterValue(ParamEchoMix, 80.0f);
    EXPECT_EQ(g_log.writes, before);
}

TEST_F(EffectChain, ReverbFollowsItsAlgorithm) {
    Play();
    // Play came first, so choosing an algorithm attaches the reverb at once.
    SetReverbAlgorithm(ReverbDx8);
    ASSERT_NE(Fx(FxReverb), 0u);
    BASS_DX8_REVERB dx8 = Read<BASS_DX8_REVERB>(FxReverb);
    EXPECT_EQ(dx8.fInGain, 0.0f);
    EXPECT_EQ(dx8.fReverbMix, -10.0f);
    EXPECT_EQ(dx8.fReverbTime, 1000.0f);
    EXPECT_EQ(dx8.fHighFreqRTRatio, 0.5f);

    // Freeverb's room while DX8 plays changes nothing heard...
    const int writes = g_log.writes;
    // A Freeverb parameter set while DX8 is attached is stored without a write. It appears later
    // as fRoomSize 0.8, which is 80 / 100.
    SetParameterValue(ParamReverbRoom, 80.0f);
    EXPECT_EQ(g_log.writes, writes);
    SetParameterValue(ParamDx8ReverbTime, 2000.0f);
    EXPECT_EQ(Read<BASS_DX8_REVERB>(FxReverb).fReverbTime, 2000.0f);

    // ...and is there when Freeverb is chosen: the effect is replaced.
    const HFX dx8Handle = Fx(FxReverb);
    // Changing the algorithm frees the old effect and attaches a new one, so the handle changes
    // while alive stays at 1.
    SetReverbAlgorithm(ReverbFreeverb);
    EXPECT_NE(Fx(FxReverb), dx8Handle);
    EXPECT_EQ(g_log.alive, 1);
    BASS_BFX_FREEVERB free = Read<BASS_BFX_FREEVERB>(FxReverb);
    EXPECT_FLOAT_EQ(free.fRoomSize, 0.8f);
    EXPECT_FLOAT_EQ(free.fDryMix, 0.7f);
    EXPECT_FLOAT_EQ(free.fWetMix, 0.9f);
    EXPECT_FLOAT_EQ(free.fDamp, 0.5f);
    EXPECT_EQ(free.fWidth, 1.0f);
    EXPECT_EQ(free.lMode, 0u);
    EXPECT_EQ(free.lChannel, BASS_BFX_CHANALL);

    // Set before switching to I3DL2. The cast truncates −2500.7 toward zero, giving −2500.
    SetParameterValue(ParamI3dl2Room, -2500.7f);
    SetReverbAlgorithm(ReverbI3dl2);
    BASS_DX8_I3DL2REVERB i3dl2 = Read<BASS_DX8_I3DL2REVERB>(FxReverb);
    EXPECT_EQ(i3dl2.lRoom, -2500);  // truncated toward zero
    EXPECT_FLOAT_EQ(i3dl2.flDecayTime, 1.49f);
    EXPECT_FLOAT_EQ(i3dl2.flDecayHFRatio, 0.83f);
    EXPECT_EQ(i3dl2.lReflections, -2602);
    EXPECT_EQ(i3dl2.lReverb, 200);
    EXPECT_FLOAT_EQ(i3dl2.flReflectionsDelay, 0.007f);
    EXPECT_FLOAT_EQ(i3dl2.flReverbDelay, 0.011f);
    EXPECT_EQ(i3dl2.flDiffusion, 100.0f);
    EXPECT_EQ(i3dl2.flHFReference, 5000.0f);

    SetReverbAlgorithm(ReverbOff);
    EXPECT_EQ(Fx(FxReverb), 0u);
    EXPECT_EQ(g_log.alive, 0);
    // An algorithm outside the known ones leaves the setting as it was.
    SetReverbAlgorithm(7);  // ignored
    EXPECT_EQ(g_Settings.ReverbAlgorithm, ReverbOff);
}

// With LegacyVolume there is no volume DSP. The stream's volume attribute is set to the square of
// the level: 0.9 gives 0.81, and later 0.5 gives 0.25. While muted, the attribute is 0.
TEST_F(EffectChain, LegacyVolumeSetsTheAttributeToTheSquare) {
    g_Settings.LegacyVolume = true;
    g_Settings.Volume = 0.9f;
    Play();
    ApplyEffectChain();
    float volume = -1.0f;
    ASSERT_TRUE(BASS_ChannelGetAttribute(stream_, BASS_ATTRIB_VOL, &volume));
    EXPECT_NEAR(volume, 0.81f, 1e-6f);
    EXPECT_EQ(g_EffectState.EffectDspHandles[DspVolume], 0u);

    g_Playback.Muted = true;
    ApplyEffectChain();
    ASSERT_TRUE(BASS_ChannelGetAttribute(stream_, BASS_ATTRIB_VOL, &volume));
    EXPECT_EQ(volume, 0.0f);

    // A volume step sets it too, silent while muted.
    g_Playback.Muted = false;
    SetParameterValue(ParamVolume, 0.5f);
    ASSERT_TRUE(BASS_ChannelGetAttribute(stream_, BASS_ATTRIB_VOL, &volume));
    EXPECT_NEAR(volume, 0.25f, 1e-6f);
}

// Echo 1, EQ 4, compressor 1 and reverb 1 make 7 effects. A second apply makes none and keeps
// every handle byte for byte.
TEST_F(EffectChain, ApplyingTwiceAttachesNothingNewAndRemovingClearsEverything) {
    SetEffectEnabled(EffectEcho, true);
    SetEffectEnabled(EffectEq, true);
    SetEffectEnabled(EffectCompressor, true);
    g_Settings.ReverbAlgorithm = ReverbI3dl2;
    Play();
    ApplyEffectChain();
    EXPECT_EQ(g_log.made, 7);
    HFX before[FxSlotCount];
    std::memcpy(before, g_EffectState.EffectFxHandles, sizeof(before));
    ApplyEffectChain();
    EXPECT_EQ(g_log.made, 7);
    EXPECT_EQ(std::memcmp(before, g_EffectState.EffectFxHandles, sizeof(before)), 0);

    // Clears every handle and frees every effect, but leaves the enable flags, so the next apply
    // builds all seven again.
    RemoveAllEffects();
    for (HFX fx : g_EffectState.EffectFxHandles) EXPECT_EQ(fx, 0u);
    EXPECT_EQ(g_log.alive, 0);
    // The flags stay: the next stream gets them all again.
    ApplyEffectChain();
    EXPECT_EQ(g_log.alive, 7);
}

// The factory refuses the echo type, so that slot stays 0 while the compressor attaches. Once the
// refusal is lifted, the next apply fills only the empty slot, so made ends at 2.
TEST_F(EffectChain, FailedAttachIsTriedAgainAtTheNextApply) {
    g_log.refusedType = BASS_FX_BFX_ECHO4;
    SetEffectEnabled(EffectEcho, true);
    SetEffectEnabled(EffectCompressor, true);
    Play();
    ApplyEffectChain();
    EXPECT_EQ(Fx(FxEcho), 0u);
    EXPECT_NE(Fx(FxCompressor), 0u);
    g_log.refusedType = 0;
    ApplyEffectChain();
    EXPECT_NE(Fx(FxEcho), 0u);
    EXPECT_EQ(g_log.made, 2);
}

TEST_F(EffectChain, AnEffectThatCannotBeReadIsNotWritten) {
    SetEffectEnabled(EffectEcho, true);
    SetEffectEnabled(EffectEq, true);
    SetEffectEnabled(EffectCompressor, true);
    g_Settings.ReverbAlgorithm = ReverbFreeverb;
    Play();
    ApplyEffectChain();
    const int writes = g_log.writes;
    g_log.readsFail = true;
    // Each of these parameters is written by changing a record read back from its effect. With
    // reads failing, none of them writes.
    for (int id : {ParamReverbMix, ParamEchoDelay, ParamEqBass, ParamEqTreble, ParamCompGain})
        SetParameterValue(id, GetParameterValue(id) + 1.0f);
    EXPECT_EQ(g_log.writes, writes);
    // The preamp needs no read: it keeps its fresh write.
    SetParameterValue(ParamEqPreamp, -3.0f);
    EXPECT_EQ(g_log.writes, writes + 1);
    g_log.readsFail = false;
    // The echo keeps its default delay of 0.3: the refused change did not reach it.
    EXPECT_EQ(Read<BASS_BFX_ECHO4>(FxEcho).fDelay, 0.3f);
}

}  // namespace

namespace {

// The library's own effects on a 22.05 kHz stream, as an audiobook plays:
// every value the parameter table allows, at both ends, reaches the effect
// and is read back as the chain built it.
class EffectChainOnRealEffects : public EffectsFixture {
  protected:
    // A mono float decoding stream at 22050 Hz becomes the playback stream at once. The default
    // factory is left in place, so the library's own effects are built.
    void SetUp() override {
        EffectsFixture::SetUp();
        stream_ = BASS_StreamCreate(22050, 1, BASS_SAMPLE_FLOAT | BASS_STREAM_DECODE, Silence, nullptr);
        ASSERT_NE(stream_, 0u);
        g_Playback.PlaybackStream = stream_;
    }
    void TearDown() override {
        RemoveAllEffects();
        BASS_StreamFree(stream_);
        EffectsFixture::TearDown();
    }
    template <class Record>
    Record Read(int slot) {
        Record record{};
        EXPECT_TRUE(BASS_FXGetParameters(g_EffectState.EffectFxHandles[slot], &record)) << "slot " << slot;
        return record;
    }
    HSTREAM stream_ = 0;
};

// The records as the product defines them, from the values v (by id) and
// the band centres: each field read back from the library's own effect.
void ExpectFreeverb(const BASS_BFX_FREEVERB& r, const float* v) {
    // v is indexed by parameter id. Worked: a mix of 50 gives dry 0.5 and wet 1.5.
    EXPECT_FLOAT_EQ(r.fDryMix, 1 - v[4] / 100);
    EXPECT_FLOAT_EQ(r.fWetMix, 3 * v[4] / 100);
    EXPECT_FLOAT_EQ(r.fRoomSize, v[5] / 100);
    EXPECT_FLOAT_EQ(r.fDamp, v[6] / 100);
    EXPECT_EQ(r.fWidth, 1.0f);
    EXPECT_EQ(r.lMode, 0u);
    // −1 is the library's all-channels value, the same one the first fixture compares with
    // BASS_BFX_CHANALL.
    EXPECT_EQ(r.lChannel, -1);
}
void ExpectDx8Reverb(const BASS_DX8_REVERB& r, const float* v) {
    EXPECT_EQ(r.fInGain, 0.0f);
    EXPECT_EQ(r.fReverbMix, v[9]);
    EXPECT_EQ(r.fReverbTime, v[7]);
    EXPECT_EQ(r.fHighFreqRTRatio, v[8]);
}
void ExpectI3dl2Reverb(const BASS_DX8_I3DL2REVERB& r, const float* v) {
    // Truncated the same way as the chain's cast, as in −2500.7 becoming −2500.
    EXPECT_EQ(r.lRoom, static_cast<int>(v[10]));
    EXPECT_EQ(r.lRoomHF, 0);
    EXPECT_EQ(r.flRoomRolloffFactor, 0.0f);
    EXPECT_EQ(r.flDecayTime, v[11]);
    EXPECT_EQ(r.flDecayHFRatio, 0.83f);
    EXPECT_EQ(r.lReflections, -2602);
    EXPECT_EQ(r.flReflectionsDelay, 0.007f);
    EXPECT_EQ(r.lReverb, 200);
    EXPECT_EQ(r.flReverbDelay, 0.011f);
    EXPECT_EQ(r.flDiffusion, v[12]);
    EXPECT_EQ(r.flDensity, v[13]);
    EXPECT_EQ(r.flHFReference, 5000.0f);
}
void ExpectEcho(const BASS_BFX_ECHO4& r, const float* v) {
    EXPECT_FLOAT_EQ(r.fDryMix, 1 - v[16] / 100);
    EXPECT_FLOAT_EQ(r.fWetMix, v[16] / 100);
    EXPECT_FLOAT_EQ(r.fFeedback, v[15] / 100);
    // Divided by 1000, a value of 300 becomes the 0.3 seen as the echo default.
    EXPECT_FLOAT_EQ(r.fDelay, v[14] / 1000);
    EXPECT_EQ(r.bStereo, 1);
    EXPECT_EQ(r.lChannel, -1);
}
void ExpectPreamp(const BASS_BFX_VOLUME& r, const float* v) {
    EXPECT_EQ(r.lChannel, -1);
    // Decibels become linear gain: −6 gives about 0.501.
    EXPECT_NEAR(r.fVolume, std::pow(10.0, v[17] / 20.0), 1e-6);
}
// The centre and gain are passed in directly, because the centre comes from the settings and the
// gain is the value just set.
void ExpectBand(const BASS_BFX_PEAKEQ& r, float centre, float gain) {
    EXPECT_EQ(r.lBand, 0);
    EXPECT_EQ(r.fBandwidth, 2.5f);
    EXPECT_EQ(r.fQ, 0.0f);
    EXPECT_EQ(r.fCenter, centre);
    EXPECT_EQ(r.fGain, gain);
    EXPECT_EQ(r.lChannel, -1);
}
void ExpectCompressor(const BASS_BFX_COMPRESSOR2& r, const float* v) {
    EXPECT_EQ(r.fThreshold, v[21]);
    EXPECT_EQ(r.fRatio, v[22]);
    EXPECT_EQ(r.fAttack, v[23]);
    EXPECT_EQ(r.fRelease, v[24]);
    EXPECT_EQ(r.fGain, v[25]);
    EXPECT_EQ(r.lChannel, -1);
}

TEST_F(EffectChainOnRealEffects, EveryValueOfTheTableIsAcceptedAtBothEnds) {
    // The band centres at their extremes, the treble above this stream's Nyquist.
    const float centres[3] = {20.0f, 5000.0f, 20000.0f};
    g_Settings.EQBassFreq = centres[0];
    g_Settings.EQMidFreq = centres[1];
    g_Settings.EQTrebleFreq = centres[2];
    // Switched on while the stream plays: attached at once.
    SetEffectEnabled(EffectEcho, true);
    SetEffectEnabled(EffectEq, true);
    SetEffectEnabled(EffectCompressor, true);
    for (int slot = FxEcho; slot <= FxCompressor; ++slot) ASSERT_NE(g_EffectState.EffectFxHandles[slot], 0u) << slot;

    float v[EffectParameterCount];
    // v starts at the defaults, so each Expect call also checks that every other field of the
    // record has kept its value.
    for (int id = 0; id < EffectParameterCount; ++id) v[id] = kParameterRows[id].byDefault;
    // Ids run in table order. The range an id falls in picks the reverb algorithm first, so the
    // parameter reaches a live effect.
    for (int id = ParamReverbMix; id <= ParamCompGain; ++id) {
        const ParameterRow& row = kParameterRows[id];
        if (id <= ParamReverbDamp) SetReverbAlgorithm(ReverbFreeverb);
        else if (id <= ParamDx8ReverbMix) SetReverbAlgorithm(ReverbDx8);
        else if (id <= ParamI3dl2Density) SetReverbAlgorithm(ReverbI3dl2);
        ASSERT_NE(g_EffectState.EffectFxHandles[FxReverb], 0u) << row.name;
        // The value set last is the default, so each parameter is back at its default before the
        // next one moves.
        for (float value : {row.min, row.max, row.byDefault}) {
            SCOPED_TRACE(std::string(row.name) + " " + std::to_string(value));
            SetParameterValue(id, value);
            v[id] = value;
            if (id <= ParamReverbDamp) ExpectFreeverb(Read<BASS_BFX_FREEVERB>(FxReverb), v);
            else if (id <= ParamDx8ReverbMix) ExpectDx8Reverb(Read<BASS_DX8_REVERB>(FxReverb), v);
            else if (id <= ParamI3dl2Density) ExpectI3dl2Reverb(Read<BASS_DX8_I3DL2REVERB>(FxReverb), v);
            else if (id <= ParamEchoMix) ExpectEcho(Read<BASS_BFX_ECHO4>(FxEcho), v);
            else if (id == ParamEqPreamp) ExpectPreamp(Read<BASS_BFX_VOLUME>(FxEqPreamp), v);
            else if (id <= ParamEqTreble)
                ExpectBand(Read<BASS_BFX_PEAKEQ>(FxEqBass + (id - ParamEqBass)), centres[id - ParamEqBass], value);
            else ExpectCompressor(Read<BASS_BFX_COMPRESSOR2>(FxCompressor), v);
        }
    }
    // The sound through all of it stays finite.
    std::vector<float> block(22050);
    // One second of mono float samples is pulled through every attached effect. The full byte
    // count must come back.
    ASSERT_EQ(BASS_ChannelGetData(stream_, block.data(), DWORD(block.size() * 4) | BASS_DATA_FLOAT), block.size() * 4);
    // Even at the table's extremes, no NaN or infinity comes out.
    for (float sample : block) ASSERT_TRUE(std::isfinite(sample));
}

}  // namespace
