// Streams and the rules callers rely on: handles, user streams, the DSP
// chain's order, freeing while a callback runs, no library-wide lock around
// a STREAMPROC, exact seeks on decoding channels, Free and Init again.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "tests/platform/audio/core_support.h"

namespace {

// A user stream of silence that counts its calls and the lengths asked.
struct SilenceStream {
    std::atomic<int> calls{0};
    std::atomic<bool> inside{false};
    std::atomic<bool> oddLength{false};
    DWORD frameBytes = 4;
    DWORD sleepMs = 0;
    // Zeroes and returns the full length, so the stream never ends. inside stays true while a call
    // is running, and oddLength records any request that is not a whole number of frames.
    static DWORD CALLBACK Proc(HSTREAM, void* buffer, DWORD length, void* user) {
        auto* self = static_cast<SilenceStream*>(user);
        self->inside = true;
        ++self->calls;
        if (length % self->frameBytes) self->oddLength = true;
        if (self->sleepMs) Sleep(self->sleepMs);
        memset(buffer, 0, length);
        self->inside = false;
        return length;
    }
};

TEST(AudioStreams, HandlesAreNeverReusedAndFreedOnesAnswerWithTheHandleError) {
    AudioSession session;
    ASSERT_TRUE(session.ok());
    SilenceStream user;
    std::set<DWORD> seen;
    for (int i = 0; i < 20; ++i) {
        HSTREAM s = BASS_StreamCreate(44100, 2, 0, &SilenceStream::Proc, &user);
        ASSERT_NE(s, 0u);
        HSYNC sync = BASS_ChannelSetSync(
            s, BASS_SYNC_END, 0, [](HSYNC, DWORD, DWORD, void*) {}, nullptr);
        ASSERT_NE(sync, 0u);
        // Stream and sync handles go into one set, so a sync handle may not equal any stream
        // handle either.
        EXPECT_TRUE(seen.insert(s).second);
        EXPECT_TRUE(seen.insert(sync).second);
        ASSERT_TRUE(BASS_StreamFree(s));
        EXPECT_FALSE(BASS_ChannelPlay(s, FALSE));
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
        // A freed handle reports stopped while still setting BASS_ERROR_HANDLE.
        EXPECT_EQ(BASS_ChannelIsActive(s), (DWORD)BASS_ACTIVE_STOPPED);
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
        EXPECT_EQ(BASS_ChannelGetLength(s, BASS_POS_BYTE), (QWORD)-1);
        EXPECT_FALSE(BASS_StreamFree(s));
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    }
    // Handle 0 is never a valid stream.
    EXPECT_FALSE(BASS_StreamFree(0));

    // Plug-in handles come from the same sequence: none equals a stream's.
    for (const wchar_t* name : {L"bassflac.dll", L"bassopus.dll"}) {
        HPLUGIN plugin = LoadPluginForTest(name);
        ASSERT_NE(plugin, 0u) << BASS_ErrorGetCode();
        EXPECT_TRUE(seen.insert(plugin).second) << "plug-in handle " << plugin;
    }
    HSTREAM after = BASS_StreamCreate(44100, 2, 0, &SilenceStream::Proc, &user);
    EXPECT_TRUE(seen.insert(after).second);
    BASS_StreamFree(after);
    BASS_PluginFree(0);
}

TEST(AudioStreams, UserStreamIsAskedForWholeFramesAndEndsWithItsFlag) {
    AudioSession session;
    ASSERT_TRUE(session.ok());
    struct Counting {
        std::atomic<uint64_t> bytes{0};
        std::atomic<bool> odd{false};
        uint64_t limit = 3 * 44100 / 4 * 6;  // a quarter second of 3-channel 16-bit
        static DWORD CALLBACK Proc(HSTREAM, void* buffer, DWORD length, void* user) {
            auto* self = static_cast<Counting*>(user);
            // Three 16-bit channels make 6-byte frames.
            if (length % 6) self->odd = true;
            // Gives no more than what remains of limit, and adds BASS_STREAMPROC_END in the same
            // return that reaches it, so the last data and the end come together.
            uint64_t left = self->limit - self->bytes;
            DWORD n = static_cast<DWORD>(std::min<uint64_t>(left, length));
            memset(buffer, 0, n);
            self->bytes += n;
            return n + (self->bytes == self->limit ? BASS_STREAMPROC_END : 0);
        }
    } counting;
    // 11025 frames of 6 bytes, a quarter second at 44100 Hz.
    counting.limit = 11025 * 6;
    std::atomic<int> ends{0};
    HSTREAM s = BASS_StreamCreate(44100, 3, 0, &Counting::Proc, &counting);
    ASSERT_NE(s, 0u);
    BASS_ChannelSetSync(
        s, BASS_SYNC_END, 0, [](HSYNC, DWORD, DWORD, void* u) { ++*static_cast<std::atomic<int>*>(u); }, &ends);
    ASSERT_TRUE(BASS_ChannelPlay(s, FALSE));
    ASSERT_TRUE(WaitUntil([&] { return ends > 0; }));
    EXPECT_FALSE(counting.odd);
    EXPECT_EQ(counting.bytes.load(), counting.limit);
    EXPECT_EQ(BASS_ChannelGetPosition(s, BASS_POS_BYTE), counting.limit);
    EXPECT_EQ(BASS_ChannelIsActive(s), (DWORD)BASS_ACTIVE_STOPPED);
    Sleep(200);
    // Still exactly one end sync 200 ms after the end.
    EXPECT_EQ(ends.load(), 1);
    // A user stream has no length and cannot seek.
    EXPECT_EQ(BASS_ChannelGetLength(s, BASS_POS_BYTE), (QWORD)-1);
    EXPECT_FALSE(BASS_ChannelSetPosition(s, 0, BASS_POS_BYTE));
    BASS_StreamFree(s);
}

struct OrderLog {
    std::mutex lock;
    std::vector<char> calls;
    void Add(char c) {
        std::lock_guard<std::mutex> g(lock);
        // Capped at 30 entries, so DSPs that go on being called cannot grow the log without bound.
        if (calls.size() < 30) calls.push_back(c);
    }
};
OrderLog g_order;
void CALLBACK DspA(HDSP, DWORD, void*, DWORD, void*) { g_order.Add('A'); }
void CALLBACK DspB(HDSP, DWORD, void*, DWORD, void*) { g_order.Add('B'); }
void CALLBACK DspC(HDSP, DWORD, void*, DWORD, void*) { g_order.Add('C'); }
void CALLBACK DspD(HDSP, DWORD, void*, DWORD, void*) { g_order.Add('D'); }

TEST(AudioStreams, DspsRunHigherPriorityFirstAndEqualOnesInTheOrderSet) {
    // A decoding channel runs its chain on the caller's thread, so the
    // order is seen call by call.
    SilenceStream user;
    // The chain is called once per GetData, so each pull adds exactly one entry per DSP.
    HSTREAM s = BASS_StreamCreate(44100, 2, BASS_STREAM_DECODE, &SilenceStream::Proc, &user);
    ASSERT_NE(s, 0u);
    ASSERT_NE(BASS_ChannelSetDSP(s, DspA, nullptr, 5), 0u);
    ASSERT_NE(BASS_ChannelSetDSP(s, DspB, nullptr, -2000000000), 0u);
    ASSERT_NE(BASS_ChannelSetDSP(s, DspC, nullptr, 5), 0u);
    HDSP d = BASS_ChannelSetDSP(s, DspD, nullptr, 9);
    ASSERT_NE(d, 0u);
    std::vector<char> buffer(4096);
    ASSERT_EQ(BASS_ChannelGetData(s, buffer.data(), 4096), 4096u);
    ASSERT_TRUE(BASS_ChannelRemoveDSP(s, d));
    // Removing the same DSP a second time fails.
    EXPECT_FALSE(BASS_ChannelRemoveDSP(s, d));
    ASSERT_EQ(BASS_ChannelGetData(s, buffer.data(), 4096), 4096u);
    // D (9) runs first, then A and C (both 5) in the order they were set, then B (the lowest). The
    // second pull, after D is removed, gives A C B.
    std::vector<char> expected = {'D', 'A', 'C', 'B', 'A', 'C', 'B'};
    EXPECT_EQ(g_order.calls, expected);
    BASS_StreamFree(s);
}

TEST(AudioStreams, FreeWaitsForARunningProcedureAndNoneStartsAfterwards) {
    AudioSession session;
    ASSERT_TRUE(session.ok());
    SilenceStream user;
    // The 150 ms sleep makes it likely that Free arrives while a call is running.
    user.sleepMs = 150;
    HSTREAM s = BASS_StreamCreate(44100, 2, 0, &SilenceStream::Proc, &user);
    ASSERT_NE(s, 0u);
    std::atomic<int> dspCalls{0};
    ASSERT_NE(BASS_ChannelSetDSP(
                  s,
                  [](HDSP, DWORD, void*, DWORD, void* u) {
                      Sleep(20);
                      ++*static_cast<std::atomic<int>*>(u);
                  },
                  &dspCalls, 0),
              0u);
    ASSERT_TRUE(BASS_ChannelPlay(s, FALSE));
    ASSERT_TRUE(WaitUntil([&] { return user.inside.load(); }));
    ASSERT_TRUE(BASS_StreamFree(s));
    // Free only returns once the running procedure has left.
    EXPECT_FALSE(user.inside);
    // The counts taken here must not move over the next 400 ms.
    int calls = user.calls, dsps = dspCalls;
    Sleep(400);
    EXPECT_EQ(user.calls.load(), calls);
    EXPECT_EQ(dspCalls.load(), dsps);
}

TEST(AudioStreams, RemovedDspIsNeverCalledAfterRemovalReturns) {
    AudioSession session;
    ASSERT_TRUE(session.ok());
    SilenceStream user;
    HSTREAM s = BASS_StreamCreate(44100, 2, 0, &SilenceStream::Proc, &user);
    ASSERT_NE(s, 0u);
    struct Slow {
        std::atomic<bool> inside{false};
        std::atomic<int> calls{0};
    } slow;
    HDSP d = BASS_ChannelSetDSP(
        s,
        [](HDSP, DWORD, void*, DWORD, void* u) {
            auto* self = static_cast<Slow*>(u);
            self->inside = true;
            ++self->calls;
            Sleep(100);
            self->inside = false;
        },
        &slow, 0);
    ASSERT_NE(d, 0u);
    ASSERT_TRUE(BASS_ChannelPlay(s, FALSE));
    ASSERT_TRUE(WaitUntil([&] { return slow.inside.load(); }));
    // Removal returns only after the running 100 ms call has finished, which the next check
    // confirms.
    ASSERT_TRUE(BASS_ChannelRemoveDSP(s, d));
    EXPECT_FALSE(slow.inside);
    int calls = slow.calls;
    Sleep(300);
    EXPECT_EQ(slow.calls.load(), calls);
    // The stream itself kept being called, so the DSP stopped because it was removed and not
    // because the stream stopped.
    EXPECT_GT(user.calls.load(), 0);
    BASS_StreamFree(s);
}

// A STREAMPROC that waits for a lock the GUI thread holds while that thread
// calls into the library, as a tempo engine's procedure does.
struct EngineLike {
    std::mutex engine;
    HSTREAM source = 0;
    std::atomic<bool> entered{false};
    std::vector<char> buffer = std::vector<char>(8192);
    // Blocks on the engine lock first, then pulls 8192 bytes of float from the source and outputs
    // silence. It ends the stream once the source returns -1.
    static DWORD CALLBACK Proc(HSTREAM, void* out, DWORD length, void* user) {
        auto* self = static_cast<EngineLike*>(user);
        self->entered = true;
        std::lock_guard<std::mutex> g(self->engine);
        DWORD got = BASS_ChannelGetData(self->source, self->buffer.data(), 8192 | BASS_DATA_FLOAT);
        memset(out, 0, length);
        return got == (DWORD)-1 ? length | BASS_STREAMPROC_END : length;
    }
};

TEST(AudioStreams, NoLibraryLockIsHeldWhileAStreamProcRuns) {
    AudioSession session;
    ASSERT_TRUE(session.ok());
    std::wstring path = WriteTempFile(L"engine.wav", IndexWav(44100 * 20));
    EngineLike engine;
    engine.source = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_UNICODE | BASS_STREAM_DECODE);
    ASSERT_NE(engine.source, 0u);
    // The lock is taken before Play, so the first procedure call blocks inside it.
    std::unique_lock<std::mutex> held(engine.engine);
    HSTREAM out = BASS_StreamCreate(44100, 2, BASS_SAMPLE_FLOAT, &EngineLike::Proc, &engine);
    ASSERT_NE(out, 0u);
    ASSERT_TRUE(BASS_ChannelPlay(out, FALSE));
    ASSERT_TRUE(WaitUntil([&] { return engine.entered.load(); }));
    // The procedure now waits for the engine lock, which this thread holds.
    auto calls = std::async(std::launch::async, [&] {
        BASS_CHANNELINFO info;
        bool ok = BASS_ChannelSetPosition(engine.source, 44100 * 4, BASS_POS_BYTE | BASS_POS_FLUSH);
        ok = ok && BASS_ChannelGetInfo(out, &info);
        ok = ok && BASS_ChannelIsActive(out) == BASS_ACTIVE_PLAYING;
        ok = ok && BASS_ChannelGetPosition(out, BASS_POS_BYTE) != (QWORD)-1;
        ok = ok && BASS_ChannelSetAttribute(out, BASS_ATTRIB_VOL, 0.5f);
        HSTREAM other = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_UNICODE | BASS_STREAM_DECODE);
        ok = ok && other && BASS_StreamFree(other);
        return ok;
    });
    ASSERT_EQ(calls.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "deadlock";
    EXPECT_TRUE(calls.get());
    held.unlock();
    {
        // Seeking the source under the engine lock, as the engines do.
        std::lock_guard<std::mutex> g(engine.engine);
        std::vector<int16_t> frame(2);
        ASSERT_TRUE(BASS_ChannelSetPosition(engine.source, 12345 * 4, BASS_POS_BYTE));
        ASSERT_EQ(BASS_ChannelGetData(engine.source, frame.data(), 4), 4u);
        // The file encodes each frame's index, so reading back 12345 shows the seek landed
        // exactly.
        EXPECT_EQ(IndexOf(frame.data()), 12345u);
    }
    // Freed outside the engine lock: freeing waits for the procedure, which
    // takes that lock.
    BASS_StreamFree(out);
    BASS_StreamFree(engine.source);
}

