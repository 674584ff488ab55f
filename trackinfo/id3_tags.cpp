/*
 * Turns ID3v2 text and comment frames and ID3v1 record fields into UTF-8 strings. DecodeId3Text
 * handles the four ID3v2 encoding bytes. DecodeId3TextFrame and DecodeId3CommentFrame strip their
 * frame's leading fields and pass the rest to it. ReadId3v2TextFrame walks the tag with
 * ForEachId3v2Frame and decodes the first frame whose id matches. The ID3v1 readers take fixed
 * offsets of the 128-byte record, and the genre tables turn its genre number into a name, with the
 * short table pointing at the same strings as the full one.
 */
#include "trackinfo/id3_tags.h"

#include <cstring>

#include "trackinfo/text_encoding.h"

namespace {

// Text in one of the four ID3v2 encodings, without its encoding byte.
std::string DecodeId3Text(unsigned encoding, const unsigned char* text, size_t length) {
    // The encoding byte picks the decoder; any value above 3 gives an empty string.
    switch (encoding) {
        case 0:  // ISO-8859-1; a zero ends the first value
        case 3:  // UTF-8; the same
        {
            // n stops at the first zero or at length, so a value without a terminator still ends
            // inside the buffer.
            size_t n = 0;
            while (n < length && text[n] != 0) ++n;
            if (encoding == 0) return Latin1ToUtf8(text, n);
            // UTF-8 bytes are copied unchanged up to the terminator.
            return std::string(reinterpret_cast<const char*>(text), n);
        }
        case 1:  // UTF-16, normally with a byte-order mark
        case 2:  // UTF-16 big-endian, no mark
        {
            // A mark needs two bytes, so encoding 1 with fewer bytes gives empty, and the checks
            // below never read past length.
            if (encoding == 1 && length < 2) return std::string();
            bool bigEndian = encoding == 2;
            if (encoding == 1) {
                // Only a real mark is passed over, so a frame written without
                // one keeps its first character (read little-endian then).
                if (text[0] == 0xFE && text[1] == 0xFF) {
                    // FE FF switches to big-endian, and the mark is dropped from the text.
                    bigEndian = true;
                    text += 2;
                    length -= 2;
                } else if (text[0] == 0xFF && text[1] == 0xFE) {
                    text += 2;
                    length -= 2;
                }
            }
            // The remaining length goes whole to Utf16ToUtf8; this function looks for no UTF-16
            // terminator.
            return Utf16ToUtf8(text, length, bigEndian);
        }
        default: return std::string();
    }
}

}  // namespace

std::string DecodeId3TextFrame(const void* payload, size_t size) {
    // At least the encoding byte and one text byte are needed.
    if (!payload || size < 2) return std::string();
    const unsigned char* p = static_cast<const unsigned char*>(payload);
    return DecodeId3Text(p[0], p + 1, size - 1);
}

std::string DecodeId3CommentFrame(const void* payload, size_t size) {
    // Four bytes hold the encoding byte and the three-byte language code; the description starts
    // at offset 4.
    if (!payload || size < 4) return std::string();
    const unsigned char* p = static_cast<const unsigned char*>(payload);
    const unsigned encoding = p[0];
    if (encoding > 3) return std::string();
    // Pass over the language code and the description with its terminator.
    size_t text = 0;
    // In the one-byte encodings, the first zero at or after offset 4 ends the description. For
    // example, encoding 0, "eng", an empty description and then "Hi" puts p[4] at 0, so text
    // becomes 5.
    if (encoding == 0 || encoding == 3) {
        for (size_t i = 4; i < size; ++i) {
            if (p[i] == 0) {
                text = i + 1;
                break;
            }
        }
    } else {
        // In UTF-16, the search steps in byte pairs from offset 4 and looks for a zero pair; i + 1
        // < size keeps both bytes inside the payload.
        for (size_t i = 4; i + 1 < size; i += 2) {
            if (p[i] == 0 && p[i + 1] == 0) {
                text = i + 2;
                break;
            }
        }
    }
    // Any real text offset is at least 5, so 0 means no terminator was found.
    if (text == 0) return std::string();
    return DecodeId3Text(encoding, p + text, size - text);
}

std::string ReadId3v2TextFrame(const void* block, size_t length, const char* frameId) {
    // The null check comes before strlen; an id of any length but four is refused.
    if (!frameId || std::strlen(frameId) != 4) return std::string();
    std::string result;
    ForEachId3v2Frame(block, length, [&](const Id3v2Frame& frame) {
        // Returning true moves the walk on to the next frame.
        if (std::memcmp(frame.id, frameId, 4) != 0) return true;
        // COMM frames carry a language code and a description before their text, so they need the
        // comment decoder.
        result = std::strcmp(frameId, "COMM") == 0 ? DecodeId3CommentFrame(frame.payload, frame.size)
                                                   : DecodeId3TextFrame(frame.payload, frame.size);
        return false;  // the first frame with this id decides
    });
    // This stays empty when the block is no ID3v2 tag or no frame has the id.
    return result;
}

