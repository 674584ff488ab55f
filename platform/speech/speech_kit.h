// The speech kit: hands texts to the user's screen reader, and only to it.
//
// Each text goes to the first of these that takes it:
//  1. The screen reader behind the controller client library beside the
//     program ("nvdaControllerClient64.dll" in the exe's folder), when the
//     client says its reader runs. Asked at every text (a cheap call into
//     the reader). When it refuses a text, the text goes on to 2.
//  2. The screen reader driven by COM automation: found by its process
//     "jfw.exe", then reached through its automation object
//     ("FreedomSci.JawsApi"; SayString with flush for interruption,
//     StopSpeech). The object is made once, when the kit starts, and kept;
//     a failed call drops it, the text goes on to 3, and the reader is
//     looked for again at the next text. While no object is held the
//     process is looked for again at most every few seconds, never once
//     per text.
//  3. A SAPI 5 voice, only when neither reader took the text, so nobody
//     hears a second voice talking over their reader.
// With none of them the kit is silent: nothing is shown and the calls
// return false.
//
// Call from the GUI thread only: the kit joins COM apartment-threaded there
// and the automation object and the SAPI voice live there.
#pragma once

// Joins COM and looks for the running screen reader. Called once when
// speech begins; a say without it starts the kit itself.
void SpeechKitStart();

// Speaks text (zero-terminated UTF-16). With interrupt, speech in progress is
// cancelled first. Returns at once; the reader speaks on its own. True when
// some output took the text.
bool SpeechKitSay(const wchar_t* text, bool interrupt);

// Silences speech in progress. True when some output was told to stop.
bool SpeechKitStop();

// Releases the automation object, SAPI, the client library and COM. Safe to
// call twice; a later SpeechKitSay starts over.
void SpeechKitShutdown();
