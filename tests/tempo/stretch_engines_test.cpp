// The stream-procedure engines (Rubber Band R2 and R3, Speedy) over real
// decoding sources on the null output: what they make, measured in samples
// by calling the playback stream's procedure as the update thread does, and
// their end of stream as the audio library plays it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <functional>

#include "platform/speedy/speedy_testing.h"
#include "settings/settings.h"
#include "tempo/rubberband_processor.h"
#include "tempo/tempo.h"
#include "tests/tempo/audio_fixtures.h"
#include "tests/tempo/engine_run.h"

namespace {

// Pairs the label used in each SCOPED_TRACE with the algorithm number that BuildEngine, RunEngine
// and EngineStreamProc take.
struct Engine {
    const char* name;
    int algorithm;
};
// The three engines every test below loops over, in this order, so a failure's trace names the
// engine it came from.
const Engine kEngines[] = {
    {"R2", TempoAlgorithmRubberBandFaster},
    {"R3", TempoAlgorithmRubberBandFiner},
    {"Speedy", TempoAlgorithmSpeedy},
};

bool IsRubberBand(int algorithm) {
    return algorithm == TempoAlgorithmRubberBandFaster || algorithm == TempoAlgorithmRubberBandFiner;
}

// Samples are interleaved, so starting at index `channel` and stepping by `channels` reads only
// that channel. With 2 channels, channel 1 reads indices 1, 3, 5 and so on. An empty vector gives
// 0.
float ChannelPeak(const std::vector<float>& s, DWORD channels, DWORD channel) {
    float peak = 0.0f;
    for (size_t i = channel; i < s.size(); i += channels) peak = std::max(peak, std::fabs(s[i]));
    return peak;
}

// Frames from the first to the last sample louder than 0.05: the sound
// itself, without the start delay before it or the quiet after it.
size_t LoudFrames(const std::vector<float>& s, DWORD channels) {
    // `last` starts at `first`, so a run that is quiet all through gives 0 frames. When
    // LeadingQuietFrames covers every frame, the loop never runs and last - first is 0.
    size_t first = LeadingQuietFrames(s, channels), last = first;
    for (size_t i = first * channels; i < s.size(); ++i)
        if (std::fabs(s[i]) > 0.05f) last = i / channels + 1;
    return last - first;
}

// Ends the whole test program when a body has not finished in time: a
// deadlock then fails the test instead of hanging it.
class Watchdog {
  public:
    // The watching thread starts in the initialiser list. This works because thread_ is declared
    // last, and members are built in declaration order, so mutex_, done_ and finished_ exist
    // before the lambda touches them.
    Watchdog(const char* what, int seconds)
        : thread_([this, what, seconds] {
              std::unique_lock<std::mutex> lock(mutex_);
              // wait_for with a predicate returns false only when the time ran out with finished_
              // still false. The predicate also covers spurious wakeups, and covers a destructor
              // that set finished_ before this thread began waiting.
              if (!done_.wait_for(lock, std::chrono::seconds(seconds), [this] { return finished_; })) {
                  std::fprintf(stderr, "deadlock: %s did not finish within %d s\n", what, seconds);
                  // Flushed before TerminateProcess, which ends the process at once without the C
                  // runtime's shutdown, so the message is out first.
                  std::fflush(stderr);
                  // Exit code 3 marks the deadlock, since the process ends before gtest can
                  // report.
                  TerminateProcess(GetCurrentProcess(), 3);
              }
          }) {}
    // finished_ is set under the lock before the notify, so the watcher either finds it true in
    // its predicate or is woken afterwards; no wakeup is lost. join() keeps the object alive until
    // the thread has stopped using `this`.
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            finished_ = true;
        }
        done_.notify_all();
        thread_.join();
    }

  private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::thread thread_;
};

