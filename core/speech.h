// The speech mailbox. Every announcement of the program goes through
// SpeakText or SpeakString: the text waits in a one-slot mailbox and the
// main window speaks it when it handles WM_USER_SPEAK. A newer text replaces
// one not yet spoken, so a burst of announcements in one handler ends in the
// last one alone, and no command handler ever waits for speech.
//
// GUI thread only; code on audio threads posts a message instead.
#pragma once

#include <windows.h>

#include <string>

struct SpeechMailbox {
    std::string text;       // UTF-8; empty means nothing is pending
    bool interrupt = true;  // whether the pending text cuts off speech in progress
    bool active = false;    // speech allowed: from InitSpeech to ShutdownSpeech
};

extern SpeechMailbox g_Speech;

// Leaves a zero-terminated UTF-8 text in the mailbox and posts WM_USER_SPEAK
// to the main window. Does nothing while speech is not active or there is no
// main window; the text is dropped, not kept for later. Every caller passes
// interrupt = true.
void SpeakText(const char* text, bool interrupt = true);
// The same for a string; the characters up to its first zero byte are taken.
void SpeakString(const std::string& text, bool interrupt = true);

// The WM_USER_SPEAK handler: stops speech in progress when the pending text
// interrupts, hands the text to the screen reader and empties the mailbox.
// An empty mailbox does nothing, so speech in progress goes on.
void SpeakPendingText();

// Allows speech from now on; called once in WM_CREATE. Returns true.
bool InitSpeech(HWND window);
// Stops speech in progress and ends the time in which speech is allowed;
// called in WM_DESTROY after the audio library is freed.
void ShutdownSpeech();
