// The factory of tempo processors and the one current processor.
#include "tempo/rubberband_processor.h"
#include "tempo/soundtouch_processor.h"
#include "tempo/speedy_processor.h"
#include "tempo/tempo.h"
#include "tempo/tempo_testing.h"

#include <new>

TempoState g_Tempo;

namespace {

std::unique_ptr<TempoProcessor> MakeSoundTouch(int) {
    // The nothrow new yields null on allocation failure, so callers get an empty pointer instead
    // of an exception.
    return std::unique_ptr<TempoProcessor>(new (std::nothrow) SoundTouchProcessor());
}

// Serves both 1 and 2; the number passed on selects the engine.
std::unique_ptr<TempoProcessor> MakeRubberBand(int algorithm) {
    return std::unique_ptr<TempoProcessor>(new (std::nothrow) RubberBandProcessor(algorithm));
}

std::unique_ptr<TempoProcessor> MakeSpeedy(int) {
    return std::unique_ptr<TempoProcessor>(new (std::nothrow) SpeedyProcessor());
}

// The engines by algorithm number; every unknown number gives the
// SoundTouch engine.
struct TempoEngine {
    int algorithm;
    TempoEngineMaker make;
};
const TempoEngine kEngines[] = {
    {TempoAlgorithmSoundTouch, MakeSoundTouch},
    {TempoAlgorithmRubberBandFaster, MakeRubberBand},
    {TempoAlgorithmRubberBandFiner, MakeRubberBand},
    {TempoAlgorithmSpeedy, MakeSpeedy},
};

constexpr int kTestSlots = 4;
// One maker per algorithm 0 to 3; a null slot uses the built-in table.
TempoEngineMaker g_testMakers[kTestSlots] = {};

}  // namespace

void SetTempoEngineForTesting(int algorithm, TempoEngineMaker maker) {
    // Numbers outside 0 to 3 are ignored.
    if (algorithm >= 0 && algorithm < kTestSlots) g_testMakers[algorithm] = maker;
}

std::unique_ptr<TempoProcessor> CreateTempoProcessor(int algorithm) {
    // A test maker takes precedence over the built-in engine.
    if (algorithm >= 0 && algorithm < kTestSlots && g_testMakers[algorithm]) return g_testMakers[algorithm](algorithm);
    for (const TempoEngine& engine : kEngines)
        if (engine.algorithm == algorithm) return engine.make(algorithm);
    // Unknown numbers, such as −1 or 7, give SoundTouch.
    return MakeSoundTouch(algorithm);
}

TempoProcessor* GetTempoProcessor() {
    // Created lazily, so if allocation fails it stays null and the next call tries again.
    if (!g_Tempo.CurrentTempoProcessor)
        g_Tempo.CurrentTempoProcessor = CreateTempoProcessor(g_Tempo.CurrentTempoAlgorithm);
    return g_Tempo.CurrentTempoProcessor.get();
}

void DestroyTempoProcessor() {
    if (!g_Tempo.CurrentTempoProcessor) return;
    g_Tempo.CurrentTempoProcessor->Release();
    g_Tempo.CurrentTempoProcessor.reset();
}

// Only stored; a live processor keeps its engine until it is destroyed.
void SetTempoAlgorithm(int algorithm) { g_Tempo.CurrentTempoAlgorithm = algorithm; }
