// Routes each request to the screen reader when one runs, else to SAPI.
#include "platform/speech/speech_kit.h"

#include "platform/speech/speech_outputs.h"

bool SpeechKitSay(const wchar_t* text, bool interrupt) {
  if (!text) return false;
  if (ReaderClientRunning()) {
    if (interrupt) ReaderClientCancel();
    if (ReaderClientSpeak(text)) return true;
  }
  return SapiVoiceSpeak(text, interrupt);
}

bool SpeechKitStop() {
  // Both are told: speech may still run in SAPI from before the reader started.
  bool stopped = ReaderClientRunning() && ReaderClientCancel();
  if (SapiVoiceStop()) stopped = true;
  return stopped;
}

void SpeechKitShutdown() {
  SapiVoiceRelease();
  ReaderClientUnload();
}
