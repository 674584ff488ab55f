// LATER: the MIDI renderer. Until it is built its calls fail with
// BASS_ERROR_NOTAVAIL, so callers take their failure paths.
#include "platform/audio/internal.h"

// Until the MIDI renderer exists a MIDI file is a format that is not enabled.
HSTREAM BASS_MIDI_StreamCreateFile(BOOL, const void*, QWORD, QWORD, DWORD, DWORD) {
    return AudioFail(BASS_ERROR_FILEFORM, 0u);
}
HSOUNDFONT BASS_MIDI_FontInit(const void*, DWORD) { return AudioFail(BASS_ERROR_NOTAVAIL, 0u); }
BOOL BASS_MIDI_FontFree(HSOUNDFONT) { return AudioFail(BASS_ERROR_HANDLE, FALSE); }
BOOL BASS_MIDI_StreamSetFonts(HSTREAM, const BASS_MIDI_FONT*, DWORD) { return AudioFail(BASS_ERROR_NOTAVAIL, FALSE); }
