// Played streams through the real output device (the null sink under
// Wine): playing to the end, the end sync, transport and seeking.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/audio/audio_test.h"
#include "tests/platform/audio/core_support.h"

namespace {

// Records every frame index a DSP sees on an index-coded 16-bit stream.
struct IndexRecorder {
    std::mutex lock;
    std::vector<uint64_t> frames;
    std::atomic<bool> badLength{false};

    static void CALLBACK Proc(HDSP, DWORD, void* buffer, DWORD length, void* user) {
        auto* self = static_cast<IndexRecorder*>(user);
        if (length % 4) self->badLength = true;
        const int16_t* s = static_cast<const int16_t*>(buffer);
        std::lock_guard<std::mutex> guard(self->lock);
        for (DWORD i = 0; i + 4 <= length; i += 4) self->frames.push_back(IndexOf(s + i / 2));
    }
    size_t Count() {
        std::lock_guard<std::mutex> guard(lock);
        return frames.size();
    }
    std::vector<uint64_t> Copy() {
        std::lock_guard<std::mutex> guard(lock);
        return frames;
    }
};

std::atomic<int> g_endSyncs{0};
void CALLBACK CountEnd(HSYNC, DWORD, DWORD, void*) { ++g_endSyncs; }

double PositionSeconds(HSTREAM s) { return BASS_ChannelBytes2Seconds(s, BASS_ChannelGetPosition(s, BASS_POS_BYTE)); }

TEST(AudioPlayback, PlaysToTheEndOnceWithEverySampleInOrder) {
    AudioSession session;
    ASSERT_TRUE(session.ok()) << BASS_ErrorGetCode();
    const uint64_t frames = 22050;  // half a second
    std::wstring path = WriteTempFile(L"end.wav", IndexWav(frames));
    HSTREAM s = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_UNICODE);
    ASSERT_NE(s, 0u) << BASS_ErrorGetCode();
    EXPECT_EQ(BASS_ChannelGetLength(s, BASS_POS_BYTE), frames * 4);
    IndexRecorder rec;
    ASSERT_NE(BASS_ChannelSetDSP(s, &IndexRecorder::Proc, &rec, 0), 0u);
    g_endSyncs = 0;
    ASSERT_NE(BASS_ChannelSetSync(s, BASS_SYNC_END, 0, CountEnd, nullptr), 0u);

    DWORD start = GetTickCount();
    ASSERT_TRUE(BASS_ChannelPlay(s, FALSE));
    EXPECT_EQ(BASS_ChannelIsActive(s), (DWORD)BASS_ACTIVE_PLAYING);
    ASSERT_TRUE(WaitUntil([&] { return g_endSyncs > 0; }));
    DWORD elapsed = GetTickCount() - start;
    EXPECT_GE(elapsed, 400u) << "the end came before the audio could have been heard";
    Sleep(300);
    EXPECT_EQ(g_endSyncs.load(), 1);
    EXPECT_EQ(BASS_ChannelIsActive(s), (DWORD)BASS_ACTIVE_STOPPED);
    EXPECT_EQ(BASS_ChannelGetPosition(s, BASS_POS_BYTE), frames * 4);

    std::vector<uint64_t> seen = rec.Copy();
    EXPECT_FALSE(rec.badLength);
    ASSERT_EQ(seen.size(), frames);
    for (uint64_t i = 0; i < frames; ++i) ASSERT_EQ(seen[i], i) << "at " << i;
    EXPECT_TRUE(BASS_StreamFree(s));
}

// The position once what the device still had queued has been heard: the
// first of two readings 50 ms apart that agree (at most 3 s), so a loaded
// machine that drains the device slowly does not look like a moving pause.
double SteadyPositionSeconds(HSTREAM s) {
    double last = PositionSeconds(s);
    for (int i = 0; i < 60; ++i) {
        Sleep(50);
        double now = PositionSeconds(s);
        if (now == last) return now;
        last = now;
    }
    return last;
}

