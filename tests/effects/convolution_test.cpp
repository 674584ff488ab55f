// The convolution reverb: responses read from files of several layouts,
// the mix and gain, the partitioning against a direct convolution, the
// refused responses, and a response swapped while audio runs through it.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "effects/convolution_reverb.h"
#include "tests/effects/allocation_counter.h"
#include "tests/effects/dsp_signal.h"

namespace {

const int kLatency = 1024;  // the wet signal is one block late

// A mono response with the given taps (position, value).
std::vector<float> Taps(size_t frames, std::vector<std::pair<size_t, float>> taps) {
    std::vector<float> response(frames, 0.0f);
    for (auto [at, value] : taps) response[at] = value;
    return response;
}

// Interleaved stereo: a unit impulse at frame 0 on the left and at frame
// 100 on the right, then silence.
std::vector<float> Impulses(size_t frames) {
    std::vector<float> out(2 * frames, 0.0f);
    out[0] = 1.0f;
    out[2 * 100 + 1] = 1.0f;
    return out;
}

// Runs buffer through the reverb in pieces of 333 frames.
void RunThrough(ConvolutionReverb& reverb, std::vector<float>& buffer) {
    const size_t frames = buffer.size() / 2;
    for (size_t done = 0; done < frames; done += 333)
        reverb.PrepareAndProcess(&buffer[2 * done], std::min<size_t>(333, frames - done));
}

TEST(ConvolutionReverb, ResponsesFromFilesActAsTheirFirstTwoChannels) {
    struct Case {
        const char* name;
        std::vector<float> samples;  // interleaved
        int channels;
        int rate;
        int partitions;
        // Expected wet taps of each side: (lag after the block latency, value).
        std::vector<std::pair<int, float>> left, right;
    } cases[] = {
        {"one sample", {1.0f}, 1, 44100, 1, {{0, 1.0f}}, {{0, 1.0f}}},
        {"1024 frames",
         Taps(1024, {{0, 0.5f}, {1023, 0.25f}}),
         1,
         44100,
         1,
         {{0, 0.5f}, {1023, 0.25f}},
         {{0, 0.5f}, {1023, 0.25f}}},
        {"1025 frames", Taps(1025, {{1024, 0.5f}}), 1, 44100, 2, {{1024, 0.5f}}, {{1024, 0.5f}}},
        // Channels 2 and 3 of a four-channel file are not used.
        {"four channels", {0.5f, 0.0f, 9.0f, 9.0f, 0.0f, 0.25f, 9.0f, 9.0f}, 4, 44100, 1, {{0, 0.5f}}, {{1, 0.25f}}},
        // A 48 kHz response is not resampled: its tap at 0.1 s of its own
        // time comes 4800 frames late on the 44.1 kHz stream too.
        {"48 kHz", Taps(4801, {{4800, 1.0f}}), 1, 48000, 5, {{4800, 1.0f}}, {{4800, 1.0f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConvolutionReverb reverb;
        ASSERT_TRUE(reverb.LoadImpulseResponse(dsp_test::WriteFloatWav(c.samples, c.channels, c.rate)));
        EXPECT_EQ(reverb.PartitionCount(), c.partitions);
        reverb.mix = 100.0f;
        std::vector<float> buffer = Impulses(12000);
        RunThrough(reverb, buffer);
        // Wet only: the left impulse at 0 and the right one at 100.
        std::vector<float> expected(buffer.size(), 0.0f);
        for (auto [lag, value] : c.left) expected[2 * (kLatency + lag)] += value;
        for (auto [lag, value] : c.right) expected[2 * (kLatency + 100 + lag) + 1] += value;
        for (size_t i = 0; i < buffer.size(); ++i) ASSERT_NEAR(buffer[i], expected[i], 1e-5) << i;
    }
}

TEST(ConvolutionReverb, MixAndGainSetTheDryAndWetShares) {
    struct Case {
        float mix, gainDb, dry, wet;
    } cases[] = {
        {50, 0, 0.5f, 0.5f},      // half the input now, half a block later
        {0, 0, 1.0f, 0.0f},       // the dry input exactly
        {100, 0, 0.0f, 1.0f},     // the wet signal alone
        {100, 6, 0.0f, 1.9953f},  // +6 dB acts on the wet signal
        {50, 6, 0.5f, 0.9976f},
    };
    const std::vector<float> input = dsp_test::Noise(2 * 8000, 0.5f, 9);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mix " << c.mix << " gain " << c.gainDb);
        ConvolutionReverb reverb;
        const float one[] = {1.0f};
        ASSERT_TRUE(reverb.SetImpulseResponse(one, one, 1));
        reverb.mix = c.mix;
        reverb.gainDb = c.gainDb;
        std::vector<float> buffer = input;
        RunThrough(reverb, buffer);
        for (size_t i = 0; i < buffer.size(); ++i) {
            const float late = i >= 2 * kLatency ? input[i - 2 * kLatency] : 0.0f;
            if (c.mix == 0) {
                ASSERT_EQ(buffer[i], input[i]) << i;
            } else {
                ASSERT_NEAR(buffer[i], c.dry * input[i] + c.wet * late, 1e-4) << i;
            }
        }
    }
}

// Six partitions: one group of four taken together and two alone, with the
// delay line wrapping several times; through the loop chosen for this
// processor and through the SSE2 baseline that a processor without AVX2
// runs.
TEST(ConvolutionReverb, ManyPartitionsGiveTheDirectConvolution) {
    const size_t responseFrames = 5500, frames = 15000;
    const std::vector<float> left = dsp_test::Noise(responseFrames, 0.2f, 21);
    const std::vector<float> right = dsp_test::Noise(responseFrames, 0.2f, 22);
    const std::vector<float> input = dsp_test::Noise(2 * frames, 0.5f, 23);
    for (bool baseline : {false, true}) {
        SCOPED_TRACE(baseline ? "SSE2 baseline" : "chosen loop");
        ConvolutionTestUseBaselineLoop(baseline);
        ConvolutionReverb reverb;
        ASSERT_TRUE(reverb.SetImpulseResponse(left.data(), right.data(), responseFrames));
        EXPECT_EQ(reverb.PartitionCount(), 6);
        reverb.mix = 100.0f;
        std::vector<float> buffer = input;
        RunThrough(reverb, buffer);
        ConvolutionTestUseBaselineLoop(false);
        for (size_t t = kLatency; t < frames; t += 7) {
            double expectedLeft = 0, expectedRight = 0;
            for (size_t k = 0; k < responseFrames && k <= t - kLatency; ++k) {
                expectedLeft += left[k] * input[2 * (t - kLatency - k)];
                expectedRight += right[k] * input[2 * (t - kLatency - k) + 1];
            }
            ASSERT_NEAR(buffer[2 * t], expectedLeft, 1e-4) << t;
            ASSERT_NEAR(buffer[2 * t + 1], expectedRight, 1e-4) << t;
        }
    }
}

// The output of an impulse through the reverb at full wet: the response
// that is in use, one block late.
std::vector<float> LeftImpulseResponseHeard(ConvolutionReverb& reverb, size_t frames) {
    reverb.mix = 100.0f;
    std::vector<float> buffer = Impulses(frames);
    RunThrough(reverb, buffer);
    return dsp_test::Channel(buffer, 2, 0);
}

TEST(ConvolutionReverb, ARefusedResponseKeepsThePreviousOne) {
    ConvolutionReverb reverb;
    ASSERT_TRUE(reverb.LoadImpulseResponse(dsp_test::WriteFloatWav(Taps(10, {{3, 0.5f}}), 1, 44100)));

    std::vector<float> withNan = Taps(2000, {{0, 1.0f}});
    withNan[1500] = std::nanf("");
    const std::wstring refused[] = {
        dsp_test::WriteTempBytes("RIFF this is not audio at all", L".wav"),
        dsp_test::WriteFloatWav(withNan, 1, 44100),
        dsp_test::WriteFloatWav(std::vector<float>(kMaxImpulseResponseFrames + 1, 0.0f), 1, 44100),
        L"C:\\no such folder\\response.wav",
    };
    for (const std::wstring& path : refused) {
        EXPECT_FALSE(reverb.LoadImpulseResponse(path));
        EXPECT_EQ(reverb.PartitionCount(), 1);
        const std::vector<float> heard = LeftImpulseResponseHeard(reverb, 3000);
        EXPECT_NEAR(heard[kLatency + 3], 0.5f, 2e-5);
        EXPECT_NEAR(heard[kLatency], 0.0f, 2e-5);
    }
    // A response at the cap is accepted.
    EXPECT_TRUE(reverb.LoadImpulseResponse(
        dsp_test::WriteFloatWav(std::vector<float>(kMaxImpulseResponseFrames, 0.0f), 1, 44100)));
    EXPECT_EQ(reverb.PartitionCount(), 512);
}

TEST(ConvolutionReverb, NoResponseOrAnEmptyOnePassesTheSoundThrough) {
    const std::vector<float> input = dsp_test::Noise(2 * 3000, 0.5f, 4);
    ConvolutionReverb none;
    std::vector<float> buffer = input;
    RunThrough(none, buffer);
    EXPECT_EQ(buffer, input);
    ConvolutionReverb empty;
    ASSERT_TRUE(empty.SetImpulseResponse(nullptr, nullptr, 0));
    EXPECT_TRUE(empty.IsLoaded());
    buffer = input;
    RunThrough(empty, buffer);
    EXPECT_EQ(buffer, input);
}

TEST(ConvolutionReverb, TheSameResponseCarriesItsTailAcrossStreamsAndANewOneStartsSilent) {
    ConvolutionReverb reverb;
    const float one[] = {1.0f};
    ASSERT_TRUE(reverb.SetImpulseResponse(one, one, 1));
    reverb.mix = 100.0f;
    // A stream ends in the middle of the block whose wet part is playing
    // (the impulses of its first block), and the next stream starts.
    std::vector<float> first = Impulses(1500);
    RunThrough(reverb, first);
    EXPECT_NEAR(first[2 * kLatency], 1.0f, 2e-5);
    EXPECT_NEAR(first[2 * (kLatency + 100) + 1], 1.0f, 2e-5);
    reverb.Prepare(44100);
    std::vector<float> second(2 * 2000, 0.0f);
    RunThrough(reverb, second);
    // Preparing resets the positions and keeps the buffers: that wet block
    // is heard once more from the start of the next stream.
    EXPECT_NEAR(second[0], 1.0f, 2e-5);
    EXPECT_NEAR(second[2 * 100 + 1], 1.0f, 2e-5);

    // A newly loaded response has its own zeroed buffers.
    std::vector<float> third = Impulses(1500);
    RunThrough(reverb, third);
    ASSERT_TRUE(reverb.SetImpulseResponse(one, one, 1));
    std::vector<float> fourth(2 * 2000, 0.0f);
    RunThrough(reverb, fourth);
    for (size_t i = 0; i < fourth.size(); ++i) ASSERT_EQ(fourth[i], 0.0f) << i;
}

TEST(ConvolutionReverb, ProcessingAllocatesNothing) {
    ConvolutionReverb reverb;
    const std::vector<float> response = dsp_test::Noise(5000, 0.1f, 8);
    ASSERT_TRUE(reverb.SetImpulseResponse(response.data(), response.data(), response.size()));
    std::vector<float> buffer = dsp_test::Noise(2 * 10000, 0.5f, 6);
    const uint64_t before = dsp_test::HeapAllocations();
    const uint64_t freesBefore = dsp_test::HeapFrees();
    reverb.Prepare(44100);
    reverb.PrepareAndProcess(buffer.data(), 10000);
    reverb.Process(buffer.data(), 10000);
    EXPECT_EQ(dsp_test::HeapAllocations() - before, 0u);
    EXPECT_EQ(dsp_test::HeapFrees() - freesBefore, 0u);
}

TEST(ConvolutionReverb, ResponsesSwappedWhileAudioRunsThroughIt) {
    // Files of 1 and 40 partitions, loaded in turn by one thread while
    // another pulls audio through the reverb.
    const std::wstring shortFile = dsp_test::WriteFloatWav(Taps(1, {{0, 0.5f}}), 1, 44100);
    const std::wstring longFile = dsp_test::WriteFloatWav(dsp_test::Noise(40 * 1024, 0.05f, 31), 2, 44100);
    ConvolutionReverb reverb;
    reverb.mix = 60.0f;
    std::atomic<bool> loading{true};
    std::atomic<bool> allFinite{true};
    std::atomic<int> buffers{0};
    std::thread audio([&] {
        std::vector<float> buffer;
        uint32_t seed = 100;
        while (loading.load()) {
            buffer = dsp_test::Noise(2 * 512, 0.5f, ++seed);
            reverb.PrepareAndProcess(buffer.data(), 512);
            for (float s : buffer)
                if (!std::isfinite(s)) allFinite = false;
            ++buffers;
        }
    });
    int loads = 0;
    for (int i = 0; i < 40; ++i) {
        EXPECT_TRUE(reverb.LoadImpulseResponse(i % 2 ? shortFile : longFile));
        ++loads;
    }
    EXPECT_TRUE(reverb.LoadImpulseResponse(shortFile));
    // Let the audio thread run over the last response for a while.
    const int seen = buffers.load();
    while (buffers.load() < seen + 20) std::this_thread::yield();
    loading = false;
    audio.join();
    EXPECT_TRUE(allFinite.load());
    EXPECT_EQ(loads, 40);
    EXPECT_EQ(reverb.PartitionCount(), 1);

    // The last response is in use: after a flush of silence, an impulse
    // comes back wet at the tap's 0.5, one block late.
    std::vector<float> silence(2 * 4096, 0.0f);
    reverb.PrepareAndProcess(silence.data(), 4096);
    const std::vector<float> heard = LeftImpulseResponseHeard(reverb, 3000);
    EXPECT_NEAR(heard[kLatency], 0.5f, 1e-5);
    EXPECT_NEAR(heard[kLatency + 1], 0.0f, 1e-5);
}

}  // namespace
