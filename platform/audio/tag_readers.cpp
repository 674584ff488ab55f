#include "platform/audio/tag_readers.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace {

uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint64_t Le64(const uint8_t* p) { return uint64_t(Le32(p)) | uint64_t(Le32(p + 4)) << 32; }

uint32_t Be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

uint32_t Be24(const uint8_t* p) { return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | uint32_t(p[2]); }

bool AsciiEqualNoCase(const std::string& a, const char* b) {
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = char(x - 32);
        if (y >= 'a' && y <= 'z') y = char(y - 32);
        if (x != y) return false;
    }
    return true;
}

std::string UpperAscii(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    return s;
}

// Reads a whole range into a vector; empty on failure or when it is larger
// than the readers accept.
bool ReadRange(const TagByteSource& source, uint64_t offset, uint64_t n, std::vector<uint8_t>& out) {
    if (n > kMaxTagBytes) return false;
    out.resize(size_t(n));
    if (n == 0) return true;
    return ReadTagBytes(source, offset, out.data(), size_t(n));
}

// ---- ID3v2 -------------------------------------------------------------------

// The full length of the ID3v2 tag whose 10-byte header is given, or 0 when
// it is not a valid header.
uint64_t Id3v2TotalLength(const uint8_t* h) {
    if (std::memcmp(h, "ID3", 3) != 0) return 0;
    if (h[3] < 2 || h[3] > 4 || h[4] == 0xFF) return 0;
    // Only the low 7 bits of each size byte count: some writers leave the
    // top bit set, and their tags are still read.
    uint64_t size =
        uint64_t(h[6] & 0x7F) << 21 | uint64_t(h[7] & 0x7F) << 14 | uint64_t(h[8] & 0x7F) << 7 | (h[9] & 0x7F);
    uint64_t total = 10 + size;
    if (h[3] == 4 && (h[5] & 0x10)) total += 10;  // footer
    return total;
}

// How far past the file's end a tag may state its size and still be taken
// (zero-padded): a truncated download keeps its tag, while a header whose
// size is plain garbage does not make us hold hundreds of megabytes.
constexpr uint64_t kMaxId3v2Shortfall = 16u << 20;

// Walks the chunks of an IFF-style container (RIFF: little-endian sizes,
// AIFF: big-endian) from offset, calling visit(id, dataOffset, dataSize,
// complete) until it returns true or the chunks end. A chunk that runs past
// the end of the file is visited with the bytes that are there and
// complete false.
template <typename Visit>
void WalkChunks(const TagByteSource& source, uint64_t offset, bool bigEndian, Visit visit) {
    for (int count = 0; count < 10000; ++count) {
        uint8_t head[8];
        if (!ReadTagBytes(source, offset, head, 8)) return;
        uint32_t size = bigEndian ? Be32(head + 4) : Le32(head + 4);
        uint64_t data = offset + 8;
        uint64_t avail = source.length - data;
        if (size > avail) {
            // The last chunk of a truncated file: still visit what is there.
            visit(head, data, avail, false);
            return;
        }
        if (visit(head, data, uint64_t(size), true)) return;
        offset = data + size + (size & 1);
    }
}

uint64_t Id3v2OffsetInChunks(const TagByteSource& source) {
    uint8_t head[12];
    if (!ReadTagBytes(source, 0, head, 12)) return UINT64_MAX;
    uint64_t found = UINT64_MAX;
    if ((std::memcmp(head, "RIFF", 4) == 0 || std::memcmp(head, "RF64", 4) == 0) &&
        std::memcmp(head + 8, "WAVE", 4) == 0) {
        WalkChunks(source, 12, false, [&](const uint8_t* id, uint64_t data, uint64_t, bool) {
            if (std::memcmp(id, "id3 ", 4) == 0 || std::memcmp(id, "ID3 ", 4) == 0) {
                found = data;
                return true;
            }
            return false;
        });
    } else if (std::memcmp(head, "FORM", 4) == 0 &&
               (std::memcmp(head + 8, "AIFF", 4) == 0 || std::memcmp(head + 8, "AIFC", 4) == 0)) {
        WalkChunks(source, 12, true, [&](const uint8_t* id, uint64_t data, uint64_t, bool) {
            if (std::memcmp(id, "ID3 ", 4) == 0) {
                found = data;
                return true;
            }
            return false;
        });
    } else if (std::memcmp(head, "DSD ", 4) == 0) {
        // DSF: the header chunk holds the offset of the metadata chunk (an
        // ID3v2 tag) at byte 20.
        uint8_t pointer[8];
        if (ReadTagBytes(source, 20, pointer, 8)) {
            uint64_t at = Le64(pointer);
            if (at != 0) found = at;
        }
    }
    return found;
}

