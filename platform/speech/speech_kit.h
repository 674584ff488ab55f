// The speech kit: hands texts to the user's screen reader.
//
// It speaks through the screen reader's controller client library found
// beside the program ("nvdaControllerClient64.dll" in the exe's folder) when
// that reader is running, and through SAPI 5 otherwise. With neither it is
// silent: nothing is shown and the calls return false.
//
// Call from the GUI thread only (SAPI's COM apartment is set up on the thread
// that speaks first).
#pragma once

// Speaks text (zero-terminated UTF-16). With interrupt, speech in progress is
// cancelled first. Returns at once; the reader speaks on its own. True when
// some output took the text.
bool SpeechKitSay(const wchar_t* text, bool interrupt);

// Silences speech in progress. True when some output was told to stop.
bool SpeechKitStop();

// Releases SAPI, COM and the client library. Safe to call twice; a later
// SpeechKitSay starts over.
void SpeechKitShutdown();
