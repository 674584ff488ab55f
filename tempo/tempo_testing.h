// Test hooks of the tempo processor factory: a test puts its own engine in
// place of one algorithm (an engine whose Create fails, say) and counts how
// often the factory made it.
#pragma once

#include <memory>

#include "tempo/tempo.h"

using TempoEngineMaker = std::unique_ptr<TempoProcessor> (*)(int algorithm);

// From now on CreateTempoProcessor(algorithm) calls maker; null puts the
// program's own engine back.
void SetTempoEngineForTesting(int algorithm, TempoEngineMaker maker);
