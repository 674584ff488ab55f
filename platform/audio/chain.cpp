// DSP procedures and effects of a channel. They run in priority order,
// the higher first; of equal priorities, the one set first runs first.
// Removing one waits for a chain run in progress, so it is never called
// after its removal has returned.
//
// A run happens on the update thread for every block, so it neither locks
// nor allocates: it takes the published snapshot of the chain. Adding and
// removing make a new snapshot, publish it, and wait for a run in progress
// before they let the old one go, so a run never frees one either.
#include "platform/audio/channel.h"
#include "platform/audio/samples.h"

#include <algorithm>

namespace {

std::atomic<uint64_t> g_chainOrder{0};
std::atomic<AudioEffectFactory> g_effectFactory{AudioMakeBuiltInEffect};

// Publishes the chain as it now stands (lock held); gives the snapshot it
// replaces, for the caller to let go once no run holds it.
std::shared_ptr<AudioChainSnapshot> PublishChain(AudioChannel& ch) {
    auto run = std::make_shared<AudioChainSnapshot>();
    run->entries = ch.chain;
    const bool hasEffect = std::any_of(ch.chain.begin(), ch.chain.end(),
                                       [](const std::shared_ptr<AudioChainEntry>& e) { return e->effect != nullptr; });
    if (hasEffect && !ch.format.isFloat) run->floatScratch.resize(kAudioMaxBlockFrames * ch.format.chans);
    return std::atomic_exchange(&ch.chainRun, run);
}

DWORD AddEntry(AudioChannel& ch, std::shared_ptr<AudioChainEntry> entry) {
    entry->handle = AudioNewHandle();
    entry->order = ++g_chainOrder;
    std::shared_ptr<AudioChainSnapshot> replaced;
    {
        std::lock_guard<std::mutex> lock(ch.lock);
        if (ch.freed) return AudioFail(BASS_ERROR_HANDLE, 0u);
        auto at = std::find_if(ch.chain.begin(), ch.chain.end(), [&](const std::shared_ptr<AudioChainEntry>& e) {
            return e->priority < entry->priority;
        });
        ch.chain.insert(at, entry);
        replaced = PublishChain(ch);
    }
    {
        std::lock_guard<std::mutex> lock(g_AudioRegistry.lock);
        g_AudioRegistry.owners[entry->handle] = ch.handle;
    }
    AudioWaitForCallbacks(ch);
    replaced.reset();
    AudioSetError(BASS_OK);
    return entry->handle;
}

BOOL RemoveEntry(DWORD handle, DWORD entryHandle, bool effect) {
    std::shared_ptr<AudioChannel> ch = AudioFindChannel(handle);
    if (!ch) return FALSE;
    std::shared_ptr<AudioChainEntry> removed;
    std::shared_ptr<AudioChainSnapshot> replaced;
    {
        std::lock_guard<std::mutex> lock(ch->lock);
        auto it = std::find_if(ch->chain.begin(), ch->chain.end(), [&](const std::shared_ptr<AudioChainEntry>& e) {
            return e->handle == entryHandle && (e->effect != nullptr) == effect;
        });
        if (it == ch->chain.end()) return AudioFail(BASS_ERROR_HANDLE, FALSE);
        removed = *it;
        ch->chain.erase(it);
        replaced = PublishChain(*ch);
    }
    {
        std::lock_guard<std::mutex> lock(g_AudioRegistry.lock);
        g_AudioRegistry.owners.erase(entryHandle);
    }
    AudioWaitForCallbacks(*ch);
    replaced.reset();
    AudioSetError(BASS_OK);
    return TRUE;
}

// The effect entry of an effect handle, or null with the handle error.
std::shared_ptr<AudioChainEntry> FindEffect(HFX fx) {
    DWORD owner = 0;
    {
        std::lock_guard<std::mutex> lock(g_AudioRegistry.lock);
        auto it = g_AudioRegistry.owners.find(fx);
        if (it != g_AudioRegistry.owners.end()) owner = it->second;
    }
    std::shared_ptr<AudioChannel> ch = owner ? AudioFindChannel(owner) : nullptr;
    if (ch) {
        std::lock_guard<std::mutex> lock(ch->lock);
        for (const auto& e : ch->chain)
            if (e->handle == fx && e->effect) return e;
    }
    AudioSetError(BASS_ERROR_HANDLE);
    return nullptr;
}

}  // namespace

AudioEffectFactory AudioSetEffectFactory(AudioEffectFactory factory) { return g_effectFactory.exchange(factory); }

