// Heap allocations of this test program: its own operator new counts every
// call, so a test can show that a piece of code allocates nothing, and can
// be made to fail, so a test can run code out of memory.
#pragma once

#include <cstdint>

namespace dsp_test {
// Calls of operator new (every form) and operator delete since the start.
uint64_t HeapAllocations();
uint64_t HeapFrees();
// While on, every throwing operator new of the calling thread throws
// std::bad_alloc, as when memory has run out; the nothrow forms still
// allocate. Other threads are not affected.
void SetThreadAllocationsFail(bool fail);
}  // namespace dsp_test
