// Decodes a whole audio file with libavformat/libavcodec, down-mixed to mono
// float by libswresample.
#pragma once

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

}  // namespace deps_test