// ---- Vorbis comments -----------------------------------------------------------

std::vector<char> CommentsToBlock(const std::vector<std::string>& comments) {
    std::vector<char> block;
    for (const std::string& c : comments) AppendListString(block, c);
    FinishListBlock(block);
    return block;
}

// The comments of the header packet that follows a known identification
// packet, by codec: Vorbis "\3vorbis" + comments (+ framing bit), Opus
// "OpusTags" + comments, FLAC a VORBIS_COMMENT metadata block, Speex the
// comments as they stand.
enum class OggCodec { Unknown, Vorbis, Opus, Flac, Speex };

OggCodec IdentifyOggCodec(const std::vector<uint8_t>& p) {
    auto starts = [&](const char* sig, size_t n) { return p.size() >= n && std::memcmp(p.data(), sig, n) == 0; };
    if (starts("\x01vorbis", 7)) return OggCodec::Vorbis;
    if (starts("OpusHead", 8)) return OggCodec::Opus;
    if (starts("\x7F"
               "FLAC",
               5))
        return OggCodec::Flac;
    if (starts("Speex   ", 8)) return OggCodec::Speex;
    return OggCodec::Unknown;
}

bool CommentsOfOggPacket(OggCodec codec, const std::vector<uint8_t>& p, std::vector<std::string>& out) {
    switch (codec) {
        case OggCodec::Vorbis:
            if (p.size() < 7 || std::memcmp(p.data(), "\x03vorbis", 7) != 0) return false;
            return ParseVorbisComments(p.data() + 7, p.size() - 7, out);
        case OggCodec::Opus:
            if (p.size() < 8 || std::memcmp(p.data(), "OpusTags", 8) != 0) return false;
            return ParseVorbisComments(p.data() + 8, p.size() - 8, out);
        case OggCodec::Flac: {
            if (p.size() < 4 || (p[0] & 0x7F) != 4) return false;
            uint32_t len = Be24(p.data() + 1);
            size_t n = std::min<size_t>(len, p.size() - 4);
            return ParseVorbisComments(p.data() + 4, n, out) && n == len;
        }
        case OggCodec::Speex: return ParseVorbisComments(p.data(), p.size(), out);
        default: return false;
    }
}

struct OggStream {
    std::vector<uint8_t> packet;
    int packetIndex = 0;
    OggCodec codec = OggCodec::Unknown;
    bool dead = false;  // not a codec with comments, or broken
};

