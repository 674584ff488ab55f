// Fuzzes the ID3v2 frame reader, the text-frame decoders and the ID3v1
// field reader with the input as a tag block of exactly its own length.
#include <cstdint>
#include <string>

#include "tests/fuzz/fuzz_check.h"
#include "trackinfo/id3_tags.h"
#include "trackinfo/text_encoding.h"

namespace {

bool IsUtf8(const std::string& s) { return IsValidUtf8(reinterpret_cast<const unsigned char*>(s.data()), s.size()); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* const ids[] = {"TIT2", "TPE1", "TALB", "TYER", "TDRC", "TRCK", "TCON", "COMM"};
    for (const char* id : ids) ReadId3v2TextFrame(data, size, id);

    size_t frames = 0;
    ForEachId3v2Frame(data, size, [&](const Id3v2Frame& frame) {
        FUZZ_CHECK(frame.payload >= data && frame.payload + frame.size <= data + size);
        FUZZ_CHECK(frame.size > 0);
        std::string text = DecodeId3TextFrame(frame.payload, frame.size);
        // Only UTF-8 frames pass bytes through; the others are converted.
        if (frame.payload[0] != 3) FUZZ_CHECK(IsUtf8(text));
        std::string comment = DecodeId3CommentFrame(frame.payload, frame.size);
        if (frame.payload[0] != 3) FUZZ_CHECK(IsUtf8(comment));
        ++frames;
        return true;
    });
    FUZZ_CHECK(frames <= size / 11);  // each frame takes at least 11 bytes

    if (size > 0 && data[0] != 3) FUZZ_CHECK(IsUtf8(DecodeId3TextFrame(data, size)));
    DecodeId3CommentFrame(data, size);

    const size_t fields[][2] = {{kId3v1TitleOffset, kId3v1TitleWidth},     {kId3v1ArtistOffset, kId3v1ArtistWidth},
                                {kId3v1AlbumOffset, kId3v1AlbumWidth},     {kId3v1YearOffset, kId3v1YearWidth},
                                {kId3v1CommentOffset, kId3v1CommentWidth}, {0, 200}};
    for (const auto& f : fields) {
        std::string v = ReadId3v1Field(data, size, f[0], f[1]);
        FUZZ_CHECK(IsUtf8(v));
    }
    Id3v1TrackNumber(data, size);
    Id3v1GenreNumber(data, size);
    return 0;
}