// Counts end syncs and the fills the update thread has made.
struct PlayWatch {
    // These are atomic because the audio library runs the callbacks on its own threads while the
    // test thread reads the counts in WaitUntil.
    std::atomic<int> ends{0};
    std::atomic<int> fills{0};
    // Both callbacks write through `this`, so the stream must be freed, by Release or
    // DestroyTempoProcessor, before the PlayWatch goes out of scope. Each test here does that
    // before the end of its scope. Call this before BASS_ChannelPlay so the first fill is counted.
    void Attach(HSTREAM stream) {
        BASS_ChannelSetSync(
            stream, BASS_SYNC_END, 0, [](HSYNC, DWORD, DWORD, void* user) { ++static_cast<PlayWatch*>(user)->ends; },
            this);
        BASS_ChannelSetDSP(
            stream, [](HDSP, DWORD, void*, DWORD, void* user) { ++static_cast<PlayWatch*>(user)->fills; }, this, 0);
    }
};

// Polls every 5 ms. On timeout it checks the condition one last time, so a condition met just at
// the deadline still counts. The unsigned subtraction of tick counts stays right across the 32-bit
// wraparound.
bool WaitUntil(const std::function<bool()>& condition, DWORD ms) {
    const DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start > ms) return condition();
        Sleep(5);
    }
    return true;
}

// Assumes 44100 frames a second; for example 22050 frames gives 0.5 s.
double Seconds(size_t frames) { return static_cast<double>(frames) / 44100.0; }

// Seconds are turned into whole frames first and only then multiplied by `channels`, so both cuts
// fall on frame boundaries. Both ends are clamped to the size, so a range past the end gives a
// shorter or empty slice. Example: 0.1 s in stereo is 4410 frames, which is index 8820.
std::vector<float> Slice(const std::vector<float>& s, DWORD channels, double fromSeconds, double toSeconds) {
    size_t from = std::min(s.size(), static_cast<size_t>(fromSeconds * 44100) * channels);
    size_t to = std::min(s.size(), static_cast<size_t>(toSeconds * 44100) * channels);
    return std::vector<float>(s.begin() + static_cast<std::ptrdiff_t>(from),
                              s.begin() + static_cast<std::ptrdiff_t>(to));
}

class StretchEngineTest : public ::testing::Test {
  protected:
    // Snapshots g_Settings so a test that changes them, such as the Speedy nonlinear one, leaves
    // the next test unaffected; TearDown puts them back. The ASSERT stops the test when there is
    // no audio session.
    void SetUp() override {
        ASSERT_TRUE(audio.ok());
        saved = g_Settings;
    }
    void TearDown() override { g_Settings = saved; }

    // 0.7 s at 440 Hz, then 0.3 s at 1000 Hz.
    static std::wstring TwoToneWav(DWORD channels) {
        SineWav wav;
        wav.seconds = 1.0;
        wav.channels = channels;
        wav.tailHz = 1000.0;
        wav.tailSeconds = 0.3;
        return WriteSineWav(L"two_tone_" + std::to_wstring(channels) + L".wav", wav);
    }

    NullAudioSession audio;
    AppSettings saved;
};

