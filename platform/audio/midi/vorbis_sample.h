// The Ogg Vorbis samples of a compressed (version 3) SoundFont, decoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Appends the first channel of the Ogg Vorbis stream in bytes to out as
// 16-bit frames, at most maxFrames of them. False for anything that is not
// a complete stream, or one longer than maxFrames; out is then unchanged.
bool DecodeVorbisSample(const uint8_t* bytes, size_t size, size_t maxFrames, std::vector<int16_t>& out);
