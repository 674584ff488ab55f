// Tag blocks of an opened audio file: the byte blocks BASS_ChannelGetTags
// hands out, built once when a file stream is created and kept by the
// channel until it is freed.
//
// Layouts (what the tag lookups read):
// - id3v2: the raw ID3v2 tag from its 10-byte header on, at least as long
//   as the header states (zero-padded when the file ends early).
// - id3v1: the 128-byte ID3v1 record from the end of the file.
// - list blocks (ogg, ape, mp4, wma, riffInfo): "KEY=value" strings, each
//   zero-terminated, ended by an empty string (so the block ends "\0\0").
//   The common fields carry canonical keys: TITLE, ARTIST, ALBUM, DATE,
//   TRACKNUMBER, GENRE, COMMENT. Vorbis comments (Ogg Vorbis, Ogg FLAC,
//   Opus, native FLAC) keep every comment in file order, CHAPTERnnn too.
// An absent block is empty. A broken tag gives an empty block, never an
// error: opening the file does not depend on its tags.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct AVFormatContext;

struct AudioTagBlocks {
    std::vector<char> id3v2;
    std::vector<char> id3v1;
    std::vector<char> ogg;
    std::vector<char> ape;
    std::vector<char> mp4;
    std::vector<char> wma;
    std::vector<char> riffInfo;
};

// Builds the blocks of the file at path (wide path). The file's own bytes
// give ID3v2, ID3v1, Vorbis comments, APE and RIFF INFO; the demuxer's
// metadata in format (may be null) gives the MP4 and WMA lists. Every read
// is bounded by the file's real length.
AudioTagBlocks ReadAudioTagBlocks(const wchar_t* path, const AVFormatContext* format);

// The same for a part of a file (length 0: to its end) and for a file held
// in memory (the caller keeps data alive during the call only; the blocks
// are copies).
AudioTagBlocks ReadAudioTagBlocksInFile(const wchar_t* path, uint64_t offset, uint64_t length,
                                        const AVFormatContext* format);
AudioTagBlocks ReadAudioTagBlocksFromMemory(const void* data, size_t size, const AVFormatContext* format);

// The block of one BASS_TAG_* kind, or null when the file has none. The
// pointer stays valid as long as the AudioTagBlocks record is neither
// changed nor destroyed (keep the record at a stable address, e.g. in a
// std::unique_ptr inside the channel record; moving the record keeps the
// pointers, copying it does not).
const char* AudioTagBlockData(const AudioTagBlocks& blocks, uint32_t kind);

// The byte length of that block, every terminator included (the ID3v2
// block's length is the tag's stated length); 0 when the file has none.
size_t AudioTagBlockLength(const AudioTagBlocks& blocks, uint32_t kind);