TEST_F(StretchEngineTest, StretchesTheLengthKeepsTheFrequencyAndDeliversTheTail) {
    struct Case {
        float tempo;
        DWORD channels;
    };
    // Tempo is a percentage change, and speed = (tempo + 100) / 100. So -50 gives 0.5 (twice as
    // long), 0 gives 1 and 100 gives 2 (half as long). Six channels is tried only at 100.
    const Case cases[] = {{-50, 1}, {0, 1}, {100, 1}, {-50, 2}, {0, 2}, {100, 2}, {100, 6}};
    for (const Engine& engine : kEngines) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(engine.name) + " tempo " + std::to_string(c.tempo) + " channels " +
                         std::to_string(c.channels));
            HSTREAM source = OpenDecodingSource(TwoToneWav(c.channels));
            ASSERT_NE(source, 0u);
            BuiltEngine e = BuildEngine(engine.algorithm, source, c.tempo);
            ASSERT_NE(e.stream, 0u);
            BASS_CHANNELINFO info{};
            ASSERT_TRUE(BASS_ChannelGetInfo(e.stream, &info));
            EXPECT_EQ(info.chans, c.channels);
            EXPECT_TRUE(info.flags & BASS_SAMPLE_FLOAT);

            EngineRun run = RunEngine(engine.algorithm, e.stream, e.processor.get(), c.channels);
            ASSERT_TRUE(run.ended);
            EXPECT_EQ(run.fillsAfterEnd, 1);
            // For example, tempo -50 gives speed 0.5, so the 1 s source should come out as 2 s.
            const double speed = (c.tempo + 100.0) / 100.0;
            // Rubber Band's start delay comes out first as near silence.
            const double delay = Seconds(LeadingQuietFrames(run.samples, c.channels));
            // The delay is measured once here, and the slice windows below are placed after it.
            EXPECT_LT(delay, IsRubberBand(engine.algorithm) ? 0.25 : 0.02);
            // The loud part should last 1/speed seconds with a 4% margin: 2.0 ± 0.08 s at tempo
            // -50, and 0.5 ± 0.02 s at tempo 100.
            EXPECT_NEAR(Seconds(LoudFrames(run.samples, c.channels)), 1.0 / speed, 0.04 / speed);

            // The first tone keeps its frequency in every channel.
            std::vector<float> low = Slice(run.samples, c.channels, delay + 0.1 / speed, delay + 0.6 / speed);
            // A 1.5% tolerance, which is ±6.6 Hz around 440.
            EXPECT_NEAR(ZeroCrossingHz(low, c.channels, 44100), 440.0, 440.0 * 0.015);
            for (DWORD ch = 0; ch < c.channels; ++ch)
                EXPECT_GT(ChannelPeak(low, c.channels, ch), 0.4f) << "channel " << ch;
            // The last 300 ms come out at 1000 Hz, stretched like the rest.
            std::vector<double> hz = WindowedHz(run.samples, c.channels, 44100, 882);
            const double high =
                0.02 * std::count_if(hz.begin(), hz.end(), [](double f) { return f > 900 && f < 1100; });
            // At speed 2 this expects 0.15 s ± 0.055; at speed 0.5 it expects 0.6 s ± 0.1. The
            // fixed 0.04 covers windows that straddle the tone change.
            EXPECT_NEAR(high, 0.3 / speed, 0.03 / speed + 0.04);
            e.processor->Release();
            BASS_StreamFree(source);
        }
    }
}

TEST_F(StretchEngineTest, PitchTwelveSemitonesUpDoublesTheFrequency) {
    SineWav wav;
    wav.seconds = 1.0;
    const std::wstring path = WriteSineWav(L"sine1.wav", wav);
    for (const Engine& engine : kEngines) {
        SCOPED_TRACE(engine.name);
        HSTREAM source = OpenDecodingSource(path);
        // The fourth argument is a 12-semitone pitch shift at tempo 0. That is a factor of
        // 2^(12/12) = 2 in frequency, with the length unchanged.
        BuiltEngine e = BuildEngine(engine.algorithm, source, 0.0f, 12.0f);
        ASSERT_NE(e.stream, 0u);
        EngineRun run = RunEngine(engine.algorithm, e.stream, e.processor.get(), 2);
        ASSERT_TRUE(run.ended);
        const size_t delay = LeadingQuietFrames(run.samples, 2);
        EXPECT_NEAR(Seconds(LoudFrames(run.samples, 2)), 1.0, 0.04);
        // Skips the leading quiet frames, times 2 for stereo samples, so the start delay does not
        // pull down the frequency measured.
        std::vector<float> middle(run.samples.begin() + static_cast<std::ptrdiff_t>(delay * 2), run.samples.end());
        EXPECT_NEAR(ZeroCrossingHz(middle, 2, 44100), 880.0, 880.0 * 0.015);
        BASS_StreamFree(source);
    }
}