std::vector<char> ReadOggComments(const TagByteSource& source, uint64_t offset) {
    std::map<uint32_t, OggStream> streams;
    // The comment header sits in the first pages; give up after a bounded
    // amount of reading.
    uint64_t budget = kMaxTagBytes + (1u << 20);
    for (int pages = 0; pages < 4096; ++pages) {
        uint8_t h[27];
        if (!ReadTagBytes(source, offset, h, 27)) break;
        if (std::memcmp(h, "OggS", 4) != 0 || h[4] != 0) break;
        uint32_t serial = Le32(h + 14);
        uint8_t lacing[255];
        size_t segments = h[26];
        if (!ReadTagBytes(source, offset + 27, lacing, segments)) break;
        size_t bodySize = 0;
        for (size_t i = 0; i < segments; ++i) bodySize += lacing[i];
        std::vector<uint8_t> body;
        bool cut = false;  // the file ends inside this page
        if (!ReadRange(source, offset + 27 + segments, bodySize, body)) {
            uint64_t start = offset + 27 + segments;
            uint64_t left = start < source.length ? source.length - start : 0;
            if (left >= bodySize || !ReadRange(source, start, left, body)) break;
            cut = true;
        }
        offset += 27 + segments + bodySize;
        if (bodySize + 27 > budget) break;
        budget -= bodySize + 27;

        bool firstPage = (h[5] & 0x02) != 0;
        if (firstPage && streams.count(serial) == 0 && streams.size() < 16) streams[serial];
        auto it = streams.find(serial);
        if (it == streams.end() || it->second.dead) continue;
        OggStream& s = it->second;
        if (!(h[5] & 0x01)) s.packet.clear();  // a page that continues nothing
        size_t pos = 0;
        for (size_t i = 0; i < segments && !s.dead; ++i) {
            size_t take = std::min<size_t>(lacing[i], body.size() - pos);
            s.packet.insert(s.packet.end(), body.begin() + pos, body.begin() + pos + take);
            pos += take;
            if (take < lacing[i]) break;  // cut by the file's end
            if (s.packet.size() > kMaxTagBytes) {
                s.dead = true;
                break;
            }
            if (lacing[i] == 255) continue;  // the packet goes on
            if (s.packetIndex == 0) {
                s.codec = IdentifyOggCodec(s.packet);
                if (s.codec == OggCodec::Unknown) s.dead = true;
            } else {
                // A broken packet still gives the comments before the break.
                std::vector<std::string> comments;
                CommentsOfOggPacket(s.codec, s.packet, comments);
                return CommentsToBlock(comments);
            }
            ++s.packetIndex;
            s.packet.clear();
        }
        if (cut) break;
        // A packet carried over to the next page keeps its bytes only when
        // that page says it continues one (checked above).
    }
    // The file ended inside a comment packet: the comments before the cut.
    for (auto& entry : streams) {
        OggStream& s = entry.second;
        if (s.dead || s.packetIndex != 1 || s.packet.empty()) continue;
        std::vector<std::string> comments;
        CommentsOfOggPacket(s.codec, s.packet, comments);
        return CommentsToBlock(comments);
    }
    return {};
}

// The comment block's contents, bounded by the file: a block stated longer
// than the file gives what the file holds of it.
std::vector<std::string> FlacCommentsAt(const TagByteSource& source, uint64_t offset, uint32_t len, bool* whole) {
    std::vector<std::string> comments;
    uint64_t start = offset + 4;
    uint64_t n = start < source.length ? std::min<uint64_t>(len, source.length - start) : 0;
    std::vector<uint8_t> data;
    *whole = ReadRange(source, start, n, data) && ParseVorbisComments(data.data(), data.size(), comments) && n == len;
    return comments;
}

// A metadata block header that can be what it says: a known block type
// whose body ends inside the file.
bool PlausibleFlacBlock(const TagByteSource& source, uint64_t offset, const uint8_t* h) {
    uint32_t type = h[0] & 0x7F;
    return type <= 6 && offset + 4 + uint64_t(Be24(h + 1)) <= source.length;
}

// When a block's stated length is wrong, the walk from block to block
// loses its way; the comment block is then looked for by its contents in
// the metadata area: a type-4 header whose body is a comment list.
std::vector<char> ScanFlacComments(const TagByteSource& source, uint64_t from) {
    uint64_t end = std::min<uint64_t>(source.length, from + kMaxTagBytes);
    std::vector<uint8_t> area;
    if (end <= from || !ReadRange(source, from, end - from, area)) return {};
    std::vector<std::string> best;
    for (size_t at = 0; at + 12 <= area.size(); ++at) {
        if ((area[at] & 0x7F) != 4) continue;
        uint32_t len = Be24(&area[at + 1]);
        uint32_t vendor = Le32(&area[at + 4]);
        if (len < 8 || vendor > len - 8) continue;
        size_t n = std::min<size_t>(len, area.size() - at - 4);
        std::vector<std::string> comments;
        bool whole = ParseVorbisComments(&area[at + 4], n, comments) && n == len;
        if (whole && !comments.empty()) return CommentsToBlock(comments);
        if (comments.size() > best.size()) best = comments;
    }
    return CommentsToBlock(best);
}

