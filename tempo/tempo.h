// Tempo processing: everything that is heard passes through one tempo
// processor. The playback engine opens a decoding source channel and hands
// it to the current processor, which returns the playback stream (the one
// that effects, volume, syncs and recording attach to and that is played).
//
// Units: tempo in percent (0 unchanged, +100 twice as fast), pitch in
// semitones (0 unchanged), rate as a factor (1 unchanged), the sample rate
// in Hz, lengths and positions in seconds of the source's timeline.
//
// The processor and the state below belong to the GUI thread.
#pragma once

#include <windows.h>

#include <memory>

#include "platform/audio/audio_library.h"

// The engine numbers: the value of AppSettings::TempoAlgorithm and of
// TempoProcessor::GetAlgorithm.
enum TempoAlgorithm : int {
    TempoAlgorithmSoundTouch = 0,
    TempoAlgorithmRubberBandFaster = 1,  // Rubber Band R2
    TempoAlgorithmRubberBandFiner = 2,   // Rubber Band R3
    TempoAlgorithmSpeedy = 3,
};

// One time-stretch engine over a decoding source channel. Idle after
// construction (values stored, no engine), Ready after a successful Create,
// Idle again after Release.
class TempoProcessor {
  public:
    // Frees what Release frees.
    virtual ~TempoProcessor() = default;
    // Builds the engine over the source and returns the playback stream, 0
    // when it cannot be made (the processor then stays Idle). The tempo,
    // pitch and rate stored so far are applied.
    virtual HSTREAM Create(DWORD sourceChannel, float sampleRate) = 0;
    // Frees the playback stream and the engine and forgets the source.
    virtual void Release() = 0;
    // Each stores the value and applies it at once when the engine exists.
    virtual void SetTempo(float percent) = 0;
    virtual void SetPitch(float semitones) = 0;
    virtual void SetRate(float factor) = 0;
    virtual float GetTempo() = 0;
    virtual float GetPitch() = 0;
    virtual float GetRate() = 0;
    // True while the engine exists.
    virtual bool IsReady() = 0;
    virtual int GetAlgorithm() = 0;
    // Length and position on the source's timeline; 0.0 without a channel
    // or when the audio library reports an error.
    virtual double GetLength() = 0;
    virtual double GetPosition() = 0;
    // Seeks, dropping what was buffered, and goes on from the new place.
    virtual void SetPosition(double seconds) = 0;
    virtual DWORD GetSourceChannel() = 0;
};

struct TempoState {
    // The one live processor; null when none.
    std::unique_ptr<TempoProcessor> CurrentTempoProcessor;
    // The algorithm the next creation uses.
    int CurrentTempoAlgorithm = TempoAlgorithmSoundTouch;
    // The processor outlives the audio library, which is gone by the time
    // the process's objects are destroyed: it is left to the end of the
    // process rather than freeing streams of a library that no longer runs.
    ~TempoState() { CurrentTempoProcessor.release(); }
};

extern TempoState g_Tempo;

// A new Idle processor for an algorithm (tempo 0, pitch 0, rate 1, 44100 Hz):
// 1 and 2 the Rubber Band engines, 3 Speedy; every other number gives the
// SoundTouch engine. Null when it cannot be allocated.
std::unique_ptr<TempoProcessor> CreateTempoProcessor(int algorithm);

// The current processor, created for CurrentTempoAlgorithm when there is
// none. May be null; every caller tests it.
TempoProcessor* GetTempoProcessor();

// Releases and destroys the current processor; nothing when there is none.
void DestroyTempoProcessor();

// The algorithm of the next creation; a live processor is not changed.
void SetTempoAlgorithm(int algorithm);