TEST_F(StretchEngineTest, ASourceShorterThanOneBlockComesOutWhole) {
    // 1000 frames: the first read takes all of it, the next one finds the
    // end, and the stretcher's tail is drained until it says it has finished.
    SineWav wav;
    // 1000 frames, about 22.7 ms, which is shorter than one block.
    wav.seconds = 1000.0 / 44100.0;
    const std::wstring path = WriteSineWav(L"sine1000.wav", wav);
    for (const Engine& engine : kEngines) {
        for (float tempo : {-50.0f, 0.0f, 100.0f}) {
            SCOPED_TRACE(std::string(engine.name) + " tempo " + std::to_string(tempo));
            HSTREAM source = OpenDecodingSource(path);
            BuiltEngine e = BuildEngine(engine.algorithm, source, tempo);
            ASSERT_NE(e.stream, 0u);
            EXPECT_EQ(e.processor->GetPosition(), 0.0);  // the start pad reads nothing of the source
            EngineRun run = RunEngine(engine.algorithm, e.stream, e.processor.get(), 2);
            ASSERT_TRUE(run.ended);
            // So short a tone is smeared by the stretchers' windows; what
            // matters is that it all comes out, at its level.
            const double expected = 1000.0 / ((tempo + 100.0) / 100.0);
            const double loud = static_cast<double>(LoudFrames(run.samples, 2));
            EXPECT_GT(loud, expected * 0.8);
            // The upper bound allows for the smear of the windows; at tempo 0 the loud part must
            // stay under 3500 frames.
            EXPECT_LT(loud, expected * 2.0 + 1500);
            EXPECT_GT(Peak(run.samples), 0.3f);
            BASS_StreamFree(source);
        }
    }
}

TEST_F(StretchEngineTest, AShortFileEndsOnceOnTheOutput) {
    SineWav wav;
    wav.seconds = 1000.0 / 44100.0;
    const std::wstring path = WriteSineWav(L"sine1000_play.wav", wav);
    for (const Engine& engine : kEngines) {
        SCOPED_TRACE(engine.name);
        HSTREAM source = OpenDecodingSource(path);
        BuiltEngine e = BuildEngine(engine.algorithm, source, 0.0f);
        ASSERT_NE(e.stream, 0u);
        std::atomic<int> ends{0};
        std::atomic<float> peak{0.0f};
        BASS_ChannelSetSync(
            e.stream, BASS_SYNC_END, 0,
            [](HSYNC, DWORD, DWORD, void* user) { ++*static_cast<std::atomic<int>*>(user); }, &ends);
        BASS_ChannelSetDSP(
            e.stream,
            [](HDSP, DWORD, void* buffer, DWORD length, void* user) {
                auto* p = static_cast<std::atomic<float>*>(user);
                const float* s = static_cast<const float*>(buffer);
                // `length` is in bytes and the stream is float, so length / 4 is the sample count.
                for (DWORD i = 0; i < length / 4; ++i) p->store(std::max(p->load(), std::fabs(s[i])));
            },
            &peak, 0);
        // FALSE asks the audio library not to restart from the beginning; the stream is fresh
        // anyway.
        ASSERT_TRUE(BASS_ChannelPlay(e.stream, FALSE));
        // One 10 s deadline covers both waits below.
        const DWORD deadline = GetTickCount() + 10000;
        while (BASS_ChannelIsActive(e.stream) != BASS_ACTIVE_STOPPED && GetTickCount() < deadline) Sleep(10);
        ASSERT_EQ(BASS_ChannelIsActive(e.stream), static_cast<DWORD>(BASS_ACTIVE_STOPPED)) << "the stream never ended";
        while (ends == 0 && GetTickCount() < deadline) Sleep(10);
        EXPECT_EQ(ends.load(), 1);
        EXPECT_GT(peak.load(), 0.3f);
        e.processor->Release();
        BASS_StreamFree(source);
    }
}