std::string ReadId3v1Field(const void* record, size_t length, size_t offset, size_t width) {
    // An offset at or past length gives empty, which also keeps length - offset below from
    // wrapping.
    if (!record || offset >= length) return std::string();
    const unsigned char* field = static_cast<const unsigned char*>(record) + offset;
    // The width is clamped to what remains of the record.
    if (width > length - offset) width = length - offset;
    // n first stops at the first zero, then backs over trailing spaces and zeros. "Song  "
    // followed by zeros gives "Song".
    size_t n = 0;
    while (n < width && field[n] != 0) ++n;
    while (n > 0 && (field[n - 1] == ' ' || field[n - 1] == 0)) --n;
    // Bytes that already form valid UTF-8 are kept; any other byte string is read as Windows-1252.
    if (IsValidUtf8(field, n)) return std::string(reinterpret_cast<const char*>(field), n);
    return Windows1252ToUtf8(field, n);
}

int Id3v1TrackNumber(const void* record, size_t length) {
    // A record shorter than 128 bytes has no readable track byte, so the result is 0.
    if (!record || length < kId3v1RecordSize) return 0;
    const unsigned char* r = static_cast<const unsigned char*>(record);
    // ID3v1.1 marks a track with a zero at 125 and a nonzero byte at 126. For example, bytes 0 and
    // 7 give 7, while a nonzero 125 means the comment fills those bytes.
    return (r[125] == 0 && r[126] != 0) ? r[126] : 0;
}

int Id3v1GenreNumber(const void* record, size_t length) {
    if (!record || length < kId3v1RecordSize) return -1;
    // Byte 127 is returned raw, 0 to 255.
    return static_cast<const unsigned char*>(record)[127];
}

std::string Id3v1GenreName(const void* record, size_t length) {
    int genre = Id3v1GenreNumber(record, length);
    // 255 and every number from 80 up lie outside the table and give "".
    return genre >= 0 && genre < kId3v1GenreCount ? Id3v1GenreNames[genre] : std::string();
}

// The index is the genre number, so the order of the entries must not change.
const char* const Id3v1GenreNames[kId3v1GenreCount] = {
    "Blues",
    "Classic Rock",
    "Country",
    "Dance",
    "Disco",
    "Funk",
    "Grunge",
    "Hip-Hop",
    "Jazz",
    "Metal",
    "New Age",
    "Oldies",
    "Other",
    "Pop",
    "R&B",
    "Rap",
    "Reggae",
    "Rock",
    "Techno",
    "Industrial",
    "Alternative",
    "Ska",
    "Death Metal",
    "Pranks",
    "Soundtrack",
    "Euro-Techno",
    "Ambient",
    "Trip-Hop",
    "Vocal",
    "Jazz+Funk",
    "Fusion",
    "Trance",
    "Classical",
    "Instrumental",
    "Acid",
    "House",
    "Game",
    "Sound Clip",
    "Gospel",
    "Noise",
    "AlternRock",
    "Bass",
    "Soul",
    "Punk",
    "Space",
    "Meditative",
    "Instrumental Pop",
    "Instrumental Rock",
    "Ethnic",
    "Gothic",
    "Darkwave",
    "Techno-Industrial",
    "Electronic",
    "Pop-Folk",
    "Eurodance",
    "Dream",
    "Southern Rock",
    "Comedy",
    "Cult",
    "Gangsta",
    "Top 40",
    "Christian Rap",
    "Pop/Funk",
    "Jungle",
    "Native American",
    "Cabaret",
    "New Wave",
    "Psychadelic",
    "Rave",
    "Showtunes",
    "Trailer",
    "Lo-Fi",
    "Tribal",
    "Acid Punk",
    "Acid Jazz",
    "Polka",
    "Retro",
    "Musical",
    "Rock & Roll",
    "Hard Rock",
};

// The short table shares the strings of the full one.
const char* const ShortId3v1GenreNames[kShortId3v1GenreCount + 1] = {
    Id3v1GenreNames[0],  Id3v1GenreNames[1],  Id3v1GenreNames[2],
    Id3v1GenreNames[3],  Id3v1GenreNames[4],  Id3v1GenreNames[5],
    Id3v1GenreNames[6],  Id3v1GenreNames[7],  Id3v1GenreNames[8],
    Id3v1GenreNames[9],  Id3v1GenreNames[10], Id3v1GenreNames[11],
    Id3v1GenreNames[12], Id3v1GenreNames[13], Id3v1GenreNames[14],
    Id3v1GenreNames[15], Id3v1GenreNames[16], Id3v1GenreNames[17],
    Id3v1GenreNames[18], Id3v1GenreNames[19], nullptr,
};
