// Handles of channels and of what is set on them, creating and freeing
// channels, and the callback lock that freeing waits on.
#include "platform/audio/channel.h"

#include <algorithm>

// Never destroyed, like the configuration: the library's threads may still
// use them while the process exits without BASS_Free.
AudioRegistry& g_AudioRegistry = *new AudioRegistry;

AudioCallbackGuard::AudioCallbackGuard(AudioChannel& channel) : channel_(channel) {
    DWORD self = GetCurrentThreadId();
    owns_ = channel_.callbackThread.load() != self;
    if (owns_) {
        channel_.callbackLock.lock();
        channel_.callbackThread = self;
    }
}

AudioCallbackGuard::~AudioCallbackGuard() {
    if (!owns_) return;
    // The outermost holder of a freed channel lets its source and chain go,
    // so nothing of it is destroyed while one of its callbacks is on the stack.
    std::shared_ptr<AudioSource> source;
    std::vector<std::shared_ptr<AudioChainEntry>> chain;
    std::shared_ptr<AudioChainSnapshot> run;
    {
        std::lock_guard<std::mutex> lock(channel_.lock);
        if (channel_.freed) {
            source.swap(channel_.source);
            chain.swap(channel_.chain);
            run = std::atomic_exchange(&channel_.chainRun, std::shared_ptr<AudioChainSnapshot>());
        }
    }
    source.reset();
    run.reset();
    chain.clear();
    channel_.callbackThread = 0;
    channel_.callbackLock.unlock();
}

void AudioWaitForCallbacks(AudioChannel& channel) { AudioCallbackGuard wait(channel); }

std::shared_ptr<AudioChannel> AudioFindChannel(DWORD handle) {
    {
        std::lock_guard<std::mutex> lock(g_AudioRegistry.lock);
        auto it = g_AudioRegistry.channels.find(handle);
        if (it != g_AudioRegistry.channels.end()) return it->second;
    }
    AudioSetError(BASS_ERROR_HANDLE);
    return nullptr;
}

std::vector<std::shared_ptr<AudioChannel>> AudioPlayedChannels() {
    std::vector<std::shared_ptr<AudioChannel>> out;
    std::lock_guard<std::mutex> lock(g_AudioRegistry.lock);
    out.reserve(g_AudioRegistry.channels.size());
    for (const auto& kv : g_AudioRegistry.channels)
        if (!kv.second->decode) out.push_back(kv.second);
    // Handles grow with time, so this mixes and fills in order of creation.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a->handle < b->handle; });
    return out;
}

bool AudioAnyChannelPlaying() {
    for (const std::shared_ptr<AudioChannel>& ch : AudioPlayedChannels()) {
        std::lock_guard<std::mutex> lock(ch->lock);
        if (!ch->freed && ch->state == AudioPlayState::Playing) return true;
    }
    return false;
}

HSTREAM AudioCreateStream(std::unique_ptr<AudioSource> source, const AudioFormat& format, DWORD flags,
                          const AudioStreamInfo& info) {
    if (!source) return AudioFail(BASS_ERROR_ILLPARAM, 0u);
    if (format.chans < 1 || format.chans > 32 || format.freq < 1 || format.freq > 1000000)
        return AudioFail(BASS_ERROR_FORMAT, 0u);
    bool decode = (flags & BASS_STREAM_DECODE) != 0;
    if (!decode && !AudioIsInitialised()) return AudioFail(BASS_ERROR_INIT, 0u);
    auto ch = std::make_shared<AudioChannel>();
    ch->handle = AudioNewHandle();
    ch->format = format;
    ch->decode = decode;
    ch->info = info;
    if (!decode) {
        ch->ring.assign(ch->RingCapacity() * format.chans, 0.0f);
        ch->resampler.Reset(format.chans, 0);
    }
    source->SetHandle(ch->handle);
    ch->source = std::shared_ptr<AudioSource>(std::move(source));
    {
        std::lock_guard<std::mutex> lock(g_AudioRegistry.lock);
        g_AudioRegistry.channels[ch->handle] = ch;
    }
    AudioSetError(BASS_OK);
    return ch->handle;
}

void AudioFreeChannel(const std::shared_ptr<AudioChannel>& ch) {
    {
        std::lock_guard<std::mutex> lock(g_AudioRegistry.lock);
        g_AudioRegistry.channels.erase(ch->handle);
        for (auto it = g_AudioRegistry.owners.begin(); it != g_AudioRegistry.owners.end();)
            it = it->second == ch->handle ? g_AudioRegistry.owners.erase(it) : std::next(it);
    }
    {
        std::lock_guard<std::mutex> lock(ch->lock);
        if (ch->freed) return;
        ch->freed = true;
        ch->state = AudioPlayState::Stopped;
        ch->syncs.clear();
    }
    // Waits for a running callback; the guard's end releases the source.
    AudioWaitForCallbacks(*ch);
    AudioEncodersChannelFreed(ch->handle);
}

void AudioFreeAllChannels() {
    std::vector<std::shared_ptr<AudioChannel>> all;
    {
        std::lock_guard<std::mutex> lock(g_AudioRegistry.lock);
        for (const auto& kv : g_AudioRegistry.channels) all.push_back(kv.second);
    }
    // Newest first: a stream made over another (a tempo stream) goes before its source.
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a->handle > b->handle; });
    for (const auto& ch : all) AudioFreeChannel(ch);
}

BOOL BASS_StreamFree(HSTREAM handle) {
    std::shared_ptr<AudioChannel> ch = AudioFindChannel(handle);
    if (!ch) return FALSE;
    AudioFreeChannel(ch);
    AudioSetError(BASS_OK);
    return TRUE;
}
