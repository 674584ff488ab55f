// Fuzzes the ICY metadata reader and the stream-title parsers.
#include <cstdint>
#include <string>

#include "tests/fuzz/fuzz_check.h"
#include "trackinfo/tag_text.h"

namespace {

// An empty part counts as inside, so a missing artist or title passes.
bool Within(const std::string& part, const std::string& text) {
    return part.empty() || text.find(part) != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string meta = GetMetaField(data, size, "StreamTitle");
    FUZZ_CHECK(meta.size() <= size);
    // The StreamUrl result is unchecked; the call only has to run without a crash or a bad read.
    GetMetaField(data, size, "StreamUrl");

    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string artist, title;
    SplitStreamTitle(text, artist, title);
    FUZZ_CHECK(Within(artist, text) && Within(title, text));
    // Artist and title together cannot be longer than the text.
    FUZZ_CHECK(artist.size() + title.size() <= text.size());

    std::string fieldArtist, fieldTitle;
    ParseStreamTitleFields(text, fieldArtist, fieldTitle);
    FUZZ_CHECK(Within(fieldArtist, text) && Within(fieldTitle, text));

    // Its result is ignored; only the parse itself is exercised.
    ParseLeadingInt(text);
    return 0;
}
