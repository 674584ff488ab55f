/*
 * Walks x64 stacks with the modules' unwind tables into fixed arrays, and prints each frame as its
 * address, module base name and offset. PrintStackFrom walks one given context.
 * PrintAllOtherThreadStacks lists this process's threads and sizes all its storage first. It then
 * suspends each thread only while reading its context and walking it, and prints nothing until
 * every thread has been resumed.
 */
#include "tests/support/stack_trace.h"

#include <tlhelp32.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int kMaxFrames = 48;

// True only when the whole range lies in one committed region without no-access or guard
// protection: 8 bytes starting 8 before the region's end pass, while 8 bytes starting 4 before it
// fail.
bool Readable(DWORD64 address, size_t bytes) {
    MEMORY_BASIC_INFORMATION info;
    if (!VirtualQuery(reinterpret_cast<void*>(address), &info, sizeof(info))) return false;
    if (info.State != MEM_COMMIT || (info.Protect & (PAGE_NOACCESS | PAGE_GUARD))) return false;
    return address + bytes <= reinterpret_cast<DWORD64>(info.BaseAddress) + info.RegionSize;
}

// Walks the stack into `frames`; returns how many it found.
int WalkStack(CONTEXT context, DWORD64* frames) {
    int count = 0;
    // Stops at kMaxFrames, at a zero instruction pointer, or before reading a stack slot that is
    // not readable.
    while (count < kMaxFrames && context.Rip != 0 && Readable(context.Rsp, sizeof(DWORD64))) {
        frames[count++] = context.Rip;
        DWORD64 imageBase = 0;
        PRUNTIME_FUNCTION function = RtlLookupFunctionEntry(context.Rip, &imageBase, nullptr);
        const DWORD64 oldSp = context.Rsp;
        if (function) {
            void* handlerData = nullptr;
            DWORD64 establisher = 0;
            // Rewrites the context in place to the caller's registers; UNW_FLAG_NHANDLER runs no
            // exception handler.
            RtlVirtualUnwind(UNW_FLAG_NHANDLER, imageBase, context.Rip, function, &context, &handlerData,
                             &establisher, nullptr);
        } else {
            // A leaf function: its return address is on top of the stack.
            context.Rip = *reinterpret_cast<DWORD64*>(context.Rsp);
            context.Rsp += sizeof(DWORD64);
        }
        // A caller's frame lies at a higher address, so each step must raise Rsp; this check also
        // ends a loop through a corrupt chain.
        if (context.Rsp <= oldSp) break;  // no progress: the stack is broken
    }
    return count;
}

void PrintFrames(std::FILE* out, const DWORD64* frames, int count) {
    for (int i = 0; i < count; ++i) {
        HMODULE module = nullptr;
        char name[MAX_PATH] = "?";
        // When no module holds the address, module stays null and the name stays "?", so the
        // printed offset is the absolute address.
        if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                               reinterpret_cast<LPCSTR>(frames[i]), &module)) {
            char path[MAX_PATH];
            DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
            // A length of MAX_PATH means a truncated path, and the name then stays "?".
            if (length > 0 && length < MAX_PATH) {
                const char* base = path;
                for (const char* p = path; *p; ++p)
                    if (*p == '\\' || *p == '/') base = p + 1;
                lstrcpynA(name, base, MAX_PATH);
            }
        }
        // For example, frame 0x140001234 in a module loaded at 0x140000000 prints as +0x1234.
        const DWORD64 offset = frames[i] - reinterpret_cast<DWORD64>(module);
        std::fprintf(out, "  #%-2d 0x%016llx %s+0x%llx\n", i, static_cast<unsigned long long>(frames[i]), name,
                     static_cast<unsigned long long>(offset));
    }
    std::fflush(out);
}

}  // namespace

void PrintStackFrom(std::FILE* out, const CONTEXT& context) {
    DWORD64 frames[kMaxFrames];
    PrintFrames(out, frames, WalkStack(context, frames));
}

void PrintAllOtherThreadStacks(std::FILE* out) {
    struct ThreadStack {
        DWORD id;
        int count;
        DWORD64 frames[kMaxFrames];
    };
    const DWORD self = GetCurrentThreadId(), process = GetCurrentProcessId();
    std::vector<DWORD> ids;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == process && entry.th32ThreadID != self) ids.push_back(entry.th32ThreadID);
    CloseHandle(snapshot);

    std::vector<ThreadStack> stacks(ids.size());  // made before any thread is suspended
    for (size_t i = 0; i < ids.size(); ++i) {
        stacks[i].id = ids[i];
        stacks[i].count = 0;
        HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT | THREAD_QUERY_INFORMATION, FALSE, ids[i]);
        if (!thread) continue;
        // A thread that cannot be opened or suspended keeps a count of 0 and is printed with its
        // header only.
        if (SuspendThread(thread) != static_cast<DWORD>(-1)) {
            CONTEXT context{};
            context.ContextFlags = CONTEXT_FULL;
            if (GetThreadContext(thread, &context)) stacks[i].count = WalkStack(context, stacks[i].frames);
            ResumeThread(thread);
        }
        CloseHandle(thread);
    }
    for (const ThreadStack& stack : stacks) {
        std::fprintf(out, "thread %lu:\n", static_cast<unsigned long>(stack.id));
        PrintFrames(out, stack.frames, stack.count);
    }
}
