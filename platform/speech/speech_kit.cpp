#include "platform/speech/speech_kit.h"

// Filled in below by the screen-reader client and SAPI outputs.
bool SpeechKitSay(const wchar_t*, bool) { return false; }
bool SpeechKitStop() { return false; }
void SpeechKitShutdown() {}
