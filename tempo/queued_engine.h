// What the engines whose playback stream is a user stream fed from a queue
// (Rubber Band, Speedy) have in common: the stored values, the source, the
// queue and the one mutex that keeps the update thread's fill apart from
// the GUI thread's calls. Each engine says whether it exists and how a
// changed value reaches it.
#pragma once

#include <deque>
#include <mutex>
#include <vector>

#include "tempo/tempo.h"

class QueuedEngineProcessor : public TempoProcessor {
  public:
    void SetTempo(float percent) override;
    void SetPitch(float semitones) override;
    void SetRate(float factor) override;
    float GetTempo() override;
    float GetPitch() override;
    float GetRate() override;
    bool IsReady() override;
    double GetLength() override;
    double GetPosition() override;
    DWORD GetSourceChannel() override;

  protected:
    // Both with the mutex held.
    virtual bool EngineExists() const = 0;
    virtual void ApplyParameters() = 0;

    DWORD sourceChannel = 0;
    HSTREAM outputStream = 0;
    float sampleRate = 44100.0f;
    int channels = 2;
    float tempo = 0.0f;
    float pitch = 0.0f;
    float rate = 1.0f;
    bool ended = false;
    std::mutex mutex;
    std::vector<float> readBuffer;
    std::deque<float> outputQueue;
};