TEST_F(StretchEngineTest, ASeekAfterTheEndPlaysOnFromThere) {
    for (const Engine& engine : kEngines) {
        SCOPED_TRACE(engine.name);
        HSTREAM source = OpenDecodingSource(TwoToneWav(2));
        BuiltEngine e = BuildEngine(engine.algorithm, source, 100.0f);
        ASSERT_NE(e.stream, 0u);
        // The length is the source's 1 s, not the 0.5 s the stretch at tempo 100 plays for.
        EXPECT_NEAR(e.processor->GetLength(), 1.0, 0.001);
        ASSERT_TRUE(RunEngine(engine.algorithm, e.stream, e.processor.get(), 2).ended);
        // After the end, the position reports the source's end, 1.0 s, in source time.
        EXPECT_NEAR(e.processor->GetPosition(), 1.0, 0.001);

        e.processor->SetPosition(0.5);
        EXPECT_NEAR(e.processor->GetPosition(), 0.5, 0.001);
        EngineRun again = RunEngine(engine.algorithm, e.stream, e.processor.get(), 2);
        ASSERT_TRUE(again.ended);
        // 0.2 s of 440 Hz and 0.3 s of 1000 Hz at twice the speed.
        EXPECT_NEAR(Seconds(LoudFrames(again.samples, 2)), 0.25, 0.03);
        std::vector<double> hz = WindowedHz(again.samples, 2, 44100, 882);
        // The 0.3 s of 1000 Hz at speed 2 is 0.15 s, counted as windows of 0.02 s in the 900–1100
        // Hz band.
        EXPECT_NEAR(0.02 * std::count_if(hz.begin(), hz.end(), [](double f) { return f > 900 && f < 1100; }), 0.15,
                    0.05);
        BASS_StreamFree(source);
    }
}

TEST_F(StretchEngineTest, AnEngineWithoutItsStretcherEndsItsStream) {
    for (const Engine& engine : kEngines) {
        SCOPED_TRACE(engine.name);
        HSTREAM source = OpenDecodingSource(TwoToneWav(2));
        BuiltEngine e = BuildEngine(engine.algorithm, source, 0.0f);
        ASSERT_NE(e.stream, 0u);
        // Release runs before any fill. The processor object stays valid; only its stretcher and
        // its playback stream go.
        e.processor->Release();
        EXPECT_FALSE(e.processor->IsReady());
        EXPECT_EQ(e.processor->GetSourceChannel(), 0u);
        // A fill that raced the release finds no engine: silence and the end.
        std::vector<float> fill(1024, 1.0f);
        // 4096 bytes is the 1024 floats of `fill`, which was preset to 1.0, so a zero peak
        // afterwards proves the procedure wrote silence over all of it instead of leaving the
        // buffer alone.
        DWORD r = EngineStreamProc(engine.algorithm)(e.stream, fill.data(), 4096, e.processor.get());
        EXPECT_EQ(r, 4096u | BASS_STREAMPROC_END);
        EXPECT_EQ(Peak(fill), 0.0f);
        BASS_CHANNELINFO info;
        EXPECT_FALSE(BASS_ChannelGetInfo(e.stream, &info));  // Release freed the playback stream
        EXPECT_TRUE(BASS_ChannelGetInfo(source, &info));     // but not the source, which the caller owns
        BASS_StreamFree(source);
    }
}

