// Bytes placed at the very end of a readable page, with a no-access page
// right after them: a reader that goes one byte past the length it was
// given faults at once instead of reading stray memory.
#pragma once

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

// A fault ends the test program with exit code 3 at once: left to Wine's
// debugger, a crashed program sometimes exits with 0 and would pass.
inline LONG WINAPI GuardedBytesFault(EXCEPTION_POINTERS* e) {
    std::fprintf(stderr, "fault 0x%08lx reading guarded bytes\n", e->ExceptionRecord->ExceptionCode);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

class GuardedBytes {
  public:
    explicit GuardedBytes(const std::string& bytes) : size_(bytes.size()) {
        static const bool faultHandler = (SetUnhandledExceptionFilter(GuardedBytesFault), true);
        (void)faultHandler;
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        page_ = info.dwPageSize;
        pages_ = (size_ + page_ - 1) / page_ + 1;
        base_ = static_cast<char*>(VirtualAlloc(nullptr, pages_ * page_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        if (!base_) throw std::runtime_error("VirtualAlloc failed");
        DWORD old;
        VirtualProtect(base_ + (pages_ - 1) * page_, page_, PAGE_NOACCESS, &old);
        data_ = base_ + (pages_ - 1) * page_ - size_;
        if (size_) std::memcpy(data_, bytes.data(), size_);
    }
    ~GuardedBytes() { VirtualFree(base_, 0, MEM_RELEASE); }
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;

    const void* data() const { return data_; }
    size_t size() const { return size_; }

  private:
    size_t size_;
    size_t page_ = 0;
    size_t pages_ = 0;
    char* base_ = nullptr;
    char* data_ = nullptr;
};
