// A channel's chain as the update thread runs it for every block: with a
// DSP and an effect attached, reading a stream through its chain allocates
// and frees nothing, on float and on 16-bit channels (whose effects work in
// a float scratch), while both still act on every block.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/audio/audio_library.h"
#include "tests/effects/allocation_counter.h"

namespace {

// A steady stereo signal: every sample 0.5, or 16384 in 16-bit.
DWORD CALLBACK SteadyFloat(HSTREAM, void* buffer, DWORD length, void*) {
    float* out = static_cast<float*>(buffer);
    for (DWORD i = 0; i < length / 4; ++i) out[i] = 0.5f;
    return length;
}
DWORD CALLBACK Steady16(HSTREAM, void* buffer, DWORD length, void*) {
    int16_t* out = static_cast<int16_t*>(buffer);
    for (DWORD i = 0; i < length / 2; ++i) out[i] = 16384;
    return length;
}

void CALLBACK CountBlocks(HDSP, DWORD, void*, DWORD, void* user) { ++*static_cast<int*>(user); }

TEST(ChainRun, ReadingThroughADspAndAnEffectAllocatesNothing) {
    for (bool asFloat : {true, false}) {
        SCOPED_TRACE(asFloat ? "float" : "16-bit");
        const HSTREAM stream = BASS_StreamCreate(44100, 2, BASS_STREAM_DECODE | (asFloat ? BASS_SAMPLE_FLOAT : 0),
                                                 asFloat ? SteadyFloat : Steady16, nullptr);
        ASSERT_NE(stream, 0u);
        int blocks = 0;
        ASSERT_NE(BASS_ChannelSetDSP(stream, CountBlocks, &blocks, 0), 0u);
        const HFX half = BASS_ChannelSetFX(stream, BASS_FX_BFX_VOLUME, 0);
        ASSERT_NE(half, 0u);
        const BASS_BFX_VOLUME record = {BASS_BFX_CHANALL, 0.5f};
        ASSERT_TRUE(BASS_FXSetParameters(half, &record));

        // More than one source block per call, so a call runs the chain twice.
        const size_t frames = 20000;
        std::vector<float> floats(frames * 2);
        std::vector<int16_t> pcm(frames * 2);
        void* buffer = asFloat ? static_cast<void*>(floats.data()) : static_cast<void*>(pcm.data());
        const DWORD bytes = DWORD(frames * 2 * (asFloat ? 4 : 2));
        ASSERT_EQ(BASS_ChannelGetData(stream, buffer, bytes), bytes);  // the read buffer grows once
        const int blocksBefore = blocks;
        const uint64_t allocations = dsp_test::HeapAllocations();
        const uint64_t frees = dsp_test::HeapFrees();
        for (int call = 0; call < 10; ++call) ASSERT_EQ(BASS_ChannelGetData(stream, buffer, bytes), bytes);
        EXPECT_EQ(dsp_test::HeapAllocations() - allocations, 0u);
        EXPECT_EQ(dsp_test::HeapFrees() - frees, 0u);

        EXPECT_EQ(blocks - blocksBefore, 20);
        if (asFloat) {
            EXPECT_FLOAT_EQ(floats[0], 0.25f);
            EXPECT_FLOAT_EQ(floats.back(), 0.25f);
        } else {
            EXPECT_NEAR(pcm[0], 8192, 1);
            EXPECT_NEAR(pcm.back(), 8192, 1);
        }
        BASS_StreamFree(stream);
    }
}

// The chain can change between blocks: a DSP set and removed while the
// stream is read still sees only the blocks read while it was there.
TEST(ChainRun, ADspAddedAndRemovedBetweenReadsSeesOnlyItsBlocks) {
    const HSTREAM stream = BASS_StreamCreate(44100, 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, SteadyFloat, nullptr);
    ASSERT_NE(stream, 0u);
    std::vector<float> block(2 * 1000);
    int blocks = 0;
    ASSERT_EQ(BASS_ChannelGetData(stream, block.data(), DWORD(block.size() * 4)), block.size() * 4);
    const HDSP dsp = BASS_ChannelSetDSP(stream, CountBlocks, &blocks, 0);
    ASSERT_NE(dsp, 0u);
    for (int i = 0; i < 3; ++i) BASS_ChannelGetData(stream, block.data(), DWORD(block.size() * 4));
    ASSERT_TRUE(BASS_ChannelRemoveDSP(stream, dsp));
    BASS_ChannelGetData(stream, block.data(), DWORD(block.size() * 4));
    EXPECT_EQ(blocks, 3);
    BASS_StreamFree(stream);
}

}  // namespace