std::vector<char> ReadFlacComments(const TagByteSource& source, uint64_t offset) {
    uint8_t magic[4];
    if (!ReadTagBytes(source, offset, magic, 4) || std::memcmp(magic, "fLaC", 4) != 0) return {};
    offset += 4;
    const uint64_t metadataStart = offset;
    for (int blocks = 0; blocks < 1024; ++blocks) {
        uint8_t h[4];
        if (!ReadTagBytes(source, offset, h, 4)) break;
        uint32_t type = h[0] & 0x7F, len = Be24(h + 1);
        if (type == 4) {
            bool whole = false;
            std::vector<std::string> comments = FlacCommentsAt(source, offset, len, &whole);
            if (whole || !comments.empty()) return CommentsToBlock(comments);
            break;  // not a comment list after all: the walk went astray
        }
        if (!PlausibleFlacBlock(source, offset, h)) break;
        if (h[0] & 0x80) return {};  // the last metadata block, and no comments
        offset += 4 + uint64_t(len);
    }
    return ScanFlacComments(source, metadataStart);
}

// The offset after a leading ID3v2 tag (some FLAC and Ogg files have one).
uint64_t SkipLeadingId3v2(const TagByteSource& source) {
    uint8_t h[10];
    if (!ReadTagBytes(source, 0, h, 10)) return 0;
    uint64_t total = Id3v2TotalLength(h);
    return total <= source.length ? total : 0;
}

// ---- APE -----------------------------------------------------------------------

const char* CanonicalApeKey(const std::string& key) {
    static const struct {
        const char* ape;
        const char* canonical;
    } kKeys[] = {
        {"Title", "TITLE"}, {"Artist", "ARTIST"},     {"Album", "ALBUM"}, {"Year", "DATE"},
        {"Date", "DATE"},   {"Track", "TRACKNUMBER"}, {"Genre", "GENRE"}, {"Comment", "COMMENT"},
    };
    for (const auto& k : kKeys)
        if (AsciiEqualNoCase(key, k.ape)) return k.canonical;
    return nullptr;
}

bool ParseApeItems(const uint8_t* data, size_t size, uint32_t count, std::vector<char>& block) {
    size_t pos = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (size - pos < 8) return false;
        uint32_t valueSize = Le32(data + pos), flags = Le32(data + pos + 4);
        pos += 8;
        const void* zero = std::memchr(data + pos, 0, size - pos);
        if (!zero) return false;
        size_t keyLen = size_t(static_cast<const uint8_t*>(zero) - (data + pos));
        std::string key(reinterpret_cast<const char*>(data + pos), keyLen);
        pos += keyLen + 1;
        if (valueSize > size - pos) return false;
        std::string value(reinterpret_cast<const char*>(data + pos), valueSize);
        pos += valueSize;

        bool text = ((flags >> 1) & 3) == 0;
        bool printableKey = !key.empty();
        for (char c : key)
            if (c < 0x20 || c > 0x7E) printableKey = false;
        if (!text || !printableKey) continue;
        // Several values are separated by zero bytes; keep them all.
        while (!value.empty() && value.back() == '\0') value.pop_back();
        for (size_t z = value.find('\0'); z != std::string::npos; z = value.find('\0', z)) value.replace(z, 1, "; ");
        const char* canonical = CanonicalApeKey(key);
        AppendListEntry(block, canonical ? canonical : key, value);
    }
    return true;
}

std::vector<char> ReadApeAtFooter(const TagByteSource& source, uint64_t footer) {
    uint8_t f[32];
    if (!ReadTagBytes(source, footer, f, 32) || std::memcmp(f, "APETAGEX", 8) != 0) return {};
    uint32_t version = Le32(f + 8), size = Le32(f + 12), count = Le32(f + 16);
    if (version != 1000 && version != 2000) return {};
    uint64_t end = footer + 32;
    if (size < 32 || size > end || size - 32 > kMaxTagBytes) return {};
    std::vector<uint8_t> items;
    if (!ReadRange(source, end - size, size - 32, items)) return {};
    std::vector<char> block;
    if (!ParseApeItems(items.data(), items.size(), count, block)) return {};
    FinishListBlock(block);
    return block;
}

// ---- RIFF INFO -----------------------------------------------------------------

const char* CanonicalRiffInfoKey(const uint8_t* id) {
    static const struct {
        const char* id;
        const char* canonical;
    } kKeys[] = {
        {"INAM", "TITLE"},       {"IART", "ARTIST"},      {"IPRD", "ALBUM"}, {"ICRD", "DATE"},
        {"ITRK", "TRACKNUMBER"}, {"IPRT", "TRACKNUMBER"}, {"IGNR", "GENRE"}, {"ICMT", "COMMENT"},
    };
    for (const auto& k : kKeys)
        if (std::memcmp(id, k.id, 4) == 0) return k.canonical;
    return nullptr;
}

