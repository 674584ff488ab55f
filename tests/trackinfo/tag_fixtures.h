// Builders of tag bytes for the tag reader tests: ID3v2 tags with frames,
// ID3v1 records, list and header blocks.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace fixtures {

inline std::string Syncsafe(uint32_t v) {
    return {char((v >> 21) & 0x7F), char((v >> 14) & 0x7F), char((v >> 7) & 0x7F), char(v & 0x7F)};
}

inline std::string BigEndian32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

// UTF-16 units of an ASCII or BMP text, in the given byte order.
inline std::string Utf16(const std::u16string& text, bool bigEndian) {
    std::string out;
    for (char16_t u : text) {
        char hi = char(u >> 8), lo = char(u & 0xFF);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    }
    return out;
}

inline const std::string kBomLe = "\xFF\xFE";
inline const std::string kBomBe = "\xFE\xFF";

// A text-frame payload: encoding byte, then the text bytes as given.
inline std::string TextPayload(int encoding, const std::string& bytes) {
    return std::string(1, char(encoding)) + bytes;
}

// An ID3v2.3 or 2.4 tag. The tag size is the frames, the extended header
// and the padding unless statedSize overrides it.
struct Id3v2Tag {
    int version = 4;
    std::string extendedHeader;  // raw bytes, flag 0x40 set when not empty
    std::string body;            // frames as added
    size_t padding = 0;
    long long statedSize = -1;

    // Appends a frame whose size field is the payload length in the
    // version's form.
    Id3v2Tag& Frame(const std::string& id, const std::string& payload) {
        return FrameWithSize(id, payload,
                             version < 4 ? BigEndian32(uint32_t(payload.size())) : Syncsafe(uint32_t(payload.size())));
    }
    // Appends a frame with a size field given as its four raw bytes.
    Id3v2Tag& FrameWithSize(const std::string& id, const std::string& payload, const std::string& sizeBytes) {
        body += id + sizeBytes + std::string(2, '\0') + payload;
        return *this;
    }
    Id3v2Tag& Raw(const std::string& bytes) {
        body += bytes;
        return *this;
    }

    std::string Build() const {
        const size_t size = extendedHeader.size() + body.size() + padding;
        std::string tag = "ID3";
        tag += char(version);
        tag += '\0';
        tag += char(extendedHeader.empty() ? 0 : 0x40);
        tag += Syncsafe(uint32_t(statedSize >= 0 ? statedSize : (long long)size));
        return tag + extendedHeader + body + std::string(padding, '\0');
    }
};

// An ID3v1 record; fields longer than their width are cut.
struct Id3v1Record {
    std::vector<unsigned char> bytes = std::vector<unsigned char>(128, 0);
    Id3v1Record() { bytes[0] = 'T', bytes[1] = 'A', bytes[2] = 'G'; }
    Id3v1Record& Field(size_t offset, size_t width, const std::string& text) {
        for (size_t i = 0; i < width && i < text.size(); ++i) bytes[offset + i] = (unsigned char)text[i];
        return *this;
    }
    Id3v1Record& Byte(size_t offset, unsigned char value) {
        bytes[offset] = value;
        return *this;
    }
};

// A list or header block: each string zero-terminated, then an empty one.
inline std::string Block(std::initializer_list<std::string> strings) {
    std::string out;
    for (const std::string& s : strings) out += s + '\0';
    return out + '\0';
}

// The same strings without the final empty string and the last string's
// terminator: a block cut short.
inline std::string UnterminatedBlock(std::initializer_list<std::string> strings) {
    std::string out = Block(strings);
    return out.substr(0, out.size() - 2);
}

}  // namespace fixtures
