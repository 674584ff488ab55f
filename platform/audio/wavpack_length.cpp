/*
 * Finds the end of a WavPack stream from a buffer of its last bytes, trying 32-byte block headers
 * from the end backwards and answering from the first that fits wholly, passes the size, parity
 * and version checks and carries samples.
 */
#include "platform/audio/wavpack_length.h"

#include <cstring>

namespace {

uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

constexpr size_t kHeaderBytes = 32;

}  // namespace

int64_t WavPackEndFromTail(const uint8_t* data, size_t size) {
    if (!data || size < kHeaderBytes) return -1;
    for (size_t at = size - kHeaderBytes + 1; at-- > 0;) {
        const uint8_t* h = data + at;
        if (std::memcmp(h, "wvpk", 4) != 0) continue;
        uint32_t blockSize = Le32(h + 4);  // bytes after these eight
        uint16_t version = uint16_t(h[8] | h[9] << 8);
        if (blockSize < kHeaderBytes - 8 || (blockSize & 1) || version < 0x402 || version > 0x410) continue;
        if (blockSize > size - at - 8) continue;  // cut short: an earlier block is the last whole one
        uint32_t samples = Le32(h + 20);
        if (samples == 0 || samples == 0xFFFFFFFFu) continue;  // blocks of metadata only
        // A 40-bit start index: low 32 bits at offset 16, top byte at offset 10.
        uint64_t index = uint64_t(Le32(h + 16)) | uint64_t(h[10]) << 32;
        return static_cast<int64_t>(index + samples);
    }
    return -1;
}