bool ParseRiffInfo(const uint8_t* data, size_t size, std::vector<char>& block) {
    size_t pos = 0;
    while (size - pos >= 8) {
        const uint8_t* id = data + pos;
        uint32_t len = Le32(data + pos + 4);
        pos += 8;
        if (len > size - pos) return false;
        std::string value(reinterpret_cast<const char*>(data + pos), len);
        size_t z = value.find('\0');
        if (z != std::string::npos) value.resize(z);
        pos += len;
        if (len & 1 && pos < size) ++pos;
        const char* canonical = CanonicalRiffInfoKey(id);
        std::string key = canonical ? canonical : std::string(reinterpret_cast<const char*>(id), 4);
        AppendListEntry(block, key, TagTextToUtf8(value));
    }
    return true;
}

// ---- Metadata --------------------------------------------------------------------

const char* CanonicalMetadataKey(const std::string& key) {
    static const struct {
        const char* key;
        const char* canonical;
    } kKeys[] = {
        {"title", "TITLE"},  {"artist", "ARTIST"},     {"album", "ALBUM"}, {"date", "DATE"},
        {"WM/Year", "DATE"}, {"track", "TRACKNUMBER"}, {"genre", "GENRE"}, {"comment", "COMMENT"},
    };
    for (const auto& k : kKeys)
        if (AsciiEqualNoCase(key, k.key)) return k.canonical;
    return nullptr;
}

bool IsValidUtf8(const std::string& s) {
    size_t i = 0, n = s.size();
    while (i < n) {
        uint8_t c = uint8_t(s[i]);
        size_t extra;
        uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        }
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
        } else return false;
        if (n - i <= extra) return false;
        for (size_t k = 1; k <= extra; ++k) {
            uint8_t d = uint8_t(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = cp << 6 | (d & 0x3F);
        }
        if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += extra + 1;
    }
    return true;
}

void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | cp >> 6);
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xE0 | cp >> 12);
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

}  // namespace

TagByteSource MemoryTagSource(const void* data, size_t size) {
    TagByteSource source;
    source.length = size;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    source.read = [bytes, size](uint64_t offset, void* out, size_t n) {
        if (offset > size || n > size - offset) return false;
        if (n) std::memcpy(out, bytes + offset, n);
        return true;
    };
    return source;
}

bool ReadTagBytes(const TagByteSource& source, uint64_t offset, void* out, size_t n) {
    if (!source.read || offset > source.length || n > source.length - offset) return false;
    if (n == 0) return true;
    return source.read(offset, out, n);
}

std::vector<char> ReadId3v2BlockAt(const TagByteSource& source, uint64_t offset) {
    uint8_t h[10];
    if (!ReadTagBytes(source, offset, h, 10)) return {};
    uint64_t total = Id3v2TotalLength(h);
    if (total == 0) return {};
    uint64_t available = source.length - offset;
    if (total > available && total - available > kMaxId3v2Shortfall) return {};
    std::vector<char> block(size_t(total), '\0');
    uint64_t have = total < available ? total : available;
    if (!ReadTagBytes(source, offset, block.data(), size_t(have))) return {};
    return block;
}

std::vector<char> ReadId3v2Block(const TagByteSource& source) {
    std::vector<char> block = ReadId3v2BlockAt(source, 0);
    if (!block.empty()) return block;
    uint64_t at = Id3v2OffsetInChunks(source);
    if (at == UINT64_MAX) return {};
    return ReadId3v2BlockAt(source, at);
}

std::vector<char> ReadId3v1Block(const TagByteSource& source) {
    if (source.length < 128) return {};
    std::vector<char> block(128);
    if (!ReadTagBytes(source, source.length - 128, block.data(), 128)) return {};
    if (std::memcmp(block.data(), "TAG", 3) != 0) return {};
    return block;
}

