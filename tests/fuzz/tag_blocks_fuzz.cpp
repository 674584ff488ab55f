// Fuzzes the list-block and header-block lookups, and the whole lookup
// order, with the input as every tag block of a channel at once.
#include <cstdint>
#include <cstring>
#include <string>

#include "tests/fuzz/fuzz_check.h"
#include "trackinfo/tag_lookup.h"
#include "trackinfo/tag_text.h"

namespace {

// A found value is always bytes of the block itself.
bool InsideBlock(const std::string& value, const uint8_t* data, size_t size) {
    if (value.empty()) return true;
    const std::string block(reinterpret_cast<const char*>(data), size);
    return block.find(value) != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* const names[] = {"TITLE",       "ARTIST", "ALBUM", "DATE",    "YEAR",
                                 "TRACKNUMBER", "TRACK",  "GENRE", "COMMENT", "DESCRIPTION",
                                 "icy-name",    "icy-br", ""};
    for (const char* name : names) {
        std::string v = FindTagValue(data, size, name);
        FUZZ_CHECK(InsideBlock(v, data, size));
        FUZZ_CHECK(v.find('\0') == std::string::npos);
        std::string h = GetHeaderValue(data, size, name);
        FUZZ_CHECK(InsideBlock(h, data, size));
        FUZZ_CHECK(h.find_first_of(std::string("\r\n\0", 3)) == std::string::npos);
    }

    // Split the input at its first byte into two blocks, so that blocks of
    // different kinds hold different bytes.
    size_t cut = size ? data[0] % (size + 1) : 0;
    TagBlockView first{data, cut}, second{data + cut, size - cut};
    TagBlockSource source = [&](TagBlockKind kind) { return static_cast<int>(kind) % 2 ? first : second; };
    for (const char* name : names) LookupTag(source, name);
    LookupStreamTitle(source);
    LookupStationName(source);
    LookupIcyBitrate(source);
    return 0;
}
