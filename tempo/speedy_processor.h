// The Speedy engine (algorithm 3): speech sped up or slowed down through a
// Sonic stream of the Speedy layer, with its nonlinear speedup when the
// NonlinearSpeedup setting is on. Built like the Rubber Band engine: blocks
// read from the decoding source, an output queue, a user stream whose
// procedure serves the queue on the update thread, one mutex per object.
#pragma once

#include <deque>
#include <mutex>
#include <vector>

#include "platform/speedy/speedy.h"
#include "tempo/tempo.h"

class SpeedyProcessor : public TempoProcessor {
public:
    ~SpeedyProcessor() override;
    HSTREAM Create(DWORD source, float sourceRate) override;
    void Release() override;
    void SetTempo(float percent) override;
    void SetPitch(float semitones) override;
    void SetRate(float factor) override;
    float GetTempo() override;
    float GetPitch() override;
    float GetRate() override;
    bool IsReady() override;
    int GetAlgorithm() override { return TempoAlgorithmSpeedy; }
    double GetLength() override;
    double GetPosition() override;
    void SetPosition(double seconds) override;
    DWORD GetSourceChannel() override;

    // The playback stream's procedure (user = the processor): fills the whole
    // buffer, adding BASS_STREAMPROC_END with the fill that empties the
    // queue once the source has ended or the Sonic stream is gone.
    static DWORD CALLBACK StreamProc(HSTREAM handle, void* buffer, DWORD length, void* user);

private:
    void ApplyParameters();
    bool ProcessBlock();
    void Drain();
    sonicStream NewSonicStream();

    DWORD sourceChannel = 0;
    HSTREAM outputStream = 0;
    sonicStream sonic = nullptr;
    float sampleRate = 44100.0f;
    int channels = 2;
    float tempo = 0.0f;
    float pitch = 0.0f;
    float rate = 1.0f;
    bool ended = false;
    bool nonlinear = true;
    std::mutex mutex;
    std::vector<float> readBuffer;
    std::vector<float> drainBuffer;
    std::deque<float> outputQueue;
};
