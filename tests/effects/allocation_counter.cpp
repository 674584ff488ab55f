/*
 * Replaces the global operator new and delete for the whole test program. Every allocation form
 * ends in Allocate, which bumps a relaxed atomic counter and calls malloc. Every delete of a
 * non-null pointer bumps the free counter before calling free. A thread-local flag makes only the
 * throwing forms of the calling thread throw std::bad_alloc.
 */
#include "tests/effects/allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<uint64_t> g_allocations{0};
std::atomic<uint64_t> g_frees{0};
thread_local bool t_failing = false;

void* Allocate(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // A request for zero bytes becomes malloc(1), so a zero-size new still gets its own non-null
    // pointer.
    void* p = std::malloc(size ? size : 1);
    return p;
}
}  // namespace

namespace dsp_test {
uint64_t HeapAllocations() { return g_allocations.load(); }
uint64_t HeapFrees() { return g_frees.load(); }
void SetThreadAllocationsFail(bool fail) { t_failing = fail; }
}  // namespace dsp_test

void* operator new(std::size_t size) {
    // This check comes before Allocate, so a forced failure is not counted as an allocation.
    if (t_failing) throw std::bad_alloc();
    void* p = Allocate(size);
    if (!p) throw std::bad_alloc();
    return p;
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept {
    // A null pointer is freed without being counted, so frees count only real blocks.
    if (p) g_frees.fetch_add(1, std::memory_order_relaxed);
    std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { operator delete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { operator delete(p); }
