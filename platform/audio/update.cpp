// The update thread: every update period (or when woken) it tops up the
// buffer of each playing stream from its source through its DSP and effect
// chain, and calls the sync procedures whose events are due.
#include "platform/audio/channel.h"
#include "platform/audio/samples.h"

#include <algorithm>

namespace {

struct SyncEvent {
    DWORD channel;
    DWORD type;
    DWORD data;
};

struct Update {
    std::thread thread;
    std::atomic<bool> running{false};
    HANDLE wake = nullptr;
    std::mutex wakeLock;  // AudioUpdateWake (from any thread) against closing wake
    std::mutex eventsLock;
    std::deque<SyncEvent> events;
};
// Never destroyed: the thread may still run while the process exits
// without BASS_Free.
Update& g_update = *new Update;

// How many times faster than its own rate a stream is played (at least 1,
// at most 8, as far as buffering is concerned).
double RateFactor(const AudioChannel& ch) {
    double f = ch.attribFreq > 0.0f ? ch.attribFreq / static_cast<double>(ch.format.freq) : 1.0;
    return std::min(std::max(f, 1.0), 8.0);
}

// The buffered length a playing stream is topped up to, in frames.
size_t FillTarget(const AudioChannel& ch) {
    size_t cap = ch.ring.size() / ch.format.chans;
    double speed = RateFactor(ch);
    size_t least = static_cast<size_t>(speed * ch.format.freq * (2 * g_AudioConfig.updatePeriodMs + 100) / 1000);
    size_t target = static_cast<size_t>(static_cast<double>(cap) * ch.attribBuffer);
    return std::min(cap, std::max(target, least));
}

// A stream played faster uses its buffer up sooner: the buffer grows with
// the rate, so it still lasts the configured time. Lock held.
void SizeRingForRate(AudioChannel& ch) {
    const unsigned chans = ch.format.chans;
    size_t cap = ch.ring.size() / chans;
    size_t want = static_cast<size_t>(static_cast<double>(ch.RingCapacity()) * RateFactor(ch));
    if (want <= cap) return;
    std::vector<float> bigger(want * chans, 0.0f);
    for (size_t i = 0; i < ch.ringFrames; ++i) {
        size_t from = (ch.ringRead + i) % cap;
        std::copy_n(&ch.ring[from * chans], chans, &bigger[i * chans]);
    }
    ch.ring.swap(bigger);
    ch.ringRead = 0;
}

void AppendToRing(AudioChannel& ch, const uint8_t* data, size_t frames) {
    const unsigned chans = ch.format.chans;
    size_t cap = ch.ring.size() / chans;
    size_t write = (ch.ringRead + ch.ringFrames) % cap;
    for (size_t i = 0; i < frames; ++i) {
        float* dst = &ch.ring[write * chans];
        if (ch.format.isFloat) std::copy_n(reinterpret_cast<const float*>(data) + i * chans, chans, dst);
        else AudioS16ToFloat(reinterpret_cast<const int16_t*>(data) + i * chans, dst, chans);
        write = (write + 1) % cap;
    }
    ch.ringFrames += frames;
}

void FillChannel(const std::shared_ptr<AudioChannel>& chp) {
    AudioChannel& ch = *chp;
    AudioCallbackGuard guard(ch);
    const DWORD frameBytes = ch.format.FrameBytes();
    for (int pass = 0; pass < 64; ++pass) {
        size_t want;
        uint64_t generation;
        std::shared_ptr<AudioSource> source;
        {
            std::lock_guard<std::mutex> lock(ch.lock);
            if (ch.freed || ch.state != AudioPlayState::Playing || ch.sourceEnded || ch.endMixed) return;
            SizeRingForRate(ch);
            size_t target = FillTarget(ch);
            if (ch.ringFrames >= target) return;
            want = std::min<size_t>(target - ch.ringFrames, kAudioMaxBlockFrames);
            generation = ch.seekGeneration;
            source = ch.source;
        }
        if (!source) return;
        ch.scratch.resize(want * frameBytes);
        bool ended = false;
        DWORD got = source->Read(ch.scratch.data(), static_cast<DWORD>(want * frameBytes), &ended);
        got -= got % frameBytes;
        if (got > want * frameBytes) got = static_cast<DWORD>(want * frameBytes);
        if (got) AudioRunChain(ch, ch.scratch.data(), got);
        {
            std::lock_guard<std::mutex> lock(ch.lock);
            if (ch.freed) return;
            if (generation != ch.seekGeneration) continue;  // a seek came in between
            AppendToRing(ch, ch.scratch.data(), got / frameBytes);
            ch.decodeFrame += got / frameBytes;
            if (ended) ch.sourceEnded = true;
        }
        if (ended || got == 0) return;
    }
}

void DispatchSyncs() {
    for (;;) {
        SyncEvent e;
        {
            std::lock_guard<std::mutex> lock(g_update.eventsLock);
            if (g_update.events.empty()) return;
            e = g_update.events.front();
            g_update.events.pop_front();
        }
        std::shared_ptr<AudioChannel> ch;
        {
            std::lock_guard<std::mutex> lock(g_AudioRegistry.lock);
            auto it = g_AudioRegistry.channels.find(e.channel);
            if (it != g_AudioRegistry.channels.end()) ch = it->second;
        }
        if (!ch) continue;
        AudioCallbackGuard guard(*ch);
        AudioCallSyncs(*ch, e.type, e.data);
    }
}

// While no channel plays there is nothing to keep filled: a play, a seek
// or a queued sync wakes the loop, and it looks only now and then.
constexpr DWORD kRestingUpdateMs = 1000;

void UpdateLoop() {
    while (g_update.running) {
        DWORD period = g_AudioConfig.updatePeriodMs;
        WaitForSingleObject(g_update.wake, AudioAnyChannelPlaying() ? period : kRestingUpdateMs);
        if (!g_update.running) break;
        for (const std::shared_ptr<AudioChannel>& ch : AudioPlayedChannels()) FillChannel(ch);
        DispatchSyncs();
    }
}

}  // namespace