HDSP BASS_ChannelSetDSP(DWORD handle, DSPPROC* proc, void* user, int priority) {
    std::shared_ptr<AudioChannel> ch = AudioFindChannel(handle);
    if (!ch) return 0;
    if (!proc) return AudioFail(BASS_ERROR_ILLPARAM, 0u);
    auto entry = std::make_shared<AudioChainEntry>();
    entry->proc = proc;
    entry->user = user;
    entry->priority = priority;
    return AddEntry(*ch, entry);
}

BOOL BASS_ChannelRemoveDSP(DWORD handle, HDSP dsp) { return RemoveEntry(handle, dsp, false); }

HFX BASS_ChannelSetFX(DWORD handle, DWORD type, int priority) {
    std::shared_ptr<AudioChannel> ch = AudioFindChannel(handle);
    if (!ch) return 0;
    AudioEffectFactory factory = g_effectFactory;
    std::unique_ptr<AudioEffect> effect = factory ? factory(type, ch->format.freq, ch->format.chans) : nullptr;
    if (!effect) return AudioFail(BASS_ERROR_ILLTYPE, 0u);
    auto entry = std::make_shared<AudioChainEntry>();
    entry->fxType = type;
    entry->effect = std::move(effect);
    entry->priority = priority;
    return AddEntry(*ch, entry);
}

BOOL BASS_ChannelRemoveFX(DWORD handle, HFX fx) { return RemoveEntry(handle, fx, true); }

BOOL BASS_FXSetParameters(HFX handle, const void* params) {
    std::shared_ptr<AudioChainEntry> e = FindEffect(handle);
    if (!e) return FALSE;
    if (!params) return AudioFail(BASS_ERROR_ILLPARAM, FALSE);
    std::lock_guard<std::mutex> lock(e->effectLock);
    if (!e->effect->SetParameters(params)) return AudioFail(BASS_ERROR_ILLPARAM, FALSE);
    AudioSetError(BASS_OK);
    return TRUE;
}

BOOL BASS_FXGetParameters(HFX handle, void* params) {
    std::shared_ptr<AudioChainEntry> e = FindEffect(handle);
    if (!e) return FALSE;
    if (!params) return AudioFail(BASS_ERROR_ILLPARAM, FALSE);
    std::lock_guard<std::mutex> lock(e->effectLock);
    if (!e->effect->GetParameters(params)) return AudioFail(BASS_ERROR_ILLPARAM, FALSE);
    AudioSetError(BASS_OK);
    return TRUE;
}

BOOL BASS_FXReset(HFX handle) {
    std::shared_ptr<AudioChainEntry> e = FindEffect(handle);
    if (!e) return FALSE;
    std::lock_guard<std::mutex> lock(e->effectLock);
    e->effect->Reset();
    AudioSetError(BASS_OK);
    return TRUE;
}

void AudioRunChain(AudioChannel& ch, void* buffer, DWORD bytes) {
    const std::shared_ptr<AudioChainSnapshot> run = std::atomic_load(&ch.chainRun);
    if (!run || run->entries.empty()) return;
    const size_t samples = bytes / ch.format.SampleBytes();
    const DWORD frames = static_cast<DWORD>(samples / ch.format.chans);
    for (const auto& e : run->entries) {
        if (e->proc) {
            e->proc(e->handle, ch.handle, buffer, bytes, e->user);
            continue;
        }
        std::lock_guard<std::mutex> lock(e->effectLock);
        if (ch.format.isFloat) {
            e->effect->Process(static_cast<float*>(buffer), frames);
            continue;
        }
        // A 16-bit block goes through the float scratch a piece at a time.
        int16_t* pcm = static_cast<int16_t*>(buffer);
        const size_t piece = run->floatScratch.size() - run->floatScratch.size() % ch.format.chans;
        for (size_t done = 0; piece && done < samples; done += piece) {
            const size_t n = std::min(piece, samples - done);
            AudioS16ToFloat(pcm + done, run->floatScratch.data(), n);
            e->effect->Process(run->floatScratch.data(), static_cast<DWORD>(n / ch.format.chans));
            AudioFloatToS16(run->floatScratch.data(), pcm + done, n);
        }
    }
}

void AudioResetEffects(AudioChannel& ch) {
    const std::shared_ptr<AudioChainSnapshot> run = std::atomic_load(&ch.chainRun);
    if (!run) return;
    for (const auto& e : run->entries) {
        if (!e->effect) continue;
        std::lock_guard<std::mutex> lock(e->effectLock);
        e->effect->Reset();
    }
}
