// The tag readers over hand-built bytes: each tag format, its canonical keys,
// and broken or truncated tags giving an empty block.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/audio/tag_readers.h"

namespace {

using Bytes = std::string;

// The strings of a list block, read only within the block's own bytes; an
// unterminated block shows as a final string "<unterminated>".
std::vector<std::string> ListEntries(const std::vector<char>& block) {
    // Each string runs up to its zero byte, and pos then moves past that zero; an empty string
    // marks the end of the list.
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < block.size()) {
        // memchr is bounded by the bytes left, so an unterminated final string is never read past
        // the block.
        const void* zero = std::memchr(block.data() + pos, 0, block.size() - pos);
        if (!zero) {
            out.push_back("<unterminated>");
            break;
        }
        size_t len = size_t(static_cast<const char*>(zero) - (block.data() + pos));
        // An empty string must be the block's last byte: "A=b\0\0" ends silently, while "A=b\0\0x"
        // adds the marker because a byte follows.
        if (len == 0) {
            if (pos + 1 != block.size()) out.push_back("<bytes after the end>");
            break;
        }
        out.emplace_back(block.data() + pos, len);
        pos += len + 1;
    }
    return out;
}

// char() keeps only the low byte of each shift, so Le32(0x01020304) gives bytes 04 03 02 01.
Bytes Le32(uint32_t v) { return Bytes{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
Bytes Be32(uint32_t v) { return Bytes{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
Bytes Be24(uint32_t v) { return Bytes{char(v >> 16), char(v >> 8), char(v)}; }
// Seven bits go into each byte and the top bit stays clear, so 128 becomes 00 00 01 00.
Bytes Syncsafe(uint32_t v) {
    return Bytes{char((v >> 21) & 0x7F), char((v >> 14) & 0x7F), char((v >> 7) & 0x7F), char(v & 0x7F)};
}

// The header is "ID3", the major version, revision 0, the flags and a syncsafe size that counts
// only the bytes after the 10-byte header.
Bytes Id3v2Header(int version, uint8_t flags, uint32_t size) {
    return Bytes("ID3") + char(version) + '\0' + char(flags) + Syncsafe(size);
}

// Version 2.3 frames store a plain big-endian size, not a syncsafe one, followed by two zero flag
// bytes.
Bytes Id3v23Frame(const char* id, const Bytes& payload) {
    return Bytes(id, 4) + Be32(uint32_t(payload.size())) + Bytes(2, '\0') + payload;
}

// All lengths and the count are little-endian, and the vendor string is always "vendor"; a Vorbis
// caller adds its own framing byte after this.
Bytes VorbisComments(const std::vector<Bytes>& comments) {
    Bytes out = Le32(6) + "vendor" + Le32(uint32_t(comments.size()));
    for (const Bytes& c : comments) out += Le32(uint32_t(c.size())) + c;
    return out;
}

// Ogg pages for the packets of one logical stream, each page holding at
// most maxSegments lacing values, so long packets continue across pages.
Bytes OggPages(const std::vector<Bytes>& packets, uint32_t serial, size_t maxSegments = 255) {
    // Each packet becomes lacing values of 255 plus one final value below 255, so 600 bytes give
    // 255, 255, 90, and exactly 255 bytes give 255, 0.
    std::vector<uint8_t> lacing;
    Bytes data;
    for (const Bytes& p : packets) {
        size_t n = p.size();
        while (n >= 255) {
            lacing.push_back(255);
            n -= 255;
        }
        lacing.push_back(uint8_t(n));
        data += p;
    }
    Bytes out;
    size_t seg = 0, pos = 0;
    bool first = true, continued = false;
    while (seg < lacing.size()) {
        // A page takes at most maxSegments lacing values, even if that splits a packet.
        size_t count = std::min(maxSegments, lacing.size() - seg);
        size_t body = 0;
        for (size_t i = 0; i < count; ++i) body += lacing[seg + i];
        // 0x02 marks the stream's first page; 0x01 marks a page that carries on a packet from the
        // page before.
        uint8_t flags = (first ? 0x02 : 0) | (continued ? 0x01 : 0);
        // The header is 27 bytes, with granule, sequence and checksum left zero, and the lacing
        // values follow; the split lambda in a later test relies on this layout.
        out += Bytes("OggS") + '\0' + char(flags) + Bytes(8, '\0') + Le32(serial) + Le32(0) + Le32(0) + char(count);
        for (size_t i = 0; i < count; ++i) out += char(lacing[seg + i]);
        out += data.substr(pos, body);
        // A page whose last lacing value is 255 leaves its packet unfinished, so the next page
        // must be flagged as a continuation.
        continued = lacing[seg + count - 1] == 255;
        seg += count;
        pos += body;
        first = false;
    }
    return out;
}

// Runs one of the readers over an in-memory copy of file, as if it were a file on disk.
std::vector<char> FromBytes(std::vector<char> (*reader)(const TagByteSource&), const Bytes& file) {
    return reader(MemoryTagSource(file.data(), file.size()));
}

// Builds the items followed by a 32-byte footer only, with no header; only the item whose key
// equals binaryKey gets the flags binaryFlagFor.
Bytes ApeTag(const std::vector<std::pair<std::string, Bytes>>& items, uint32_t binaryFlagFor = 0,
             const std::string& binaryKey = "") {
    Bytes body;
    uint32_t count = 0;
    for (const auto& item : items) {
        uint32_t flags = item.first == binaryKey ? binaryFlagFor : 0;
        body += Le32(uint32_t(item.second.size())) + Le32(flags) + item.first + '\0' + item.second;
        ++count;
    }
    // The size counts the items plus the footer: one item Title=Song is 4+4+5+1+4 = 18 bytes, so
    // the size is 50.
    return body + "APETAGEX" + Le32(2000) + Le32(uint32_t(body.size() + 32)) + Le32(count) + Le32(0) + Bytes(8, '\0');
}

// The title starts right after "TAG", and resize both pads with zeros and cuts a long title to fit
// 128 bytes.
Bytes Id3v1Record(const std::string& title) {
    Bytes r = "TAG" + title;
    r.resize(128, '\0');
    return r;
}

// ---- ID3v2 -------------------------------------------------------------------

TEST(TagReadersId3v2, BlockIsTheWholeTagAndZeroPaddedWhenTheFileEndsEarly) {
    // The payload is text encoding byte 0 followed by "Song".
    Bytes frame = Id3v23Frame("TIT2", Bytes("\0Song", 5));
    // The stated size covers the frame plus 20 bytes of padding, so the block must stop before the
    // audio data.
    Bytes tag = Id3v2Header(3, 0, uint32_t(frame.size() + 20)) + frame + Bytes(20, '\0');
    std::vector<char> whole = FromBytes(ReadId3v2Block, tag + "audio data");
    ASSERT_EQ(whole.size(), tag.size());
    EXPECT_EQ(Bytes(whole.begin(), whole.end()), tag);

    // The file stops in the middle of the padding: still the stated size.
    Bytes cut = tag.substr(0, 10 + frame.size() + 3);
    std::vector<char> padded = FromBytes(ReadId3v2Block, cut);
    ASSERT_EQ(padded.size(), tag.size());
    EXPECT_EQ(Bytes(padded.begin(), padded.begin() + cut.size()), cut);
    for (size_t i = cut.size(); i < padded.size(); ++i) EXPECT_EQ(padded[i], '\0');
}

TEST(TagReadersId3v2, FooterOfVersion4CountsAndBrokenHeadersGiveNoBlock) {
    // The 0x10 flag adds a 10-byte footer after the body, so the block is 10 + 4 + 10 = 24 bytes.
    Bytes withFooter = Id3v2Header(4, 0x10, 4) + Bytes(4, '\0') + "3DI" + Bytes(7, '\0');
    EXPECT_EQ(FromBytes(ReadId3v2Block, withFooter).size(), 24u);

    // Each case is a header the reader must reject: an unknown major version, revision 0xFF, a
    // size far past the file, or fewer bytes than a header.
    struct Case {
        const char* what;
        Bytes file;
    } cases[] = {
        {"version 5", Id3v2Header(5, 0, 10) + Bytes(10, '\0')},
        {"revision 0xFF", Bytes("ID3\3\xFF\0", 6) + Syncsafe(10) + Bytes(10, '\0')},
        {"stated size far past the file", Id3v2Header(3, 0, 0x0FFFFFFF) + Bytes(100, '\0')},
        {"shorter than a header", Bytes("ID3\3\0\0", 6)},
        {"no tag", Bytes(64, 'x')},
    };
    for (const Case& c : cases) EXPECT_TRUE(FromBytes(ReadId3v2Block, c.file).empty()) << c.what;
}

TEST(TagReadersId3v2, SizeBytesWithTheirTopBitSetCountTheirLowSevenBits) {
    // 0x81 0x80 reads as 1 << 7: a 128-byte tag after the header, as long
    // as the file holds it.
    Bytes frame = Id3v23Frame("TIT2", Bytes("\0Song", 5));
    // The frame is padded to exactly the 128 bytes that the size bytes state.
    Bytes tag = Bytes("ID3\3\0\0\x80\x80\x81\x80", 10) + frame + Bytes(128 - frame.size(), '\0');
    std::vector<char> block = FromBytes(ReadId3v2Block, tag + "audio data");
    // 138 is the 10-byte header plus the 128 stated bytes, and the audio after them is left out.
    ASSERT_EQ(block.size(), 138u);
    EXPECT_EQ(Bytes(block.begin(), block.end()), tag);
    // Still bounded by the file: a top bit set on the first byte does not
    // make a size far past the file acceptable.
    EXPECT_TRUE(FromBytes(ReadId3v2Block, Bytes("ID3\3\0\0\xFF\x7F\x7F\x7F", 10) + Bytes(100, '\0')).empty());
}

TEST(TagReadersId3v2, FoundInWaveAiffAndDsfContainers) {
    // A 10-byte header plus the first 10 bytes of a frame make 20 bytes, matching the stated size
    // of 10.
    Bytes tag = Id3v2Header(4, 0, 10) + Id3v23Frame("TIT2", Bytes("\0", 1)).substr(0, 10);
    ASSERT_EQ(tag.size(), 20u);

    // The fmt chunk comes first, so the reader has to walk past one chunk to reach the tag; the
    // RIFF size field is left 0.
    Bytes fmt = "fmt " + Le32(16) + Bytes(16, '\1');
    // WAVE names the chunk "id3 " in lower case with a little-endian size, while AIFF below uses
    // "ID3 " and big-endian sizes.
    Bytes wave = "RIFF" + Le32(0) + "WAVE" + fmt + "id3 " + Le32(uint32_t(tag.size())) + tag;
    EXPECT_EQ(FromBytes(ReadId3v2Block, wave).size(), tag.size());

    Bytes comm = "COMM" + Be32(18) + Bytes(18, '\1');
    Bytes aiff = "FORM" + Be32(0) + "AIFF" + comm + "ID3 " + Be32(uint32_t(tag.size())) + tag;
    std::vector<char> fromAiff = FromBytes(ReadId3v2Block, aiff);
    EXPECT_EQ(Bytes(fromAiff.begin(), fromAiff.end()), tag);

    // DSF: the header's metadata pointer (bytes 20-27) names the tag.
    Bytes dsf = "DSD " + Bytes(8, '\0') + Bytes(8, '\0') + Bytes(8, '\0');
    Bytes audio(40, '\2');
    // The pointer is 28 + 40 = 68, the offset of the tag, written little-endian.
    uint64_t at = dsf.size() + audio.size();
    for (int i = 0; i < 8; ++i) dsf[20 + i] = char(at >> (8 * i));
    EXPECT_EQ(FromBytes(ReadId3v2Block, dsf + audio + tag).size(), tag.size());
    // A pointer past the end of the file gives nothing.
    dsf[20] = char(0xF0);
    EXPECT_TRUE(FromBytes(ReadId3v2Block, dsf + audio + tag).empty());
}

// ---- ID3v1 -------------------------------------------------------------------

TEST(TagReadersId3v1, TheLast128BytesWhenTheyStartWithTag) {
    Bytes record = Id3v1Record("Song");
    std::vector<char> block = FromBytes(ReadId3v1Block, Bytes(1000, '\x55') + record);
    EXPECT_EQ(Bytes(block.begin(), block.end()), record);
    // 127 bytes are one short of a record.
    EXPECT_TRUE(FromBytes(ReadId3v1Block, record.substr(0, 127)).empty());
    EXPECT_TRUE(FromBytes(ReadId3v1Block, Bytes(1000, '\x55')).empty());
}

// ---- Vorbis comments -------------------------------------------------------------

const std::vector<Bytes> kChapterComments = {
    "TITLE=Song",           "artist=Someone",        "CHAPTER001=00:00:00.000",
    "CHAPTER001NAME=Intro", "CHAPTER002=00:05:30.5", "CHAPTER002NAME=Part two",
};
// Entries keep each key's case exactly as written, so "artist" stays lower case.
const std::vector<std::string> kChapterEntries(kChapterComments.begin(), kChapterComments.end());

TEST(TagReadersVorbis, EveryCommentOfEachOggCodecInFileOrder) {
    Bytes comments = VorbisComments(kChapterComments);
    // Each codec frames its comments differently: Vorbis adds a packet type of 3, "vorbis" and a
    // framing byte; Opus adds "OpusTags"; Ogg FLAC uses a FLAC metadata block header (0x84 is the
    // last-block bit plus type 4) with a 24-bit length; Speex uses the bare comments.
    struct Case {
        const char* codec;
        Bytes ident;
        Bytes commentPacket;
    } cases[] = {
        {"vorbis", Bytes("\x01vorbis") + Bytes(23, '\0'), Bytes("\x03vorbis") + comments + '\1'},
        {"opus", Bytes("OpusHead") + Bytes(11, '\0'), Bytes("OpusTags") + comments},
        {"flac",
         Bytes("\x7F"
               "FLAC\1\0\0\1fLaC",
               13) +
             Bytes(38, '\0'),
         Bytes(1, '\x84') + Be24(uint32_t(comments.size())) + comments},
        {"speex", Bytes("Speex   ") + Bytes(72, '\0'), comments},
    };
    for (const Case& c : cases) {
        // A third packet follows the comments, so the reader must stop at the comment packet
        // rather than reading to the end.
        Bytes file = OggPages({c.ident, c.commentPacket, Bytes(50, '\7')}, 0x1234);
        EXPECT_EQ(ListEntries(FromBytes(ReadVorbisCommentBlock, file)), kChapterEntries) << c.codec;
    }
}

TEST(TagReadersVorbis, CommentPacketAcrossPagesAndBesideAnotherStream) {
    // A long comment (cover art, say) makes the packet span several pages,
    // and a second logical stream's pages come in between.
    std::vector<Bytes> comments = kChapterComments;
    // With at most 4 lacing values (1020 bytes) a page, the comment packet of over 3030 bytes
    // spans at least three pages.
    comments.push_back("METADATA_BLOCK_PICTURE=" + Bytes(3000, 'A'));
    Bytes ident = Bytes("\x01vorbis") + Bytes(23, '\0');
    Bytes vorbis = OggPages({ident, Bytes("\x03vorbis") + VorbisComments(comments) + '\1'}, 7, 4);
    // One lacing value a page puts this stream's 600-byte packet on three pages (255, 255, 90),
    // plus one page for its header packet.
    Bytes other = OggPages({Bytes("unknown codec header"), Bytes(600, 'z')}, 9, 1);

    // Interleave: first pages of both streams, then the rest alternately.
    auto split = [](const Bytes& pages) {
        std::vector<Bytes> out;
        size_t pos = 0;
        while (pos < pages.size()) {
            // Byte 26 of a page header is the segment count, and the lacing values start at byte
            // 27.
            size_t segs = uint8_t(pages[pos + 26]), body = 0;
            for (size_t i = 0; i < segs; ++i) body += uint8_t(pages[pos + 27 + i]);
            out.push_back(pages.substr(pos, 27 + segs + body));
            pos += 27 + segs + body;
        }
        return out;
    };
    std::vector<Bytes> a = split(vorbis), b = split(other);
    Bytes file;
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        if (i < a.size()) file += a[i];
        if (i < b.size()) file += b[i];
    }
    std::vector<std::string> entries = ListEntries(FromBytes(ReadVorbisCommentBlock, file));
    // Every comment must come back, with the long one, the last, intact across its pages.
    ASSERT_EQ(entries.size(), comments.size());
    EXPECT_EQ(entries.back(), comments.back());
}

TEST(TagReadersVorbis, NativeFlacWithLeadingId3v2) {
    Bytes comments = VorbisComments(kChapterComments);
    // A STREAMINFO block (type 0, not last) with its 34-byte body, then a PADDING block (type 1)
    // of 8 bytes.
    Bytes streamInfo = Bytes(1, '\0') + Be24(34) + Bytes(34, '\0');
    Bytes padding = Bytes(1, '\x01') + Be24(8) + Bytes(8, '\0');
    Bytes vorbis = Bytes(1, '\x84') + Be24(uint32_t(comments.size())) + comments;
    // 20 bytes of ID3v2 come before "fLaC", so the reader must skip the tag to find the stream.
    Bytes id3 = Id3v2Header(3, 0, 10) + Bytes(10, '\0');
    Bytes file = id3 + "fLaC" + streamInfo + padding + vorbis + Bytes(100, '\x0F');
    EXPECT_EQ(ListEntries(FromBytes(ReadVorbisCommentBlock, file)), kChapterEntries);
}

TEST(TagReadersVorbis, CommentsThatAreNotEntriesAreDroppedAndCutListsKeepWhatCameBefore) {
    Bytes streamInfo = Bytes(1, '\0') + Be24(34) + Bytes(34, '\0');
    // The stated length is passed apart from the comments so that a case can make it wrong.
    auto flacWith = [&](const Bytes& comments, uint32_t statedLength) {
        return "fLaC" + streamInfo + Bytes(1, '\x84') + Be24(statedLength) + comments;
    };
    // The empty comment, the one without '=' and "=x" with its empty key are dropped; the embedded
    // zero cuts GENRE to "Rock".
    Bytes odd = VorbisComments({"TITLE=Song", "", "no equals sign", Bytes("GENRE=Rock\0junk", 15), "=x"});
    EXPECT_EQ(ListEntries(FromBytes(ReadVorbisCommentBlock, flacWith(odd, uint32_t(odd.size())))),
              (std::vector<std::string>{"TITLE=Song", "GENRE=Rock"}));

    Bytes good = VorbisComments({"TITLE=Song"});
    // two is 4+6+4+(4+10)+(4+11) = 43 bytes; the cut keeps 4 of "fLaC", 38 of stream info, 4 of
    // block header and 28 of comments, which is the vendor, the count and the whole first comment.
    Bytes two = VorbisComments({"TITLE=Song", "ARTIST=Band"});
    // The last cut case keeps one 29-byte page header (27 plus two lacing values), the 30-byte
    // identification packet, 7 bytes of packet type, 28 bytes up to the end of TITLE=Song, and 6
    // bytes of the second comment.
    const Bytes ident = Bytes("\x01vorbis") + Bytes(23, '\0');
    // Count larger: vendor length 0, a count of 5 and one 4-byte comment, a stated 16 bytes, give
    // just "A=bc"; lengths far past the block give nothing at all.
    struct Case {
        const char* what;
        Bytes file;
        std::vector<std::string> kept;
    } cases[] = {
        {"block longer than the file", flacWith(good, uint32_t(good.size() + 1)), {"TITLE=Song"}},
        {"count larger than the comments", flacWith(Le32(0) + Le32(5) + Le32(4) + "A=bc", 16), {"A=bc"}},
        {"second comment cut by the file's end",
         flacWith(two, uint32_t(two.size())).substr(0, 4 + 38 + 4 + 28),
         {"TITLE=Song"}},
        {"comment length past the block", flacWith(Le32(0) + Le32(1) + Le32(0xFFFFFFF0u) + "A=b", 15), {}},
        {"vendor length past the block", flacWith(Le32(0x7FFFFFFF) + "x", 5), {}},
        {"ogg comment packet cut inside its only comment",
         OggPages({ident, Bytes("\x03vorbis") + good.substr(0, good.size() - 2)}, 1),
         {}},
        {"ogg comment packet cut inside its second comment",
         OggPages({ident, Bytes("\x03vorbis") + two.substr(0, two.size() - 3)}, 1),
         {"TITLE=Song"}},
        {"ogg file cut inside the comment packet",
         OggPages({ident, Bytes("\x03vorbis") + two + '\1'}, 1).substr(0, 29 + 30 + 7 + 28 + 6),
         {"TITLE=Song"}},
    };
    for (const Case& c : cases) EXPECT_EQ(ListEntries(FromBytes(ReadVorbisCommentBlock, c.file)), c.kept) << c.what;
}

// A metadata block whose stated length is wrong does not hide the comment
// block after it (found by its contents) or before it.
TEST(TagReadersVorbis, FlacCommentsSurviveAWrongBlockLength) {
    Bytes comments = VorbisComments({"TITLE=Song", "ARTIST=Band"});
    // Type 4 without the last-block bit, so a zero-length last block of type 1 (0x81) can follow.
    Bytes commentBlock = Bytes(1, '\x04') + Be24(uint32_t(comments.size())) + comments;
    // The body is always 34 bytes; only the stated length varies.
    auto streamInfo = [](uint32_t stated) { return Bytes(1, '\0') + Be24(stated) + Bytes(34, '\x11'); };
    // A picture block: type, MIME, description, size fields and data.
    Bytes pictureBody = Be32(3) + Be32(9) + "image/png" + Be32(0) + Be32(1) + Be32(1) + Be32(24) + Be32(0) + Be32(40) +
                        Bytes(40, '\x84');
    auto picture = [&](uint32_t stated) { return Bytes(1, '\x06') + Be24(stated) + pictureBody; };
    Bytes audio = Bytes("\xFF\xF8") + Bytes(200, '\x55');
    // The picture body is 4+4+9+4+4+4+4+4+4+40 = 81 bytes.
    const uint32_t pictureSize = uint32_t(pictureBody.size());
    // Stating 34 + 6 makes the stream info reach 6 bytes into the comment block's header; 51 for
    // the 81-byte picture ends it early; 0xFFFFFF and 0x100000 run past the file.
    struct Case {
        const char* what;
        Bytes file;
    } cases[] = {
        {"stream info stated longer, past the next header",
         "fLaC" + streamInfo(34 + 6) + commentBlock + Bytes(1, '\x81') + Be24(0) + audio},
        {"stream info stated shorter", "fLaC" + streamInfo(20) + commentBlock + Bytes(1, '\x81') + Be24(0) + audio},
        {"picture that ends early",
         "fLaC" + streamInfo(34) + picture(pictureSize - 30) + commentBlock + Bytes(1, '\x81') + Be24(0) + audio},
        {"picture that runs past the file", "fLaC" + streamInfo(34) + commentBlock + picture(0xFFFFFF) + audio},
        {"comments before a block that runs past the file",
         "fLaC" + streamInfo(34) + commentBlock + Bytes(1, '\x01') + Be24(0x100000) + audio},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ListEntries(FromBytes(ReadVorbisCommentBlock, c.file)),
                  (std::vector<std::string>{"TITLE=Song", "ARTIST=Band"}))
            << c.what;
    // A file without a comment block still gives none.
    EXPECT_TRUE(FromBytes(ReadVorbisCommentBlock, "fLaC" + streamInfo(34 + 6) + picture(pictureSize) + audio).empty());
}

// A stream info block whose stated length is shorter than its 34 bytes of
// fields, as some writers leave it: the fields of a 44.1 kHz stereo file
// (block sizes 4096, frame sizes, rate, channels, bits, samples, MD5) come
// next whatever the length says, then a seek table and the comments.
TEST(TagReadersVorbis, FlacCommentsAfterAStreamInfoStatedShorterThanItsFields) {
    const Bytes fields = Bytes("\x10\x00\x10\x00\x00\x00\x0e\x00\x32\x1b\x0a\xc4\x42\xf0\x00\x01\x58\x88", 18) +
                         Bytes("\x9f\x83\xd2\x8a\xc0\x01\x7e\x35\xb4\x2e\x91\x06\xfa\x88\x17\xe3", 16);
    ASSERT_EQ(fields.size(), 34u);
    // A seek point is an 8-byte sample number, an 8-byte offset and a 2-byte sample count, 18
    // bytes in all.
    Bytes seekPoint = Bytes(8, '\0') + Bytes(8, '\0') + Bytes("\x10\x00", 2);
    Bytes seekTable = Bytes(1, '\x03') + Be24(18) + seekPoint;
    Bytes comments = VorbisComments({"TITLE=Song", "ARTIST=Band"});
    Bytes commentBlock = Bytes(1, '\x84') + Be24(uint32_t(comments.size())) + comments;
    Bytes audio = Bytes("\xFF\xF8\xC9\x18") + Bytes(200, '\x55');
    // Every stated length is below the 34 bytes of fields, from 0 up to one byte short.
    for (uint32_t stated : {0u, 2u, 10u, 18u, 33u}) {
        Bytes file = "fLaC" + (Bytes(1, '\0') + Be24(stated) + fields) + seekTable + commentBlock + audio;
        EXPECT_EQ(ListEntries(FromBytes(ReadVorbisCommentBlock, file)),
                  (std::vector<std::string>{"TITLE=Song", "ARTIST=Band"}))
            << "stated " << stated;
    }
}

// ---- APE -----------------------------------------------------------------------

TEST(TagReadersApe, TextItemsWithCanonicalKeysAtTheEndOrBeforeId3v1) {
    // The cover item gets flag value 2 and so counts as binary; Composer holds two zero-separated
    // values.
    Bytes tag = ApeTag({{"Title", "Song"},
                        {"Artist", "Someone"},
                        {"Year", "1999"},
                        {"Track", "3/9"},
                        {"Cover Art (Front)", Bytes("cover.jpg\0\xFF\xD8", 12)},
                        {"Composer", Bytes("One\0Two", 7)}},
                       2, "Cover Art (Front)");
    // Title, Artist, Year and Track map to canonical keys, the binary cover is dropped, and
    // Composer keeps its key as written, with its values joined by "; ".
    const std::vector<std::string> expected = {"TITLE=Song", "ARTIST=Someone", "DATE=1999", "TRACKNUMBER=3/9",
                                               "Composer=One; Two"};
    Bytes audio(500, '\x11');
    EXPECT_EQ(ListEntries(FromBytes(ReadApeBlock, audio + tag)), expected);
    // An ID3v1 record after the tag does not hide it.
    EXPECT_EQ(ListEntries(FromBytes(ReadApeBlock, audio + tag + Id3v1Record("Other"))), expected);
}

TEST(TagReadersApe, BrokenTagsGiveNothing) {
    Bytes tag = ApeTag({{"Title", "Song"}});
    // The footer is "APETAGEX" (8), version (4), size (4), count (4), flags (4) and 8 reserved
    // bytes, so size - 16 is the low byte of the count and size - 20 the low byte of the tag size.
    Bytes countTooHigh = tag;
    countTooHigh[countTooHigh.size() - 16] = 2;  // the item count
    Bytes sizeTooLarge = tag;
    sizeTooLarge[sizeTooLarge.size() - 20] = char(0xFF);  // the tag size
    Bytes valueTooLong = ApeTag({{"Title", "Song"}});
    // 40 is larger than the 4-byte value that follows, so the value runs past the items.
    valueTooLong[0] = 40;  // the first item's value size
    struct Case {
        const char* what;
        Bytes file;
    } cases[] = {
        {"more items than the tag holds", countTooHigh},
        {"tag larger than the file", sizeTooLarge},
        {"value past the items", valueTooLong},
        {"footer only", tag.substr(tag.size() - 32)},
    };
    // A footer alone still states the full 50-byte size, more than its 32 bytes, so it gives
    // nothing too.
    for (const Case& c : cases) EXPECT_TRUE(FromBytes(ReadApeBlock, c.file).empty()) << c.what;
}

// ---- RIFF INFO -------------------------------------------------------------------

TEST(TagReadersRiffInfo, InfoChunkWithCanonicalKeysAndAnsiTextMadeUtf8) {
    // Each value is zero-terminated, and a chunk of odd length gets one pad byte, so the next
    // chunk starts on an even offset.
    auto sub = [](const char* id, const Bytes& text) {
        Bytes data = text + '\0';
        Bytes chunk = Bytes(id, 4) + Le32(uint32_t(data.size())) + data;
        if (data.size() & 1) chunk += '\0';
        return chunk;
    };
    // "Caf\xE9" is Windows-1252 and must come out as UTF-8; ISFT has no canonical key and keeps
    // its own.
    Bytes info = "INFO" + sub("INAM", "Song") + sub("IART", "Caf\xE9 Band") + sub("ICRD", "2004") + sub("ITRK", "5") +
                 sub("ISFT", "Lavf") + sub("ICMT", "Nice");
    Bytes fmt = "fmt " + Le32(16) + Bytes(16, '\1');
    Bytes data = "data" + Le32(8) + Bytes(8, '\0');
    Bytes wave = "RIFF" + Le32(0) + "WAVE" + fmt + "LIST" + Le32(uint32_t(info.size())) + info + data;
    EXPECT_EQ(ListEntries(FromBytes(ReadRiffInfoBlock, wave)),
              (std::vector<std::string>{"TITLE=Song", "ARTIST=Caf\xC3\xA9 Band", "DATE=2004", "TRACKNUMBER=5",
                                        "ISFT=Lavf", "COMMENT=Nice"}));

    // A LIST that claims more than the file holds is broken.
    Bytes cut = "RIFF" + Le32(0) + "WAVE" + fmt + "LIST" + Le32(uint32_t(info.size())) + info.substr(0, 20);
    // The LIST states the full INFO size but the file holds only 20 of those bytes.
    EXPECT_TRUE(FromBytes(ReadRiffInfoBlock, cut).empty());
    // Without any LIST chunk the block is empty.
    EXPECT_TRUE(FromBytes(ReadRiffInfoBlock, "RIFF" + Le32(0) + "WAVE" + fmt + data).empty());
}

// ---- Demuxer metadata and text -------------------------------------------------------

TEST(TagReadersMetadata, CanonicalKeysForTheCommonFields) {
    // WM/Year also maps to DATE, "bad=key" is dropped because its key holds '=', and unknown keys
    // are upper-cased.
    std::vector<char> block = MetadataListBlock({{"title", "Song"},
                                                 {"artist", "Someone"},
                                                 {"album", "Record"},
                                                 {"date", "2010"},
                                                 {"track", "4/12"},
                                                 {"genre", "Jazz"},
                                                 {"comment", "Fine"},
                                                 {"description", "Long text"},
                                                 {"WM/Year", "2011"},
                                                 {"bad=key", "x"},
                                                 {"encoder", "Lavf"}});
    EXPECT_EQ(ListEntries(block), (std::vector<std::string>{"TITLE=Song", "ARTIST=Someone", "ALBUM=Record", "DATE=2010",
                                                            "TRACKNUMBER=4/12", "GENRE=Jazz", "COMMENT=Fine",
                                                            "DESCRIPTION=Long text", "DATE=2011", "ENCODER=Lavf"}));
    // An empty list gives an empty block, not a lone terminator.
    EXPECT_TRUE(MetadataListBlock({}).empty());
}

// A string that is not wholly UTF-8 is read byte by byte as Windows-1252: \xE9 becomes é, \x80 the
// euro sign, \x93 and \x94 curly quotes.
TEST(TagReadersText, Utf8StaysAndOtherBytesAreWindows1252) {
    struct Case {
        Bytes in, out;
    } cases[] = {
        {"plain", "plain"},
        {"Caf\xC3\xA9", "Caf\xC3\xA9"},
        {"Caf\xE9", "Caf\xC3\xA9"},
        {"\x80 \x93quoted\x94", "\xE2\x82\xAC \xE2\x80\x9Cquoted\xE2\x80\x9D"},
        {"\xC3", "\xC3\x83"},                              // a lone lead byte
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},  // an encoded surrogate is not UTF-8
    };
    for (const Case& c : cases) EXPECT_EQ(TagTextToUtf8(c.in), c.out) << c.in;
}

// A read must lie wholly inside the source: 6+4 fits the 10 bytes, 7+4 does not, a start near
// UINT64_MAX must not wrap around, and a zero-length read at the very end succeeds.
TEST(TagReadersSource, ReadsOutsideTheSourceAreRefused) {
    Bytes data = "0123456789";
    TagByteSource source = MemoryTagSource(data.data(), data.size());
    char out[16];
    EXPECT_TRUE(ReadTagBytes(source, 6, out, 4));
    EXPECT_FALSE(ReadTagBytes(source, 7, out, 4));
    EXPECT_FALSE(ReadTagBytes(source, UINT64_MAX - 1, out, 4));
    EXPECT_TRUE(ReadTagBytes(source, 10, out, 0));
}

}  // namespace
