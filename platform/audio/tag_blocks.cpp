/*
 * Gathers the tag blocks of an audio file, a range of a file or an in-memory copy, reading each
 * through a bounded byte source. The byte-level readers supply the ID3v2, ID3v1, Vorbis comment,
 * APE and RIFF INFO blocks. When the demuxer names the container MP4/MOV or ASF, its metadata
 * dictionary becomes the MP4 or WMA list block. Each BASS tag kind then maps to one block for the
 * data and length lookups.
 */
#include "platform/audio/tag_blocks.h"
#include "platform/files/long_path.h"

#include <windows.h>

#include <cstring>
#include <string>
#include <utility>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include "platform/audio/audio_library.h"
#include "platform/audio/tag_readers.h"

namespace {

// Compares name against each comma-separated entry exactly, not as a prefix: for "mov,mp4,m4a" and
// "mp4", the piece "mov" fails, then start 4, comma 7 gives "mp4", which matches.
bool ContainerIs(const AVFormatContext* format, const char* name) {
    if (!format || !format->iformat || !format->iformat->name) return false;
    // AVInputFormat::name is a comma-separated list of names.
    std::string names = format->iformat->name;
    size_t start = 0;
    while (start <= names.size()) {
        size_t comma = names.find(',', start);
        if (comma == std::string::npos) comma = names.size();
        if (names.compare(start, comma - start, name) == 0) return true;
        start = comma + 1;
    }
    return false;
}

// The empty key with AV_DICT_IGNORE_SUFFIX matches every entry, so this walks the whole dictionary
// in order; a null key or value becomes an empty string.
std::vector<std::pair<std::string, std::string>> MetadataOf(const AVFormatContext* format) {
    std::vector<std::pair<std::string, std::string>> entries;
    const AVDictionaryEntry* e = nullptr;
    while ((e = av_dict_get(format->metadata, "", e, AV_DICT_IGNORE_SUFFIX)) != nullptr)
        entries.emplace_back(e->key ? e->key : "", e->value ? e->value : "");
    return entries;
}

AudioTagBlocks BuildBlocks(const TagByteSource& source, const AVFormatContext* format) {
    AudioTagBlocks blocks;
    blocks.id3v2 = ReadId3v2Block(source);
    blocks.id3v1 = ReadId3v1Block(source);
    blocks.ogg = ReadVorbisCommentBlock(source);
    blocks.ape = ReadApeBlock(source);
    blocks.riffInfo = ReadRiffInfoBlock(source);
    // Only these two container families produce a list block from the demuxer; "mov" and "mp4"
    // both fill the mp4 slot.
    if (format && format->metadata) {
        if (ContainerIs(format, "mp4") || ContainerIs(format, "mov"))
            blocks.mp4 = MetadataListBlock(MetadataOf(format));
        else if (ContainerIs(format, "asf")) blocks.wma = MetadataListBlock(MetadataOf(format));
    }
    return blocks;
}

}  // namespace

AudioTagBlocks ReadAudioTagBlocksInFile(const wchar_t* path, uint64_t offset, uint64_t length,
                                        const AVFormatContext* format) {
    if (!path) return {};
    HANDLE file =
        CreateFileW(LongPathForm(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    LARGE_INTEGER size;
    AudioTagBlocks blocks;
    // A file shorter than offset, or a failed size query, leaves every block empty.
    if (GetFileSizeEx(file, &size) && uint64_t(size.QuadPart) >= offset) {
        uint64_t available = uint64_t(size.QuadPart) - offset;
        TagByteSource source;
        // A zero or overlong length is clamped to what remains: a 1000-byte file read from offset
        // 200 with length 0 gives 800.
        source.length = (length == 0 || length > available) ? available : length;
        // The lambda captures the handle by value and is only called inside BuildBlocks, which
        // returns before CloseHandle.
        source.read = [file, offset](uint64_t at, void* out, size_t n) {
            // Reads in pieces a DWORD can count, each at its own offset.
            uint8_t* dst = static_cast<uint8_t*>(out);
            uint64_t pos = offset + at;
            while (n > 0) {
                // Reads at most 1 GiB per call. Each read carries its own OVERLAPPED position, so
                // the handle's file pointer plays no part. Any short read fails the whole request.
                DWORD chunk = n > (1u << 30) ? (1u << 30) : DWORD(n);
                OVERLAPPED where = {};
                where.Offset = DWORD(pos);
                where.OffsetHigh = DWORD(pos >> 32);
                DWORD got = 0;
                if (!ReadFile(file, dst, chunk, &got, &where) || got != chunk) return false;
                dst += got;
                pos += got;
                n -= got;
            }
            return true;
        };
        blocks = BuildBlocks(source, format);
    }
    CloseHandle(file);
    return blocks;
}

AudioTagBlocks ReadAudioTagBlocks(const wchar_t* path, const AVFormatContext* format) {
    return ReadAudioTagBlocksInFile(path, 0, 0, format);
}

AudioTagBlocks ReadAudioTagBlocksFromMemory(const void* data, size_t size, const AVFormatContext* format) {
    if (!data) return {};
    return BuildBlocks(MemoryTagSource(data, size), format);
}

namespace {

const std::vector<char>* BlockOfKind(const AudioTagBlocks& blocks, uint32_t kind) {
    switch (kind) {
        case BASS_TAG_ID3: return &blocks.id3v1;
        case BASS_TAG_ID3V2: return &blocks.id3v2;
        case BASS_TAG_OGG: return &blocks.ogg;
        case BASS_TAG_APE: return &blocks.ape;
        case BASS_TAG_MP4: return &blocks.mp4;
        case BASS_TAG_WMA: return &blocks.wma;
        case BASS_TAG_RIFF_INFO: return &blocks.riffInfo;
        default: return nullptr;
    }
}

}  // namespace

const char* AudioTagBlockData(const AudioTagBlocks& blocks, uint32_t kind) {
    const std::vector<char>* block = BlockOfKind(blocks, kind);
    // An empty block yields null here, while the length lookup reports 0 for it.
    return block && !block->empty() ? block->data() : nullptr;
}

size_t AudioTagBlockLength(const AudioTagBlocks& blocks, uint32_t kind) {
    const std::vector<char>* block = BlockOfKind(blocks, kind);
    return block ? block->size() : 0;
}
