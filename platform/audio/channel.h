// The core's own records: the channel, its DSP/effect chain and syncs, the
// process-wide registry, configuration, and the threads that move samples.
//
// Locks, always taken in this order:
//   1. AudioChannel::callbackLock - held while the channel's source is read
//      and its chain runs (user procedures included), and while its syncs
//      are called. Freeing the channel, removing a DSP or effect and seeking
//      take it to wait for a running callback.
//   2. AudioChannel::lock - the channel's small state; held briefly, never
//      while a user procedure runs.
//   3. AudioRegistry::lock - the handle tables; held only to look up.
// No lock of one channel is held while taking the callback lock of another,
// except that a source reading another channel (a tempo stream, a user
// STREAMPROC calling BASS_ChannelGetData) holds its own callback lock.
#pragma once

#include "platform/audio/internal.h"
#include "platform/audio/resampler.h"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

// A DSP procedure or an effect in a channel's chain.
struct AudioChainEntry {
    DWORD handle = 0;
    int priority = 0;
    uint64_t order = 0;       // when it was set: equal priorities run first-set first
    DSPPROC* proc = nullptr;  // a DSP...
    void* user = nullptr;
    DWORD fxType = 0;  // ...or an effect of this type
    std::unique_ptr<AudioEffect> effect;
    std::mutex effectLock;  // Process against Set/GetParameters
};

// The most frames a fill or a BASS_ChannelGetData reads from a source at
// once, and so the largest block a chain run is given.
constexpr size_t kAudioMaxBlockFrames = 16384;

// The chain as a run sees it: made whole whenever an entry is added or
// removed and published with one atomic store, so a run takes it without a
// lock and copies nothing. Its float scratch, for effects on a 16-bit
// channel, is sized for the largest block when it is made; only the run
// holding the callback lock touches it.
struct AudioChainSnapshot {
    std::vector<std::shared_ptr<AudioChainEntry>> entries;
    std::vector<float> floatScratch;
};

struct AudioSync {
    HSYNC handle = 0;
    DWORD type = 0;
    SYNCPROC* proc = nullptr;
    void* user = nullptr;
};

enum class AudioPlayState { Stopped, Playing, Paused };

// One mixed block of a played channel: device frames [device0, device1)
// carried stream frames [stream0, stream1). Gives the heard position.
struct AudioPositionMark {
    uint64_t device0, device1;
    double stream0, stream1;
};

struct AudioChannel {
    DWORD handle = 0;
    AudioFormat format;
    bool decode = false;
    AudioStreamInfo info;

    // The buffers guarded by callbackLock.
    std::shared_ptr<AudioSource> source;  // pointer guarded by lock; Read and Seek under callbackLock
    std::vector<uint8_t> scratch;         // a block read from the source
    // What the runs use, read and replaced with std::atomic_load/store.
    std::shared_ptr<AudioChainSnapshot> chainRun;

    std::mutex callbackLock;
    std::atomic<DWORD> callbackThread{0};  // the thread holding callbackLock

    // Guarded by lock.
    std::mutex lock;
    bool freed = false;
    AudioPlayState state = AudioPlayState::Stopped;
    bool sourceEnded = false;                             // the source gave its last data
    bool ended = false;                                   // ...and it has been heard (or delivered)
    uint64_t seekGeneration = 0;                          // a fill begun before a seek is dropped
    uint64_t decodeFrame = 0;                             // next frame the source gives
    std::vector<std::shared_ptr<AudioChainEntry>> chain;  // run order; chainRun is made from it
    std::vector<AudioSync> syncs;
    float attribFreq = 0.0f;  // 0: the stream's own rate
    float attribVol = 1.0f;
    float attribBuffer = 1.0f;

    // Played channels only, guarded by lock.
    std::vector<float> ring;              // interleaved float frames
    size_t ringRead = 0, ringFrames = 0;  // in frames
    uint64_t ringStartFrame = 0;          // stream frame of the ring's first frame
    bool startedOutput = false;           // the mixer has taken data since start/seek
    AudioResampler resampler;
    float currentGain = -1.0f;  // gain reached by the mixer, -1 before the first block
    std::deque<AudioPositionMark> marks;
    uint64_t endDeviceFrame = 0;  // with sourceEnded: the device frame after the last sample
    bool endMixed = false;

    // Size of the ring in frames for the configured buffer length.
    size_t RingCapacity() const;
};

// Every channel and every sub-handle (sync, DSP, effect) by handle.
struct AudioRegistry {
    std::mutex lock;
    std::unordered_map<DWORD, std::shared_ptr<AudioChannel>> channels;
    std::unordered_map<DWORD, DWORD> owners;  // sync/DSP/effect handle -> channel handle
};
extern AudioRegistry& g_AudioRegistry;

