/*
 * Holds this program's GetFileAttributesW to the plain-path limit by rewriting the executable's
 * import slots. The constructor points each slot that holds the kernel32 export at
 * LimitedGetFileAttributesW, and the destructor points them back. The limited version reaches the
 * real function through GetProcAddress, which reads the export and not the rewritten slots.
 */
#include "tests/support/plain_path_limit.h"

#include <windows.h>

#include <cwchar>

namespace {

using GetFileAttributesProc = DWORD(WINAPI*)(LPCWSTR);

GetFileAttributesProc RealGetFileAttributesW() {
    return reinterpret_cast<GetFileAttributesProc>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetFileAttributesW")));
}

DWORD WINAPI LimitedGetFileAttributesW(LPCWSTR path) {
    // MAX_PATH is 260, so a plain path of 260 characters is refused and one of 259 is passed on.
    // Any path starting "\\?\" passes whatever its length, and so does a null path.
    if (path != nullptr && std::wcsncmp(path, L"\\\\?\\", 4) != 0 && std::wcslen(path) >= MAX_PATH) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    return RealGetFileAttributesW()(path);
}

// Points every import slot of the executable that holds from at to; true
// when there was one.
bool Redirect(ULONG_PTR from, ULONG_PTR to) {
    auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (from == 0 || imports.VirtualAddress == 0) return false;
    bool found = false;
    // The descriptors end at one with no Name, and each slot list ends at a zero slot.
    // FirstThunk's slots hold the bound addresses the program calls through.
    for (auto* module = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); module->Name;
         ++module) {
        for (auto* slot = reinterpret_cast<IMAGE_THUNK_DATA*>(base + module->FirstThunk); slot->u1.Function; ++slot) {
            if (slot->u1.Function != from) continue;
            DWORD protection = 0;
            // The slot's page is made writable only for the write and then given back its
            // protection. A slot that cannot be unprotected is skipped and does not count as
            // found.
            if (!VirtualProtect(&slot->u1.Function, sizeof(slot->u1.Function), PAGE_READWRITE, &protection)) continue;
            slot->u1.Function = to;
            VirtualProtect(&slot->u1.Function, sizeof(slot->u1.Function), protection, &protection);
            found = true;
        }
    }
    return found;
}

}  // namespace

// active_ is true only if at least one slot was redirected; a failed GetProcAddress lookup gives 0
// and redirects nothing.
PlainPathLimit::PlainPathLimit()
    : active_(Redirect(reinterpret_cast<ULONG_PTR>(RealGetFileAttributesW()),
                       reinterpret_cast<ULONG_PTR>(&LimitedGetFileAttributesW))) {}

PlainPathLimit::~PlainPathLimit() {
    if (active_)
        Redirect(reinterpret_cast<ULONG_PTR>(&LimitedGetFileAttributesW),
                 reinterpret_cast<ULONG_PTR>(RealGetFileAttributesW()));
}
