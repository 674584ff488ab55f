// The length of a WavPack file whose header does not state it: every block
// carries its first sample's index and its sample count, so the last block
// that holds samples ends where the file does.
#pragma once

#include <cstddef>
#include <cstdint>

// Scans data (the last bytes of the file, which may begin inside a block)
// backwards for the last whole, plausible block header with samples and
// gives its end (index + count, in the stream's samples); -1 when none.
int64_t WavPackEndFromTail(const uint8_t* data, size_t size);