// On a break, comments keeps the complete comments before it.
bool ParseVorbisComments(const uint8_t* data, size_t size, std::vector<std::string>& comments) {
    comments.clear();
    if (size < 4) return false;
    uint32_t vendor = Le32(data);
    size_t pos = 4;
    if (vendor > size - pos) return false;
    pos += vendor;
    if (size - pos < 4) return false;
    uint32_t count = Le32(data + pos);
    pos += 4;
    for (uint32_t i = 0; i < count; ++i) {
        if (size - pos < 4) return false;
        uint32_t len = Le32(data + pos);
        pos += 4;
        if (len > size - pos) return false;
        comments.emplace_back(reinterpret_cast<const char*>(data + pos), len);
        pos += len;
    }
    return true;
}

std::vector<char> ReadVorbisCommentBlock(const TagByteSource& source) {
    uint64_t start = SkipLeadingId3v2(source);
    uint8_t magic[4];
    if (!ReadTagBytes(source, start, magic, 4)) return {};
    if (std::memcmp(magic, "fLaC", 4) == 0) return ReadFlacComments(source, start);
    if (std::memcmp(magic, "OggS", 4) == 0) return ReadOggComments(source, start);
    return {};
}

std::vector<char> ReadApeBlock(const TagByteSource& source) {
    if (source.length >= 32) {
        std::vector<char> block = ReadApeAtFooter(source, source.length - 32);
        if (!block.empty()) return block;
    }
    if (source.length >= 160 && !ReadId3v1Block(source).empty()) return ReadApeAtFooter(source, source.length - 160);
    return {};
}

std::vector<char> ReadRiffInfoBlock(const TagByteSource& source) {
    uint8_t head[12];
    if (!ReadTagBytes(source, 0, head, 12)) return {};
    if ((std::memcmp(head, "RIFF", 4) != 0 && std::memcmp(head, "RF64", 4) != 0) ||
        std::memcmp(head + 8, "WAVE", 4) != 0)
        return {};
    std::vector<char> block;
    bool broken = false;
    WalkChunks(source, 12, false, [&](const uint8_t* id, uint64_t data, uint64_t size, bool complete) {
        if (std::memcmp(id, "LIST", 4) != 0 || size < 4) return false;
        uint8_t type[4];
        if (!ReadTagBytes(source, data, type, 4) || std::memcmp(type, "INFO", 4) != 0) return false;
        std::vector<uint8_t> body;
        if (!complete || !ReadRange(source, data + 4, size - 4, body) ||
            !ParseRiffInfo(body.data(), body.size(), block))
            broken = true;
        return true;
    });
    if (broken) return {};
    FinishListBlock(block);
    return block;
}

std::vector<char> MetadataListBlock(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::vector<char> block;
    for (const auto& e : entries) {
        const char* canonical = CanonicalMetadataKey(e.first);
        AppendListEntry(block, canonical ? std::string(canonical) : UpperAscii(e.first), e.second);
    }
    FinishListBlock(block);
    return block;
}

void AppendListEntry(std::vector<char>& block, const std::string& key, const std::string& value) {
    if (key.empty() || key.find('=') != std::string::npos || key.find('\0') != std::string::npos) return;
    block.insert(block.end(), key.begin(), key.end());
    block.push_back('=');
    size_t end = value.find('\0');
    block.insert(block.end(), value.begin(), end == std::string::npos ? value.end() : value.begin() + end);
    block.push_back('\0');
}

void AppendListString(std::vector<char>& block, const std::string& keyEqualsValue) {
    size_t eq = keyEqualsValue.find('=');
    if (eq == std::string::npos) return;  // not a comment; and never an empty string
    AppendListEntry(block, keyEqualsValue.substr(0, eq), keyEqualsValue.substr(eq + 1));
}

void FinishListBlock(std::vector<char>& block) {
    if (!block.empty()) block.push_back('\0');
}

std::string TagTextToUtf8(const std::string& bytes) {
    if (IsValidUtf8(bytes)) return bytes;
    // Windows-1252 for 0x80-0x9F; the other bytes are their own code points.
    static const uint16_t k1252[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };
    std::string out;
    for (char ch : bytes) {
        uint8_t c = uint8_t(ch);
        AppendUtf8(out, c >= 0x80 && c < 0xA0 ? k1252[c - 0x80] : c);
    }
    return out;
}
