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
#include "tempo/queued_engine.h"

class SpeedyProcessor : public QueuedEngineProcessor {
  public:
    ~SpeedyProcessor() override;
    HSTREAM Create(DWORD source, float sourceRate) override;
    void Release() override;
    int GetAlgorithm() override { return TempoAlgorithmSpeedy; }
    void SetPosition(double seconds) override;

    // The playback stream's procedure (user = the processor): fills the whole
    // buffer, adding BASS_STREAMPROC_END with the fill that empties the
    // queue once the source has ended or the Sonic stream is gone.
    static DWORD CALLBACK StreamProc(HSTREAM handle, void* buffer, DWORD length, void* user);

  private:
    bool EngineExists() const override { return sonic != nullptr; }
    void ApplyParameters() override;
    bool ProcessBlock();
    void Drain();
    sonicStream NewSonicStream();

    sonicStream sonic = nullptr;
    bool nonlinear = true;
    std::vector<float> drainBuffer;
};
