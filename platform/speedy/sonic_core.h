// The Sonic library itself, linked with its symbols renamed (every sonicX
// becomes sonicCore_sonicX, see CMakeLists.txt) so the Speedy layer can
// offer the Sonic names over it. Only speedy_stream.cpp uses these.
#pragma once

namespace sonic_core {

struct Stream;
Stream* Create(int sampleRate, int channels);
void Destroy(Stream* stream);
void SetSpeed(Stream* stream, float speed);
bool Write(Stream* stream, const float* samples, int frames);
int Read(Stream* stream, float* samples, int maxFrames);
bool Flush(Stream* stream);
// Output frames ready to be read.
int Available(Stream* stream);

// Input frames Sonic holds back before it processes: twice the longest
// pitch period it looks for.
int HeldBackFrames(int sampleRate);

}  // namespace sonic_core