void AudioUpdateStart() {
    if (g_update.running) return;
    {
        std::lock_guard<std::mutex> guard(g_update.wakeLock);
        g_update.wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    }
    g_update.running = true;
    g_update.thread = std::thread(UpdateLoop);
}

void AudioUpdateStop() {
    if (!g_update.running) return;
    g_update.running = false;
    SetEvent(g_update.wake);
    if (g_update.thread.joinable()) g_update.thread.join();
    {
        std::lock_guard<std::mutex> guard(g_update.wakeLock);
        CloseHandle(g_update.wake);
        g_update.wake = nullptr;
    }
    std::lock_guard<std::mutex> lock(g_update.eventsLock);
    g_update.events.clear();
}

void AudioUpdateWake() {
    std::lock_guard<std::mutex> guard(g_update.wakeLock);
    if (g_update.running && g_update.wake) SetEvent(g_update.wake);
}

void AudioQueueSync(DWORD channel, DWORD type, DWORD data) {
    {
        std::lock_guard<std::mutex> lock(g_update.eventsLock);
        g_update.events.push_back({channel, type, data});
    }
    AudioUpdateWake();
}

void AudioChannelFireSync(DWORD handle, DWORD type, DWORD data) { AudioQueueSync(handle, type, data); }

void AudioCallSyncs(AudioChannel& ch, DWORD type, DWORD data) {
    std::vector<AudioSync> due;
    {
        std::lock_guard<std::mutex> lock(ch.lock);
        if (ch.freed) return;
        for (const AudioSync& s : ch.syncs)
            if (s.type == type) due.push_back(s);
    }
    for (const AudioSync& s : due) {
        {
            // A sync removed by an earlier procedure of this round is skipped.
            std::lock_guard<std::mutex> lock(ch.lock);
            bool present =
                std::any_of(ch.syncs.begin(), ch.syncs.end(), [&](const AudioSync& x) { return x.handle == s.handle; });
            if (ch.freed || !present) continue;
        }
        s.proc(s.handle, ch.handle, data, s.user);
    }
}