// The channel of a handle, or null with BASS_ERROR_HANDLE.
std::shared_ptr<AudioChannel> AudioFindChannel(DWORD handle);
// Every played (not decoding) channel.
std::vector<std::shared_ptr<AudioChannel>> AudioPlayedChannels();
// Frees one channel: no callback of it runs once this returns.
void AudioFreeChannel(const std::shared_ptr<AudioChannel>& channel);
// Ends the BASS_ENCODE_AUTOFREE encoders of a freed channel, their files
// finished (called by AudioFreeChannel).
void AudioEncodersChannelFreed(DWORD channel);
// Frees every channel (BASS_Free).
void AudioFreeAllChannels();

// Holds a channel's callback lock, knowing when the current thread already
// holds it (a procedure calling back into the library on its own channel).
class AudioCallbackGuard {
  public:
    explicit AudioCallbackGuard(AudioChannel& channel);
    ~AudioCallbackGuard();
    AudioCallbackGuard(const AudioCallbackGuard&) = delete;
    AudioCallbackGuard& operator=(const AudioCallbackGuard&) = delete;

  private:
    AudioChannel& channel_;
    bool owns_;
};

// Waits until no callback of the channel runs (returns at once on the
// thread that runs one).
void AudioWaitForCallbacks(AudioChannel& channel);

// Runs the chain over bytes of the channel's format. callbackLock held.
void AudioRunChain(AudioChannel& channel, void* buffer, DWORD bytes);
// Resets every effect of the chain (a flushing seek). callbackLock held.
void AudioResetEffects(AudioChannel& channel);

// ---- Configuration -------------------------------------------------------------
struct AudioConfig {
    std::atomic<DWORD> bufferMs{500};
    std::atomic<DWORD> updatePeriodMs{100};
    std::atomic<DWORD> curveVol{0};
    std::atomic<DWORD> netTimeoutMs{5000};
    std::atomic<DWORD> netBufferMs{5000};
    std::atomic<DWORD> netPrebuf{75};
    std::atomic<DWORD> midiVoices{128};
    std::atomic<DWORD> dsdFreq{88200};
    std::mutex agentLock;
    std::string netAgent;
};
extern AudioConfig& g_AudioConfig;

// The gain BASS_ATTRIB_VOL gives under the configured curve.
float AudioVolumeGain(float volume);

// ---- Devices and output --------------------------------------------------------
struct AudioDevice {
    std::string name;  // ANSI code page
    std::string driver;
    DWORD flags = 0;
    int waveOutId = -1;  // the waveOut device, -1 for the mapper, -2: a clock without sound
    bool failsToStart = false;
};
// Device 0 ("No sound") and then the output devices, 1 on.
std::vector<AudioDevice> AudioEnumerateDevices();

// Opens the output and starts the mixer thread; false with the error set.
bool AudioOutputStart(const AudioDevice& device, DWORD freq);
void AudioOutputStop();
bool AudioOutputRunning();
// Wakes the output thread, which rests while no channel plays (a channel
// was started). Harmless before start and after stop.
void AudioOutputWake();
DWORD AudioOutputFreq();
// Device frames heard so far (counted since AudioOutputStart).
uint64_t AudioOutputPlayedFrames();

// The mixer: fills frames of interleaved stereo float at device frame
// deviceFrame, with playedFrame heard so far. Called by the output thread.
// True while a channel plays (its end still to be heard included), so
// further blocks are wanted.
bool AudioMixBlock(float* out, DWORD frames, uint64_t deviceFrame, uint64_t playedFrame);
// True when any played channel is playing.
bool AudioAnyChannelPlaying();
// The heard stream frame of a played channel (lock held).
double AudioHeardFrame(const AudioChannel& channel, uint64_t playedFrame);
// Clears what a played channel had buffered, from stream frame on (lock held).
void AudioDiscardBuffered(AudioChannel& channel, uint64_t frame);

// ---- Update thread -----------------------------------------------------------------
void AudioUpdateStart();
void AudioUpdateStop();
// Wakes the update thread now (a stream started, a ring ran low, a sync is due).
void AudioUpdateWake();
// Queues a sync event to be called on the update thread.
void AudioQueueSync(DWORD channel, DWORD type, DWORD data);
// Calls the syncs of one type on the current thread (callbackLock held).
void AudioCallSyncs(AudioChannel& channel, DWORD type, DWORD data);

// True between a successful BASS_Init and BASS_Free.
bool AudioIsInitialised();