TEST_F(StretchEngineTest, SpeedyIsNonlinearOnlyWithItsSettingAlsoAfterASeek) {
    // Ten tone-and-burst pairs, matching the 10 * kToneSeconds and 10 * kBurstSeconds below.
    const std::wstring path = WriteWav(L"tones_bursts.wav", TonesAndBursts(10), 44100, 2);
    for (bool nonlinear : {true, false}) {
        SCOPED_TRACE(nonlinear ? "NonlinearSpeedup on" : "NonlinearSpeedup off");
        g_Settings.NonlinearSpeedup = nonlinear;
        HSTREAM source = OpenDecodingSource(path);
        BuiltEngine e = BuildEngine(TempoAlgorithmSpeedy, source, 100.0f);
        ASSERT_NE(e.stream, 0u);
        // Flipped after the engine is built, so an engine that read the setting again after
        // Create, at the seek for instance, would show the opposite behaviour.
        g_Settings.NonlinearSpeedup = !nonlinear;  // read at Create only
        Pull(source, 44100);
        // The run below follows a seek back to the start, so the nonlinear setting must hold
        // through it.
        e.processor->SetPosition(0.0);
        EngineRun run = RunEngine(TempoAlgorithmSpeedy, e.stream, e.processor.get(), 2);
        ASSERT_TRUE(run.ended);
        // At tempo 100 the total halves either way: half of the ten tone-and-burst pairs, ±0.08 s.
        EXPECT_NEAR(Seconds(run.samples.size() / 2), 10 * (kToneSeconds + kBurstSeconds) / 2, 0.08);
        const ToneAndBurstSeconds out = MeasureTonesAndBursts(run.samples, 2);
        // A ratio is input seconds over output seconds, so 2.0 is plain doubling. Nonlinear mode
        // must squeeze the tones by more than 2 and the bursts by less; linear mode must keep both
        // near 2.
        const double toneRatio = 10 * kToneSeconds / out.tones, burstRatio = 10 * kBurstSeconds / out.bursts;
        if (nonlinear) {
            EXPECT_GT(toneRatio, 2.0);
            EXPECT_LT(burstRatio, 2.0);
        } else {
            EXPECT_NEAR(toneRatio, 2.0, 0.2);
            EXPECT_NEAR(burstRatio, 2.0, 0.3);
        }
        BASS_StreamFree(source);
    }
}

TEST_F(StretchEngineTest, SpeedyEndsItsStreamWhenASeekCannotMakeItsSonicStream) {
    SineWav wav;
    wav.seconds = 5.0;
    HSTREAM source = OpenDecodingSource(WriteSineWav(L"sine5.wav", wav));
    BuiltEngine e = BuildEngine(TempoAlgorithmSpeedy, source, 0.0f);
    ASSERT_NE(e.stream, 0u);
    PlayWatch watch;
    watch.Attach(e.stream);
    ASSERT_TRUE(BASS_ChannelPlay(e.stream, FALSE));
    // Waits for a first fill so that the failure hits an engine that is already playing.
    ASSERT_TRUE(WaitUntil([&] { return watch.fills > 0; }, 5000)) << "nothing was played";
    // Arms the failure so that the seek on the next line is the one that cannot build its stream.
    SpeedyFailNextStreamForTesting();
    e.processor->SetPosition(1.0);
    EXPECT_FALSE(e.processor->IsReady());
    EXPECT_TRUE(WaitUntil([&] { return watch.ends > 0; }, 5000)) << "the stream went on without its engine";
    // The failed seek must end the stream exactly once, not again on later fills.
    EXPECT_EQ(watch.ends.load(), 1);
    e.processor->Release();
    BASS_StreamFree(source);
}