TEST(AudioPlayback, PauseHoldsThePositionAndPlayResumesIt) {
    AudioSession session;
    ASSERT_TRUE(session.ok());
    std::wstring path = WriteTempFile(L"pause.wav", IndexWav(44100 * 5));
    HSTREAM s = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_UNICODE);
    ASSERT_NE(s, 0u);
    EXPECT_EQ(BASS_ChannelIsActive(s), (DWORD)BASS_ACTIVE_STOPPED);
    ASSERT_TRUE(BASS_ChannelPlay(s, FALSE));
    ASSERT_TRUE(WaitUntil([&] { return PositionSeconds(s) > 0.3; }));

    ASSERT_TRUE(BASS_ChannelPause(s));
    EXPECT_EQ(BASS_ChannelIsActive(s), (DWORD)BASS_ACTIVE_PAUSED);
    double paused = SteadyPositionSeconds(s);
    Sleep(300);
    EXPECT_DOUBLE_EQ(PositionSeconds(s), paused);

    ASSERT_TRUE(BASS_ChannelPlay(s, FALSE));
    EXPECT_EQ(BASS_ChannelIsActive(s), (DWORD)BASS_ACTIVE_PLAYING);
    ASSERT_TRUE(WaitUntil([&] { return PositionSeconds(s) > paused + 0.2; }));
    EXPECT_LT(PositionSeconds(s), paused + 2.0);

    ASSERT_TRUE(BASS_ChannelStop(s));
    EXPECT_EQ(BASS_ChannelIsActive(s), (DWORD)BASS_ACTIVE_STOPPED);
    double stopped = SteadyPositionSeconds(s);
    Sleep(200);
    EXPECT_DOUBLE_EQ(PositionSeconds(s), stopped);
    ASSERT_TRUE(BASS_ChannelPlay(s, FALSE));  // goes on from where it stopped
    ASSERT_TRUE(WaitUntil([&] { return PositionSeconds(s) > stopped + 0.1; }));
    EXPECT_LT(PositionSeconds(s), stopped + 2.0);
    ASSERT_TRUE(BASS_ChannelPause(s));
    EXPECT_FALSE(BASS_ChannelPause(s));  // not playing any more
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_NOPLAY);
    BASS_StreamFree(s);
}

// True once the output has mixed no block for 200 ms (within 3 s): the
// device is not being fed.
bool OutputRests() {
    return WaitUntil(
        [] {
            uint64_t before = AudioTestBlocksMixed();
            Sleep(200);
            return AudioTestBlocksMixed() == before;
        },
        3000);
}

TEST(AudioPlayback, TheDeviceIsFedOnlyWhileAChannelPlays) {
    AudioSession session;
    ASSERT_TRUE(session.ok());
    EXPECT_TRUE(OutputRests()) << "nothing plays, yet the device is fed";

    const uint64_t frames = 44100;
    std::wstring path = WriteTempFile(L"rest.wav", IndexWav(frames));
    HSTREAM s = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_UNICODE);
    ASSERT_NE(s, 0u);
    g_endSyncs = 0;
    ASSERT_NE(BASS_ChannelSetSync(s, BASS_SYNC_END, 0, CountEnd, nullptr), 0u);
    ASSERT_TRUE(BASS_ChannelPlay(s, FALSE));
    EXPECT_TRUE(WaitUntil([&] { return PositionSeconds(s) > 0.0; }, 1000))
        << "a stream started on a resting device is not heard";

    // Paused, it rests; the blocks it had queued still count as heard.
    ASSERT_TRUE(WaitUntil([&] { return PositionSeconds(s) > 0.2; }));
    ASSERT_TRUE(BASS_ChannelPause(s));
    EXPECT_TRUE(OutputRests());
    double paused = PositionSeconds(s);
    EXPECT_GT(paused, 0.2);

    // Resumed, it plays on to its end, is heard whole and the device rests again.
    ASSERT_TRUE(BASS_ChannelPlay(s, FALSE));
    ASSERT_TRUE(WaitUntil([&] { return g_endSyncs > 0; }));
    EXPECT_EQ(BASS_ChannelGetPosition(s, BASS_POS_BYTE), frames * 4);
    EXPECT_TRUE(OutputRests());
    EXPECT_EQ(g_endSyncs.load(), 1);
    BASS_StreamFree(s);
}

TEST(AudioPlayback, ADeviceThatRestsLongIsClosedAndOpenedAgainByPlay) {
    AudioSession session;
    ASSERT_TRUE(session.ok());
    ASSERT_TRUE(AudioTestDeviceOpen());
    EXPECT_TRUE(WaitUntil([] { return !AudioTestDeviceOpen(); }, 10000)) << "a resting device is kept open";

    const uint64_t frames = 22050;
    std::wstring path = WriteTempFile(L"reopen.wav", IndexWav(frames));
    HSTREAM s = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_UNICODE);
    ASSERT_NE(s, 0u);
    g_endSyncs = 0;
    ASSERT_NE(BASS_ChannelSetSync(s, BASS_SYNC_END, 0, CountEnd, nullptr), 0u);
    ASSERT_TRUE(BASS_ChannelPlay(s, FALSE));
    EXPECT_TRUE(WaitUntil([&] { return PositionSeconds(s) > 0.0; }, 1000))
        << "a stream played on a closed device is not heard";
    EXPECT_TRUE(AudioTestDeviceOpen());
    ASSERT_TRUE(WaitUntil([&] { return g_endSyncs > 0; }));
    EXPECT_EQ(BASS_ChannelGetPosition(s, BASS_POS_BYTE), frames * 4);
    EXPECT_EQ(g_endSyncs.load(), 1);
    BASS_StreamFree(s);
}

