// Per-thread error codes and the one handle counter.
#include "platform/audio/internal.h"

#include <atomic>

namespace {
thread_local int t_error = BASS_OK;
std::atomic<DWORD> g_lastHandle{0};
}  // namespace

void AudioSetError(int code) { t_error = code; }

int BASS_ErrorGetCode() { return t_error; }

DWORD AudioNewHandle() {
    DWORD h;
    do h = ++g_lastHandle; while (h == 0);
    return h;
}
