// The audio library's tag readers over any file bytes: no read past the
// data, no crash, and every list block they give is well formed (non-empty
// "KEY=value" strings, each zero-terminated, ended by an empty string).
#include <cstring>

#include "platform/audio/tag_readers.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

void CheckListBlock(const std::vector<char>& block) {
    if (block.empty()) return;
    FUZZ_CHECK(block.size() >= 2 && block.back() == '\0');
    size_t pos = 0;
    while (block[pos] != '\0') {
        const void* zero = std::memchr(block.data() + pos, 0, block.size() - pos);
        FUZZ_CHECK(zero != nullptr);
        size_t len = size_t(static_cast<const char*>(zero) - (block.data() + pos));
        const char* eq = static_cast<const char*>(std::memchr(block.data() + pos, '=', len));
        FUZZ_CHECK(eq != nullptr && eq != block.data() + pos);
        pos += len + 1;
    }
    FUZZ_CHECK(pos + 1 == block.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TagByteSource source = MemoryTagSource(data, size);
    std::vector<char> id3v2 = ReadId3v2Block(source);
    FUZZ_CHECK(id3v2.empty() || (id3v2.size() >= 10 && std::memcmp(id3v2.data(), "ID3", 3) == 0));
    std::vector<char> id3v1 = ReadId3v1Block(source);
    FUZZ_CHECK(id3v1.empty() || id3v1.size() == 128);
    CheckListBlock(ReadVorbisCommentBlock(source));
    CheckListBlock(ReadApeBlock(source));
    CheckListBlock(ReadRiffInfoBlock(source));
    return 0;
}
