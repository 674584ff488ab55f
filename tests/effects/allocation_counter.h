// Heap allocations of this test program: its own operator new counts every
// call, so a test can show that a piece of code allocates nothing.
#pragma once

#include <cstdint>

namespace dsp_test {
// Calls of operator new (every form) and operator delete since the start.
uint64_t HeapAllocations();
uint64_t HeapFrees();
}  // namespace dsp_test
