// The outputs behind the speech kit; only speech_kit.cpp includes this.
// Each output keeps its own state; COM is joined by the kit before any
// COM output is used.
#pragma once

// The screen reader's controller client library beside the program.
bool ReaderClientRunning();  // loads the library when needed; true when its reader runs
bool ReaderClientSpeak(const wchar_t* text);
bool ReaderClientCancel();
void ReaderClientUnload();

// The screen reader reached through its COM automation object.
bool AutomationReaderFind();     // true when its process runs and its object was made
bool AutomationReaderPresent();  // an object is held
// Both drop the object when the call fails, so a quit reader is let go.
bool AutomationReaderSay(const wchar_t* text, bool flush);
bool AutomationReaderStop();
void AutomationReaderRelease();

// A SAPI 5 voice on the calling thread.
bool SapiVoiceSpeak(const wchar_t* text, bool purgeBefore);
bool SapiVoiceStop();  // false when no voice was ever made
void SapiVoiceRelease();
