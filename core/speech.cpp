#include "core/speech.h"

#include "core/commands.h"
#include "core/shell_state.h"
#include "core/text_utils.h"
#include "platform/speech/speech_kit.h"

SpeechMailbox g_Speech;

void SpeakText(const char* text, bool interrupt) {
    if (!g_Speech.active || g_Shell.MainWindow == nullptr) return;
    g_Speech.text = text != nullptr ? text : "";
    g_Speech.interrupt = interrupt;
    PostMessageW(g_Shell.MainWindow, WM_USER_SPEAK, 0, 0);
}

void SpeakString(const std::string& text, bool interrupt) { SpeakText(text.c_str(), interrupt); }

void SpeakPendingText() {
    if (!g_Speech.active || g_Speech.text.empty()) return;
    if (g_Speech.interrupt) SpeechKitStop();
    std::wstring wide = Utf8ToWide(g_Speech.text);
    SpeechKitSay(wide.c_str(), g_Speech.interrupt);
    // Emptied whether or not a screen reader took the text: there is no retry.
    g_Speech.text.clear();
}

bool InitSpeech(HWND) {
    // Finds the running screen reader now, so the first text costs no search.
    SpeechKitStart();
    g_Speech.active = true;
    return true;
}

void ShutdownSpeech() {
    if (!g_Speech.active) return;
    SpeechKitStop();
    SpeechKitShutdown();
    g_Speech.active = false;
    g_Speech.text.clear();
}
