// The factory of tempo processors and the one current processor.
#include "tempo/soundtouch_processor.h"
#include "tempo/tempo.h"
#include "tempo/tempo_testing.h"

#include <new>

TempoState g_Tempo;

namespace {

std::unique_ptr<TempoProcessor> MakeSoundTouch(int) {
    return std::unique_ptr<TempoProcessor>(new (std::nothrow) SoundTouchProcessor());
}

// The engines by algorithm number. The Rubber Band engines (1 and 2) and
// Speedy (3) join this table as they become part of the program; until then
// those numbers, like every unknown one, give the SoundTouch engine.
struct TempoEngine {
    int algorithm;
    TempoEngineMaker make;
};
const TempoEngine kEngines[] = {
    {TempoAlgorithmSoundTouch, MakeSoundTouch},
};

constexpr int kTestSlots = 4;
TempoEngineMaker g_testMakers[kTestSlots] = {};

}  // namespace

void SetTempoEngineForTesting(int algorithm, TempoEngineMaker maker) {
    if (algorithm >= 0 && algorithm < kTestSlots) g_testMakers[algorithm] = maker;
}

std::unique_ptr<TempoProcessor> CreateTempoProcessor(int algorithm) {
    if (algorithm >= 0 && algorithm < kTestSlots && g_testMakers[algorithm]) return g_testMakers[algorithm](algorithm);
    for (const TempoEngine& engine : kEngines)
        if (engine.algorithm == algorithm) return engine.make(algorithm);
    return MakeSoundTouch(algorithm);
}

TempoProcessor* GetTempoProcessor() {
    if (!g_Tempo.CurrentTempoProcessor)
        g_Tempo.CurrentTempoProcessor = CreateTempoProcessor(g_Tempo.CurrentTempoAlgorithm);
    return g_Tempo.CurrentTempoProcessor.get();
}

void DestroyTempoProcessor() {
    if (!g_Tempo.CurrentTempoProcessor) return;
    g_Tempo.CurrentTempoProcessor->Release();
    g_Tempo.CurrentTempoProcessor.reset();
}

void SetTempoAlgorithm(int algorithm) { g_Tempo.CurrentTempoAlgorithm = algorithm; }
