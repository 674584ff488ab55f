// Readers that turn the tags inside an audio file's bytes into tag blocks
// (see tag_blocks.h for the layouts). Plain C++ over a bounded byte source,
// free of the platform, so they can be tested and fuzzed on their own.
//
// Every reader asks the source only for ranges inside its length, caps what
// it is willing to hold, and gives an empty block for a tag that is missing
// or broken.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// A file (or memory block) of a known length. read(offset, out, n) fills out
// with exactly n bytes at offset and returns false when it cannot; readers
// never ask for bytes past length.
struct TagByteSource {
    uint64_t length = 0;
    std::function<bool(uint64_t offset, void* out, size_t n)> read;
};

// A source over a memory block that the caller keeps alive.
TagByteSource MemoryTagSource(const void* data, size_t size);

// Reads n bytes at offset, or gives false when the range is outside the
// source (checked without overflow) or the read fails.
bool ReadTagBytes(const TagByteSource& source, uint64_t offset, void* out, size_t n);

// The largest tag, comment packet or item list a reader accepts.
constexpr size_t kMaxTagBytes = 16u << 20;

// The raw ID3v2 tag of the file: at its start, or in the "id3 "/"ID3 "
// chunk of WAV and AIFF files, or where a DSF file's header points. The
// block is 10 + the stated size (+ 10 with a footer), zero-padded when the
// file ends early; a header that is not a valid ID3v2.2-2.4 header, or one
// whose stated size reaches far past the file, gives an empty block.
std::vector<char> ReadId3v2Block(const TagByteSource& source);

// Builds the block for an ID3v2 tag whose header starts at offset.
std::vector<char> ReadId3v2BlockAt(const TagByteSource& source, uint64_t offset);

// The 128-byte ID3v1 record at the end of the file ("TAG" first).
std::vector<char> ReadId3v1Block(const TagByteSource& source);

// The Vorbis comments of an Ogg file (Vorbis, Opus, FLAC or Speex in its
// first streams) or of a native FLAC file, as a list block in file order.
// A comment packet or block cut short (by the file's end or a broken length)
// gives the comments before the cut; a FLAC metadata block with a wrong
// length does not hide the comment block before or after it.
std::vector<char> ReadVorbisCommentBlock(const TagByteSource& source);

// Parses a Vorbis comment structure (vendor string, count, comments) into
// entries; false when it is broken (a length past the data), with the
// complete comments before the break left in comments.
bool ParseVorbisComments(const uint8_t* data, size_t size, std::vector<std::string>& comments);

// The APEv1/APEv2 tag at the end of the file (before an ID3v1 record when
// there is one), text items only, as a list block with canonical keys.
std::vector<char> ReadApeBlock(const TagByteSource& source);

// The LIST/INFO chunk of a RIFF WAVE file as a list block with canonical
// keys; values that are not UTF-8 are taken as Windows-1252.
std::vector<char> ReadRiffInfoBlock(const TagByteSource& source);

// A list block of demuxer metadata (lower-case generic keys such as "title",
// "track"), canonical keys for the common fields, other keys upper-cased.
std::vector<char> MetadataListBlock(const std::vector<std::pair<std::string, std::string>>& entries);

// List block building: an entry is dropped when its key is empty or holds
// '=' or a zero byte; the value ends at its first zero byte. Finishing an
// empty list gives an empty block (no block at all).
void AppendListEntry(std::vector<char>& block, const std::string& key, const std::string& value);
void AppendListString(std::vector<char>& block, const std::string& keyEqualsValue);
void FinishListBlock(std::vector<char>& block);

// Text that is valid UTF-8 stays as it is; otherwise each byte is read as
// Windows-1252 and converted to UTF-8.
std::string TagTextToUtf8(const std::string& bytes);