TEST(AudioStreams, DecodingChannelSeeksExactlyAndEndsWithMinusOne) {
    const uint64_t frames = 100000;
    std::wstring path = WriteTempFile(L"decode.wav", IndexWav(frames));
    HSTREAM s = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_UNICODE | BASS_STREAM_DECODE);
    ASSERT_NE(s, 0u);
    // A decoding channel reports playing until it ends, and it cannot be played.
    EXPECT_EQ(BASS_ChannelIsActive(s), (DWORD)BASS_ACTIVE_PLAYING);
    EXPECT_FALSE(BASS_ChannelPlay(s, FALSE));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DECODE);
    std::vector<int16_t> buf(2 * 1000);
    for (uint64_t target : {uint64_t(0), uint64_t(1), uint64_t(4095), uint64_t(54321), uint64_t(99999), uint64_t(12)}) {
        ASSERT_TRUE(BASS_ChannelSetPosition(s, target * 4, BASS_POS_BYTE | BASS_POS_FLUSH)) << target;
        EXPECT_EQ(BASS_ChannelGetPosition(s, BASS_POS_BYTE), target * 4);
        DWORD got = BASS_ChannelGetData(s, buf.data(), 4000);
        // Near the end the read is short; for example, target 99999 leaves 1 frame, which is 4
        // bytes.
        ASSERT_EQ(got, std::min<uint64_t>(1000, frames - target) * 4) << target;
        for (DWORD i = 0; i < got / 4; ++i) ASSERT_EQ(IndexOf(&buf[2 * i]), target + i) << target;
    }
    // Float data: the same frames, scaled.
    ASSERT_TRUE(BASS_ChannelSetPosition(s, 300 * 4, BASS_POS_BYTE));
    std::vector<float> f(2 * 10);
    // 80 bytes are 10 stereo float frames. f[18] is the first channel of frame 9, so it holds
    // index 309 divided by 32768.
    ASSERT_EQ(BASS_ChannelGetData(s, f.data(), 80 | BASS_DATA_FLOAT), 80u);
    EXPECT_FLOAT_EQ(f[0], 300.0f / 32768.0f);
    EXPECT_FLOAT_EQ(f[18], 309.0f / 32768.0f);

    // The whole request is filled until the end, then -1.
    ASSERT_TRUE(BASS_ChannelSetPosition(s, (frames - 10) * 4, BASS_POS_BYTE));
    std::vector<int16_t> big(2 * 5000);
    // Only 10 frames remain, so 40 bytes come back, not 20000.
    EXPECT_EQ(BASS_ChannelGetData(s, big.data(), 20000), 40u);
    EXPECT_EQ(BASS_ChannelGetData(s, big.data(), 20000), (DWORD)-1);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ENDED);
    EXPECT_EQ(BASS_ChannelIsActive(s), (DWORD)BASS_ACTIVE_STOPPED);
    // Exactly at the length: accepted, and nothing more comes.
    ASSERT_TRUE(BASS_ChannelSetPosition(s, frames * 4, BASS_POS_BYTE | BASS_POS_FLUSH));
    EXPECT_EQ(BASS_ChannelGetData(s, big.data(), 20000), (DWORD)-1);
    ASSERT_TRUE(BASS_ChannelSetPosition(s, 0, BASS_POS_BYTE));
    uint64_t total = 0;
    // Read back from the start until -1, the whole stream totals 400000 bytes.
    for (DWORD got; (got = BASS_ChannelGetData(s, big.data(), 20000)) != (DWORD)-1;) total += got;
    EXPECT_EQ(total, frames * 4);
    BASS_StreamFree(s);
}

