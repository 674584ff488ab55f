// Sonic's header under the renamed symbols of the linked library.
#include "platform/speedy/sonic_core.h"

// These defines rename the names in sonic.h before it is included, so its declarations name the
// renamed symbols the linked library exports.
#define sonicStreamStruct sonicCore_sonicStreamStruct
#define sonicCreateStream sonicCore_sonicCreateStream
#define sonicDestroyStream sonicCore_sonicDestroyStream
#define sonicWriteFloatToStream sonicCore_sonicWriteFloatToStream
#define sonicWriteShortToStream sonicCore_sonicWriteShortToStream
#define sonicWriteUnsignedCharToStream sonicCore_sonicWriteUnsignedCharToStream
#define sonicReadFloatFromStream sonicCore_sonicReadFloatFromStream
#define sonicReadShortFromStream sonicCore_sonicReadShortFromStream
#define sonicReadUnsignedCharFromStream sonicCore_sonicReadUnsignedCharFromStream
#define sonicFlushStream sonicCore_sonicFlushStream
#define sonicSamplesAvailable sonicCore_sonicSamplesAvailable
#define sonicGetSpeed sonicCore_sonicGetSpeed
#define sonicSetSpeed sonicCore_sonicSetSpeed
#define sonicGetPitch sonicCore_sonicGetPitch
#define sonicSetPitch sonicCore_sonicSetPitch
#define sonicGetRate sonicCore_sonicGetRate
#define sonicSetRate sonicCore_sonicSetRate
#define sonicGetVolume sonicCore_sonicGetVolume
#define sonicSetVolume sonicCore_sonicSetVolume
#define sonicGetChordPitch sonicCore_sonicGetChordPitch
#define sonicSetChordPitch sonicCore_sonicSetChordPitch
#define sonicGetQuality sonicCore_sonicGetQuality
#define sonicSetQuality sonicCore_sonicSetQuality
#define sonicGetSampleRate sonicCore_sonicGetSampleRate
#define sonicSetSampleRate sonicCore_sonicSetSampleRate
#define sonicGetNumChannels sonicCore_sonicGetNumChannels
#define sonicSetNumChannels sonicCore_sonicSetNumChannels
#define sonicChangeFloatSpeed sonicCore_sonicChangeFloatSpeed
#define sonicChangeShortSpeed sonicCore_sonicChangeShortSpeed
extern "C" {
#include <sonic.h>
}

namespace sonic_core {

namespace {
// Stream is declared but never defined; pointers are only cast to and from the library's
// sonicStream. So every Stream* passed in must come from Create.
sonicStream Of(Stream* s) { return reinterpret_cast<sonicStream>(s); }
}  // namespace

Stream* Create(int sampleRate, int channels) {
    return reinterpret_cast<Stream*>(sonicCreateStream(sampleRate, channels));
}
void Destroy(Stream* s) { sonicDestroyStream(Of(s)); }
void SetSpeed(Stream* s, float speed) { sonicSetSpeed(Of(s), speed); }
// Sonic does not write to the samples it is given.
bool Write(Stream* s, const float* samples, int frames) {
    // The library's nonzero result is reported as true.
    return sonicWriteFloatToStream(Of(s), const_cast<float*>(samples), frames) != 0;
}
int Read(Stream* s, float* samples, int maxFrames) { return sonicReadFloatFromStream(Of(s), samples, maxFrames); }
// Pushes the input held back so far through the stream, so it can be read.
bool Flush(Stream* s) { return sonicFlushStream(Of(s)) != 0; }
int Available(Stream* s) { return sonicSamplesAvailable(Of(s)); }
// The division is integer division, truncated before doubling, so the result is always even.
int HeldBackFrames(int sampleRate) { return 2 * (sampleRate / SONIC_MIN_PITCH); }

}  // namespace sonic_core
