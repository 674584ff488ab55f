// The Rubber Band engines when memory runs out while the stretcher is made:
// its constructor throws, and Create must fail as any other failure does,
// so the opening code falls back to SoundTouch instead of the program
// ending. This program's operator new can be made to fail.
#include <gtest/gtest.h>

#include "tempo/rubberband_processor.h"
#include "tempo/tempo.h"
#include "tests/effects/allocation_counter.h"
#include "tests/tempo/audio_fixtures.h"
#include "tests/tempo/engine_run.h"

namespace {

TEST(RubberBandOutOfMemory, CreateFailsAndTheProcessorCanBeBuiltAgain) {
    NullAudioSession audio;
    ASSERT_TRUE(audio.ok());
    SineWav wav;
    const std::wstring path = WriteSineWav(L"oom.wav", wav);
    for (int algorithm : {TempoAlgorithmRubberBandFaster, TempoAlgorithmRubberBandFiner}) {
        SCOPED_TRACE(algorithm);
        const HSTREAM source = OpenDecodingSource(path);
        ASSERT_NE(source, 0u);
        RubberBandProcessor processor(algorithm);
        dsp_test::SetThreadAllocationsFail(true);
        HSTREAM stream = 1;
        try {
            stream = processor.Create(source, 44100.0f);
        } catch (...) {
            dsp_test::SetThreadAllocationsFail(false);
            ADD_FAILURE() << "Create let the exception out";
        }
        dsp_test::SetThreadAllocationsFail(false);
        EXPECT_EQ(stream, 0u);
        EXPECT_FALSE(processor.IsReady());

        // With memory back, the same processor builds its engine.
        stream = processor.Create(source, 44100.0f);
        EXPECT_NE(stream, 0u);
        EXPECT_TRUE(processor.IsReady());
        processor.Release();
        BASS_StreamFree(source);
    }
}

}  // namespace