// Release frees the playback stream while a fill may be running: it must
// not wait for the fill while holding what the fill waits for.
TEST_F(StretchEngineTest, ReleaseNeverWaitsForAFillThatWaitsForIt) {
    SineWav wav;
    wav.seconds = 10.0;
    const std::wstring path = WriteSineWav(L"sine10_release.wav", wav);
    // The update period is saved and set to 5 ms so fills come often and a release is likely to
    // land during one; it is restored at the end.
    const DWORD period = BASS_GetConfig(BASS_CONFIG_UPDATEPERIOD);
    BASS_SetConfig(BASS_CONFIG_UPDATEPERIOD, 5);
    // A 120 s budget covers all 24 rounds, three engines by eight.
    Watchdog watchdog("releasing engines during fills", 120);
    for (const Engine& engine : kEngines) {
        for (int round = 0; round < 8; ++round) {
            SCOPED_TRACE(std::string(engine.name) + " round " + std::to_string(round));
            HSTREAM source = OpenDecodingSource(path);
            // Goes through the current processor, as the application does, instead of BuildEngine.
            SetTempoAlgorithm(engine.algorithm);
            TempoProcessor* p = GetTempoProcessor();
            p->SetTempo(-50.0f);
            HSTREAM stream = p->Create(source, 44100.0f);
            ASSERT_NE(stream, 0u);
            PlayWatch watch;
            watch.Attach(stream);
            ASSERT_TRUE(BASS_ChannelPlay(stream, FALSE));
            // Waits for more than 1, 2 or 3 fills depending on the round, so the release lands at
            // different points in playback.
            ASSERT_TRUE(WaitUntil([&] { return watch.fills > round % 3; }, 5000));
            // Odd rounds destroy the processor and even rounds release it. Either way the playback
            // stream must be gone, and the DestroyTempoProcessor that follows clears the current
            // processor for the next round.
            if (round % 2) DestroyTempoProcessor();  // the way the next open replaces it
            else p->Release();
            BASS_CHANNELINFO info;
            EXPECT_FALSE(BASS_ChannelGetInfo(stream, &info));
            DestroyTempoProcessor();
            BASS_StreamFree(source);
        }
    }
    // Puts the current algorithm back to SoundTouch, so later tests that call GetTempoProcessor
    // get the default engine.
    SetTempoAlgorithm(TempoAlgorithmSoundTouch);
    BASS_SetConfig(BASS_CONFIG_UPDATEPERIOD, period);
}

TEST_F(StretchEngineTest, TempoChangesAndSeeksFromAnotherThreadDuringPlayback) {
    SineWav wav;
    wav.seconds = 10.0;
    const std::wstring path = WriteSineWav(L"sine10_setters.wav", wav);
    const DWORD period = BASS_GetConfig(BASS_CONFIG_UPDATEPERIOD);
    BASS_SetConfig(BASS_CONFIG_UPDATEPERIOD, 5);
    Watchdog watchdog("tempo changes and seeks during playback", 120);
    for (const Engine& engine : kEngines) {
        SCOPED_TRACE(engine.name);
        HSTREAM source = OpenDecodingSource(path);
        BuiltEngine e = BuildEngine(engine.algorithm, source, -50.0f);
        ASSERT_NE(e.stream, 0u);
        PlayWatch watch;
        watch.Attach(e.stream);
        ASSERT_TRUE(BASS_ChannelPlay(e.stream, FALSE));
        std::atomic<bool> stop{false};
        // The setter cycles tempo through -50, -10, 30, 70 and 110 and pitch through 0, 1 and 2.
        // Every fourth pass it seeks to i % 9 seconds, which is 0 to 8, all inside the 10 s file.
        std::thread setter([&] {
            for (int i = 0; !stop; ++i) {
                e.processor->SetTempo(static_cast<float>(i % 5) * 40.0f - 50.0f);
                e.processor->SetPitch(static_cast<float>(i % 3));
                if (i % 4 == 0) e.processor->SetPosition(static_cast<double>(i % 9));
                e.processor->GetPosition();
                Sleep(1);
            }
        });
        const int before = watch.fills;
        // Needs 40 more fills within 20 s while the setter runs; a stall or a lock held across a
        // fill stops the count.
        EXPECT_TRUE(WaitUntil([&] { return watch.fills > before + 40; }, 20000)) << "playback stalled";
        stop = true;
        setter.join();
        EXPECT_EQ(watch.ends.load(), 0);  // seeks kept it going
        e.processor->Release();
        BASS_StreamFree(source);
    }
    BASS_SetConfig(BASS_CONFIG_UPDATEPERIOD, period);
}

