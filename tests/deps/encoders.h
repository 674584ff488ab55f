// Compressed fixtures made by the encoders we build (LAME, libFLAC,
// libvorbis over libogg) from generated mono float samples.
#pragma once

#include <string>
#include <vector>

namespace deps_test {

// Each returns false (and leaves no promise about the file) when the
// encoder fails.
bool WriteMp3(const std::string& path, const std::vector<float>& mono, int rate);
bool WriteFlac(const std::string& path, const std::vector<float>& mono, int rate);
bool WriteOggVorbis(const std::string& path, const std::vector<float>& mono, int rate);

}  // namespace deps_test
