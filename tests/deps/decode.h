// Decodes a whole audio file with libavformat/libavcodec, down-mixed to mono
// float by libswresample.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace deps_test {

struct Decoded {
    std::string error;    // empty when the file decoded
    std::string decoder;  // FFmpeg's name of the decoder used
    int rate = 0;
    int channels = 0;
    std::vector<float> mono;
};

Decoded DecodeFile(const std::string& path);

// The byte count of the "data" chunk as a RIFF WAV file's header states it
// (the first bytes of the file; it reads no further than size), or -1 when
// the bytes hold no RIFF header with a data chunk.
long long WavStatedDataBytes(const char* bytes, size_t size);

}  // namespace deps_test
