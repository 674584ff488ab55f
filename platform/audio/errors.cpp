// Per-thread error codes, the one handle counter, and the conversion of
// narrow arguments.
#include "platform/audio/internal.h"
#include "platform/system/system.h"

#include <atomic>

namespace {
thread_local int t_error = BASS_OK;
std::atomic<DWORD> g_lastHandle{0};
}  // namespace

void AudioSetError(int code) { t_error = code; }

int BASS_ErrorGetCode() { return t_error; }

DWORD AudioNewHandle() {
    DWORD h;
    do h = ++g_lastHandle;
    while (h == 0);
    return h;
}

std::wstring AudioWideArgument(const void* text, DWORD flags) {
    if (flags & BASS_UNICODE) return static_cast<const wchar_t*>(text);
    return AnsiToWide(static_cast<const char*>(text));
}