TEST(AudioStreams, FreeAndInitAgainKeepTheConfiguration) {
    ASSERT_TRUE(BASS_SetConfig(BASS_CONFIG_BUFFER, 350));
    ASSERT_TRUE(BASS_SetConfig(BASS_CONFIG_UPDATEPERIOD, 20));
    ASSERT_TRUE(BASS_SetConfigPtr(BASS_CONFIG_NET_AGENT, "Agent/1.0"));
    EXPECT_FALSE(BASS_SetConfig(0xDEAD, 1));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLTYPE);
    // Free before any Init fails with BASS_ERROR_INIT, and so does creating a stream.
    EXPECT_FALSE(BASS_Free());
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
    SilenceStream user;
    EXPECT_EQ(BASS_StreamCreate(44100, 2, 0, &SilenceStream::Proc, &user), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(BASS_Init(NullOutputDevice(), 44100, 0, nullptr, nullptr)) << round;
        EXPECT_FALSE(BASS_Init(NullOutputDevice(), 44100, 0, nullptr, nullptr));
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ALREADY);
        HSTREAM s = BASS_StreamCreate(44100, 2, 0, &SilenceStream::Proc, &user);
        ASSERT_NE(s, 0u);
        ASSERT_TRUE(BASS_ChannelPlay(s, FALSE));
        int calls = user.calls;
        ASSERT_TRUE(WaitUntil([&] { return user.calls > calls; }));
        ASSERT_TRUE(BASS_Free());
        // After Free the stream handle is gone, so the check returns 0 with BASS_ERROR_HANDLE.
        EXPECT_FALSE(BASS_ChannelIsActive(s));
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
        // The settings made before the first Init survive each Free.
        EXPECT_EQ(BASS_GetConfig(BASS_CONFIG_BUFFER), 350u);
        EXPECT_EQ(BASS_GetConfig(BASS_CONFIG_UPDATEPERIOD), 20u);
    }
    // Sets the buffer and update period to 500 and 100, so later tests do not run with the 350 and
    // 20 set above.
    BASS_SetConfig(BASS_CONFIG_BUFFER, 500);
    BASS_SetConfig(BASS_CONFIG_UPDATEPERIOD, 100);
}

TEST(AudioStreams, ASoundFontThatIsNotThereFailsToOpen) {
    // Opening a font file that is not there fails with BASS_ERROR_FILEOPEN.
    EXPECT_EQ(BASS_MIDI_FontInit(L"x.sf2", BASS_UNICODE), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEOPEN);
}

}  // namespace
