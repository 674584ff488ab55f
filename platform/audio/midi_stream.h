// Inside the audio library: MIDI streams, rendered by the synthesizer of
// bassmidi.dll (loaded from the lib folder on first use).
#pragma once

#include "platform/audio/ffmpeg_io.h"
#include "platform/audio/internal.h"

// True when the input's first bytes are a MIDI file's ("MThd", RIFF "RMID").
bool AudioInputIsMidi(const AudioByteInput& input);
// A MIDI stream over the input's bytes (read whole) with the default fonts,
// at freq Hz (0: 44100). 0 with the error set: BASS_ERROR_FILEFORM for a
// broken file (or one of more than kMaxMidiEvents events), BASS_ERROR_NOTAVAIL
// without the DLL, BASS_ERROR_NOFONT when no default font plays any of its
// notes, BASS_ERROR_MEM when it does not fit in memory.
HSTREAM AudioCreateMidiStream(const AudioByteInput& input, DWORD flags, DWORD freq, const AudioStreamInfo& info);
