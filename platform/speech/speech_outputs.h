// The outputs behind the speech kit; only speech_kit.cpp includes this.
// Each output keeps its own state and is set up on first use.
#pragma once

// The screen reader's controller client library beside the program.
bool ReaderClientRunning();  // loads the library when needed; true when its reader runs
bool ReaderClientSpeak(const wchar_t* text);
bool ReaderClientCancel();
void ReaderClientUnload();

// A SAPI 5 voice on the calling thread.
bool SapiVoiceSpeak(const wchar_t* text, bool purgeBefore);
bool SapiVoiceStop();  // false when no voice was ever made
void SapiVoiceRelease();
