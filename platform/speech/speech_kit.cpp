// Routes each request to the first output in the order of speech_kit.h.
#include "platform/speech/speech_kit.h"

#include <windows.h>
#include <objbase.h>

#include "platform/speech/speech_outputs.h"

namespace {

// While no automation object is held, the reader's process is looked for
// again at most this often, so a reader started (or restarted) after us is
// found without a process walk for every text.
const DWORD kLookAgainMs = 5000;

struct SpeechKit {
    bool started = false;
    bool comOwned = false;  // our CoInitializeEx succeeded and must be balanced
    bool lookNow = false;   // the automation object failed: look at the next say
    DWORD lastLook = 0;     // tick of the last look for the automation reader
};

SpeechKit s_Kit;

void LookForAutomationReader() {
    AutomationReaderFind();
    s_Kit.lastLook = GetTickCount();
    s_Kit.lookNow = false;
}

bool AutomationReaderReady() {
    if (AutomationReaderPresent()) return true;
    if (s_Kit.lookNow || GetTickCount() - s_Kit.lastLook >= kLookAgainMs) LookForAutomationReader();
    return AutomationReaderPresent();
}

}  // namespace

void SpeechKitStart() {
    if (s_Kit.started) return;
    s_Kit.started = true;
    HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // S_FALSE means COM was already joined here; it still needs balancing.
    // RPC_E_CHANGED_MODE means the thread is in another apartment: usable,
    // but not ours to leave.
    s_Kit.comOwned = SUCCEEDED(hr);
    ReaderClientRunning();  // loads the client library once
    LookForAutomationReader();
}

bool SpeechKitSay(const wchar_t* text, bool interrupt) {
    if (!text) return false;
    SpeechKitStart();
    if (ReaderClientRunning()) {
        if (interrupt) ReaderClientCancel();
        if (ReaderClientSpeak(text)) return true;
    }
    if (AutomationReaderReady()) {
        if (AutomationReaderSay(text, interrupt)) return true;
        // The object is gone; this text goes on down the order.
        s_Kit.lookNow = true;
    }
    return SapiVoiceSpeak(text, interrupt);
}

bool SpeechKitStop() {
    // Every output in use is told: speech may still run in one from before
    // another reader started.
    bool stopped = ReaderClientRunning() && ReaderClientCancel();
    if (AutomationReaderPresent()) {
        if (AutomationReaderStop()) {
            stopped = true;
        } else {
            s_Kit.lookNow = true;
        }
    }
    if (SapiVoiceStop()) stopped = true;
    return stopped;
}

void SpeechKitShutdown() {
    AutomationReaderRelease();
    SapiVoiceRelease();
    ReaderClientUnload();
    if (s_Kit.comOwned) CoUninitialize();
    s_Kit = SpeechKit();
}