TEST(AudioPlayback, SeekLandsExactlyAndDropsWhatWasBuffered) {
    AudioSession session;
    ASSERT_TRUE(session.ok());
    const uint64_t frames = 44100 * 6;
    std::wstring path = WriteTempFile(L"seek.wav", IndexWav(frames));
    HSTREAM s = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_UNICODE);
    ASSERT_NE(s, 0u);
    IndexRecorder rec;
    ASSERT_NE(BASS_ChannelSetDSP(s, &IndexRecorder::Proc, &rec, 0), 0u);
    ASSERT_TRUE(BASS_ChannelPlay(s, FALSE));
    ASSERT_TRUE(WaitUntil([&] { return PositionSeconds(s) > 0.2; }));

    const uint64_t target = 200003;
    ASSERT_TRUE(BASS_ChannelSetPosition(s, target * 4, BASS_POS_BYTE | BASS_POS_FLUSH));
    size_t mark = rec.Count();
    // The heard position is the target at once and moves on from there.
    QWORD heard = BASS_ChannelGetPosition(s, BASS_POS_BYTE);
    EXPECT_GE(heard, target * 4);
    EXPECT_LT(heard, (target + 4410) * 4);
    ASSERT_TRUE(WaitUntil([&] { return rec.Count() > mark + 44100; }));
    EXPECT_GT(BASS_ChannelGetPosition(s, BASS_POS_BYTE), target * 4);

    std::vector<uint64_t> seen = rec.Copy();
    ASSERT_GT(seen.size(), mark);
    for (size_t i = mark; i < seen.size(); ++i) ASSERT_EQ(seen[i], target + (i - mark)) << "at " << i;

    // A position exactly at the end is accepted and ends the stream.
    g_endSyncs = 0;
    ASSERT_NE(BASS_ChannelSetSync(s, BASS_SYNC_END, 0, CountEnd, nullptr), 0u);
    EXPECT_TRUE(BASS_ChannelSetPosition(s, frames * 4, BASS_POS_BYTE | BASS_POS_FLUSH));
    ASSERT_TRUE(WaitUntil([&] { return g_endSyncs > 0; }));
    EXPECT_EQ(BASS_ChannelIsActive(s), (DWORD)BASS_ACTIVE_STOPPED);
    EXPECT_FALSE(BASS_ChannelSetPosition(s, frames * 4 + 4, BASS_POS_BYTE));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_POSITION);

    // Playing a finished stream starts it again from the beginning.
    size_t before = rec.Count();
    ASSERT_TRUE(BASS_ChannelPlay(s, FALSE));
    ASSERT_TRUE(WaitUntil([&] { return rec.Count() > before; }));
    EXPECT_EQ(rec.Copy()[before], 0u);
    BASS_StreamFree(s);
}

TEST(AudioPlayback, RateAttributeChangesHowFastTheStreamIsHeard) {
    AudioSession session;
    ASSERT_TRUE(session.ok());
    std::wstring path = WriteTempFile(L"rate.wav", IndexWav(44100 * 10));
    // Two streams through the same device blocks: however fast the device
    // takes them, the fast one moves on three times as far.
    HSTREAM normal = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_UNICODE);
    HSTREAM fast = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_UNICODE);
    ASSERT_NE(normal, 0u);
    ASSERT_NE(fast, 0u);
    ASSERT_TRUE(BASS_ChannelSetAttribute(fast, BASS_ATTRIB_FREQ, 44100.0f * 3));
    float freq = 0;
    ASSERT_TRUE(BASS_ChannelGetAttribute(fast, BASS_ATTRIB_FREQ, &freq));
    EXPECT_FLOAT_EQ(freq, 132300.0f);
    ASSERT_TRUE(BASS_ChannelSetAttribute(normal, BASS_ATTRIB_VOL, 0.0f));
    ASSERT_TRUE(BASS_ChannelPlay(normal, FALSE));
    ASSERT_TRUE(BASS_ChannelPlay(fast, FALSE));
    ASSERT_TRUE(WaitUntil([&] { return PositionSeconds(normal) > 0.1 && PositionSeconds(fast) > 0.3; }));
    double n0 = PositionSeconds(normal), f0 = PositionSeconds(fast);
    ASSERT_TRUE(WaitUntil([&] { return PositionSeconds(normal) > n0 + 0.8; }));
    double ratio = (PositionSeconds(fast) - f0) / (PositionSeconds(normal) - n0);
    EXPECT_NEAR(ratio, 3.0, 0.3);
    // The stream's own rate is what the info and the byte conversions use.
    BASS_CHANNELINFO info;
    ASSERT_TRUE(BASS_ChannelGetInfo(fast, &info));
    EXPECT_EQ(info.freq, 44100u);
    EXPECT_DOUBLE_EQ(BASS_ChannelBytes2Seconds(fast, 44100 * 4), 1.0);
    BASS_StreamFree(fast);
    BASS_StreamFree(normal);
}

}  // namespace
