// Readers of ID3v2.3/2.4 frames and of the 128-byte ID3v1 record.
// Pure code over (pointer, length) buffers: every read is bounded by the
// length the caller gives, whatever sizes the tag itself states.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// One frame of an ID3v2 tag as the frame walk sees it.
struct Id3v2Frame {
    char id[5];                    // four ASCII characters and a zero
    const unsigned char* payload;  // points into the tag block
    size_t size;                   // payload bytes, all inside the block
};

// Calls visit(frame) for each frame of the tag, in order, until the
// padding, a frame of size 0, a frame reaching past the tag's stated end or
// past the real end of the data, or until visit returns false.
// Returns false when the block is not an ID3v2 tag.
template <typename Visit>
bool ForEachId3v2Frame(const void* block, size_t length, Visit visit);

// The text of the first frame with the id frameId (four characters, case
// sensitive) as UTF-8; for "COMM" the comment text. Empty when the tag or
// the frame is missing, broken, or its text is empty.
std::string ReadId3v2TextFrame(const void* block, size_t length, const char* frameId);

// A text frame's payload (encoding byte, then the text) as UTF-8: only its
// first value when the frame holds several zero-separated values.
std::string DecodeId3TextFrame(const void* payload, size_t size);

// A COMM frame's payload (encoding, language, description, text): the
// comment text as UTF-8, empty when the payload is malformed.
std::string DecodeId3CommentFrame(const void* payload, size_t size);

// Size of an ID3v1 record and the offsets and widths of its fields.
constexpr size_t kId3v1RecordSize = 128;
constexpr size_t kId3v1TitleOffset = 3, kId3v1TitleWidth = 30;
constexpr size_t kId3v1ArtistOffset = 33, kId3v1ArtistWidth = 30;
constexpr size_t kId3v1AlbumOffset = 63, kId3v1AlbumWidth = 30;
constexpr size_t kId3v1YearOffset = 93, kId3v1YearWidth = 4;
constexpr size_t kId3v1CommentOffset = 97, kId3v1CommentWidth = 30;

// A text field of an ID3v1 record: the bytes up to the first zero (at most
// width, never past length), trailing spaces and zeros removed. Valid UTF-8
// is kept as it is; anything else is read as Windows-1252, the usual
// encoding of these records, and converted to UTF-8.
std::string ReadId3v1Field(const void* record, size_t length, size_t offset, size_t width);

// The ID3v1.1 track number (1-255), or 0 when the record has none.
int Id3v1TrackNumber(const void* record, size_t length);

// The ID3v1 genre number (0-255), or -1 when the record is too short.
int Id3v1GenreNumber(const void* record, size_t length);

// The genre names of the ID3v1 standard, numbers 0 to 79.
constexpr int kId3v1GenreCount = 80;
extern const char* const Id3v1GenreNames[kId3v1GenreCount];

// The standard name of the record's genre, or "" when the record is too
// short or its number lies outside the table (255 means "none").
std::string Id3v1GenreName(const void* record, size_t length);

// The first 20 of those names (0 "Blues" to 19 "Industrial") and a null.
constexpr int kShortId3v1GenreCount = 20;
extern const char* const ShortId3v1GenreNames[kShortId3v1GenreCount + 1];

// ---------------------------------------------------------------------------

namespace id3detail {

inline uint32_t SyncsafeValue(const unsigned char* p) {
    return (uint32_t(p[0] & 0x7F) << 21) | (uint32_t(p[1] & 0x7F) << 14) | (uint32_t(p[2] & 0x7F) << 7) |
           uint32_t(p[3] & 0x7F);
}

inline uint32_t BigEndian32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

}  // namespace id3detail

template <typename Visit>
bool ForEachId3v2Frame(const void* block, size_t length, Visit visit) {
    const unsigned char* b = static_cast<const unsigned char*>(block);
    if (!b || length < 10 || b[0] != 'I' || b[1] != 'D' || b[2] != '3') return false;
    const unsigned version = b[3];
    // Positions are 64-bit so that no stated size (up to 4 GiB) can wrap.
    const uint64_t tagEnd = 10 + uint64_t(id3detail::SyncsafeValue(b + 6));
    const uint64_t dataEnd = length < tagEnd ? length : tagEnd;
    uint64_t pos = 10;
    if (b[5] & 0x40) {
        if (pos + 4 > dataEnd) return true;
        if (version < 4) pos += 4 + uint64_t(id3detail::BigEndian32(b + pos));
        else pos += id3detail::SyncsafeValue(b + pos);
    }
    while (pos + 10 <= dataEnd) {
        const unsigned char* h = b + pos;
        if (h[0] == 0) break;  // padding
        const uint64_t size = version < 4 ? id3detail::BigEndian32(h + 4) : id3detail::SyncsafeValue(h + 4);
        if (size == 0) break;
        const uint64_t end = pos + 10 + size;
        if (end > dataEnd) break;  // reaches past the tag or past the data
        Id3v2Frame frame;
        for (int i = 0; i < 4; ++i) frame.id[i] = static_cast<char>(h[i]);
        frame.id[4] = 0;
        frame.payload = h + 10;
        frame.size = static_cast<size_t>(size);
        if (!visit(frame)) break;
        pos = end;
    }
    return true;
}
