// Rubber Band's FFT plans: every plan an engine needs is made while the
// engine is built (and a seek keeps them), never inside a fill of the
// update thread, where planning would stall the audio. This program is
// linked with FFTW's planner wrapped (see CMakeLists.txt), so every plan
// made is counted.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "tempo/tempo.h"
#include "tests/tempo/audio_fixtures.h"
#include "tests/tempo/engine_run.h"

namespace {

std::atomic<int> g_plansMade{0};

}  // namespace

extern "C" {
struct fftw_plan_s;
fftw_plan_s* __real_fftw_plan_dft_r2c_1d(int n, double* in, double (*out)[2], unsigned flags);
fftw_plan_s* __wrap_fftw_plan_dft_r2c_1d(int n, double* in, double (*out)[2], unsigned flags) {
    ++g_plansMade;
    return __real_fftw_plan_dft_r2c_1d(n, in, out, flags);
}
}

namespace {

TEST(RubberBandPlans, AreMadeWhenTheEngineIsBuiltAndNotInItsFills) {
    NullAudioSession audio;
    ASSERT_TRUE(audio.ok());
    SineWav wav;
    wav.seconds = 3.0;
    const std::wstring path = WriteSineWav(L"plans.wav", wav);
    struct Case {
        const char* name;
        int algorithm;
        float tempo;
    };
    const Case cases[] = {{"R2", TempoAlgorithmRubberBandFaster, 50.0f},
                          {"R3", TempoAlgorithmRubberBandFiner, 50.0f},
                          {"R3 slowed", TempoAlgorithmRubberBandFiner, -60.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HSTREAM source = OpenDecodingSource(path);
        ASSERT_NE(source, 0u);
        const int before = g_plansMade;
        BuiltEngine e = BuildEngine(c.algorithm, source, c.tempo);
        ASSERT_NE(e.stream, 0u);
        const int built = g_plansMade;
        // The library really runs over FFTW.
        EXPECT_GT(built, before);

        EngineRun run = RunEngine(c.algorithm, e.stream, e.processor.get(), 2);
        EXPECT_TRUE(run.ended);
        EXPECT_GT(run.samples.size(), 44100u);
        EXPECT_EQ(g_plansMade, built) << "plans made during the fills";

        e.processor->SetPosition(1.0);
        run = RunEngine(c.algorithm, e.stream, e.processor.get(), 2);
        EXPECT_TRUE(run.ended);
        EXPECT_EQ(g_plansMade, built) << "plans made after a seek";
        e.processor->Release();
        BASS_StreamFree(source);
    }
}

}  // namespace
