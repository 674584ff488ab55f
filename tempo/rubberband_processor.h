// The Rubber Band engines (R2 "faster" for algorithm 1, R3 "finer" for
// algorithm 2): a real-time RubberBandStretcher fed with blocks of float
// samples read from the decoding source; its output waits in a queue that
// the playback stream's procedure serves. The procedure runs on the audio
// library's update thread, every other member on the GUI thread; one mutex
// keeps them apart for a whole fill.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "settings/settings.h"
#include "tempo/queued_engine.h"

namespace RubberBand {
class RubberBandStretcher;
}

// The stretcher options for an engine (1 or 2) and the [RubberBand]
// settings: real-time, no threads of its own, the engine, then one option
// per group whose setting asks for one (the transient, detector, phase and
// smoothing groups only with the faster engine).
int RubberBandOptions(int engine, const AppSettings& settings);

class RubberBandProcessor : public QueuedEngineProcessor {
  public:
    explicit RubberBandProcessor(int engine);
    ~RubberBandProcessor() override;
    HSTREAM Create(DWORD source, float sourceRate) override;
    void Release() override;
    int GetAlgorithm() override { return engine; }
    void SetPosition(double seconds) override;

    // The playback stream's procedure (user = the processor): fills the whole
    // buffer, adding BASS_STREAMPROC_END with the fill that empties the
    // queue once the source has ended or the stretcher is gone.
    static DWORD CALLBACK StreamProc(HSTREAM handle, void* buffer, DWORD length, void* user);

  private:
    bool EngineExists() const override { return stretcher != nullptr; }
    HSTREAM BuildEngine(DWORD source, float sourceRate);  // mutex held
    void PreparePlans();
    void ApplyParameters() override;
    bool ProcessBlock();
    void QueueAvailable();
    void DrainFinalOutput();
    void FreeEngine();

    std::unique_ptr<RubberBand::RubberBandStretcher> stretcher;
    const int engine;
    std::vector<float*> inputPointers;
    std::vector<float*> outputPointers;
    std::vector<std::vector<float>> inputBuffers;
    std::vector<std::vector<float>> outputBuffers;
};