TEST(RubberBandOptions, FollowTheRubberBandSettings) {
    // The expected bits are written as plain numbers, so a wrong constant in the code under test
    // cannot hide in a shared name. kBase is in every result and kFiner only in engine 2's.
    constexpr int kBase = 0x1 | 0x10000;  // real-time, no threads of its own
    constexpr int kFiner = 0x20000000;
    struct Case {
        const char* name;
        void (*set)(AppSettings&);
        int faster;  // bits added for engine 1
        int finer;   // bits added for engine 2
    };
    // Every single-option case also sets PitchMode 0, which drops the default pitch bit 0x04000000
    // so that only the option under test is left. The transient, detector, phase and smoothing
    // cases expect 0 for engine 2: those settings add no bits to it.
    const Case cases[] = {
        {"defaults (pitch mode 2)", [](AppSettings&) {}, 0x04000000, 0x04000000},
        {"pitch mode 0", [](AppSettings& s) { s.PitchMode = 0; }, 0, 0},
        {"pitch mode 1", [](AppSettings& s) { s.PitchMode = 1; }, 0x02000000, 0x02000000},
        {"formant",
         [](AppSettings& s) {
             s.PitchMode = 0;
             s.FormantPreserved = true;
         },
         0x01000000, 0x01000000},
        {"short window",
         [](AppSettings& s) {
             s.PitchMode = 0;
             s.WindowSize = 1;
         },
         0x00100000, 0x00100000},
        {"long window",
         [](AppSettings& s) {
             s.PitchMode = 0;
             s.WindowSize = 2;
         },
         0x00200000, 0x00200000},
        {"channels together",
         [](AppSettings& s) {
             s.PitchMode = 0;
             s.Channels = 1;
         },
         0x10000000, 0x10000000},
        {"transients mixed",
         [](AppSettings& s) {
             s.PitchMode = 0;
             s.Transients = 1;
         },
         0x100, 0},
        {"transients smooth",
         [](AppSettings& s) {
             s.PitchMode = 0;
             s.Transients = 2;
         },
         0x200, 0},
        {"detector percussive",
         [](AppSettings& s) {
             s.PitchMode = 0;
             s.Detector = 1;
         },
         0x400, 0},
        {"detector soft",
         [](AppSettings& s) {
             s.PitchMode = 0;
             s.Detector = 2;
         },
         0x800, 0},
        {"phase independent",
         [](AppSettings& s) {
             s.PitchMode = 0;
             s.Phase = 1;
         },
         0x2000, 0},
        {"smoothing",
         [](AppSettings& s) {
             s.PitchMode = 0;
             s.Smoothing = true;
         },
         0x00800000, 0},
        {"values outside the groups",
         [](AppSettings& s) {
             s.PitchMode = 7;
             s.WindowSize = -1;
             s.Transients = 3;
         },
         0, 0},
        {"everything",
         [](AppSettings& s) {
             s.FormantPreserved = true;
             s.PitchMode = 1;
             s.WindowSize = 2;
             s.Channels = 1;
             s.Transients = 2;
             s.Detector = 1;
             s.Phase = 1;
             s.Smoothing = true;
         },
         0x01000000 | 0x02000000 | 0x00200000 | 0x10000000 | 0x200 | 0x400 | 0x2000 | 0x00800000,
         0x01000000 | 0x02000000 | 0x00200000 | 0x10000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh AppSettings, not g_Settings, so each case starts from the defaults and
        // RubberBandOptions sees only the case's change.
        AppSettings s;
        c.set(s);
        EXPECT_EQ(RubberBandOptions(TempoAlgorithmRubberBandFaster, s), kBase | c.faster);
        EXPECT_EQ(RubberBandOptions(TempoAlgorithmRubberBandFiner, s), kBase | kFiner | c.finer);
    }
}

TEST(TempoEngineFactory, GivesEachEngineItsNumber) {
    // The literal numbers 1, 2 and 3 must come back unchanged from GetAlgorithm. The remaining
    // checks are the idle defaults: not ready, tempo 0, rate 1, position 0.
    for (int algorithm : {1, 2, 3}) {
        std::unique_ptr<TempoProcessor> p = CreateTempoProcessor(algorithm);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->GetAlgorithm(), algorithm);
        EXPECT_FALSE(p->IsReady());
        EXPECT_EQ(p->GetTempo(), 0.0f);
        EXPECT_EQ(p->GetRate(), 1.0f);
        EXPECT_EQ(p->GetPosition(), 0.0);
    }
}

}  // namespace
