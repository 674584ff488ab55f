// The chapter loaders over a channel's tag blocks and their real lengths.
#include "trackinfo/chapter_list.h"
#include "trackinfo/chapter_readers.h"
#include "trackinfo/trackinfo.h"

void LoadVorbisChapters(uint32_t channel) {
    TagBlockView block = GetTagBlock(channel, TagBlockKind::VorbisComments);
    // A channel without a Vorbis comment block gives a null view and nothing is appended. The
    // block's size, not a terminator, bounds the reader.
    if (block.data) ReadVorbisChapters(static_cast<const char*>(block.data), block.size, g_ChapterList);
}

void LoadId3Chapters(uint32_t channel) {
    TagBlockView block = GetTagBlock(channel, TagBlockKind::Id3v2);
    // The same holds for the ID3v2 block, whose reader also sorts the list.
    if (block.data) ReadId3Chapters(static_cast<const unsigned char*>(block.data), block.size, g_ChapterList);
}

void SortChapters() { SortChapterList(g_ChapterList); }
