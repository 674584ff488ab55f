// The tag lookups over the audio library's tag blocks of a channel.
#include "platform/audio/audio_library.h"
#include "trackinfo/trackinfo.h"

namespace {

// The library's block kind for each TagBlockKind, in the enum's order.
const DWORD kLibraryTagKind[] = {
    BASS_TAG_OGG,        // VorbisComments
    BASS_TAG_APE,        // Ape
    BASS_TAG_MP4,        // Mp4
    BASS_TAG_WMA,        // Wma
    BASS_TAG_RIFF_INFO,  // RiffInfo
    BASS_TAG_MF,         // MediaFoundation
    BASS_TAG_ID3V2,      // Id3v2
    BASS_TAG_ID3,        // Id3v1
    BASS_TAG_ICY,        // IcyHeaders
    BASS_TAG_META,       // Meta
    BASS_TAG_HTTP,       // HttpHeaders
};
static_assert(sizeof kLibraryTagKind / sizeof kLibraryTagKind[0] == static_cast<size_t>(TagBlockKind::HttpHeaders) + 1,
              "one library kind per TagBlockKind");

TagBlockSource ChannelBlocks(uint32_t channel) {
    return [channel](TagBlockKind kind) { return GetTagBlock(channel, kind); };
}

}  // namespace

TagBlockView GetTagBlock(uint32_t channel, TagBlockKind kind) {
    if (channel == 0) return TagBlockView{};
    const DWORD libraryKind = kLibraryTagKind[static_cast<size_t>(kind)];
    const char* data = BASS_ChannelGetTags(channel, libraryKind);
    if (!data) return TagBlockView{};
    // Readers go by the block's real length, never by what its bytes claim.
    const DWORD length = AudioChannelGetTagsLength(channel, libraryKind);
    if (length == 0) return TagBlockView{};
    return TagBlockView{data, length};
}

std::string GetTag(uint32_t channel, const char* name) {
    if (channel == 0) return std::string();
    return LookupTag(ChannelBlocks(channel), name);
}

std::string GetStreamTitle(uint32_t channel) {
    if (channel == 0) return std::string();
    return LookupStreamTitle(ChannelBlocks(channel));
}

std::string GetStationName(uint32_t channel) {
    if (channel == 0) return std::string();
    return LookupStationName(ChannelBlocks(channel));
}

int GetIcyBitrate(uint32_t channel) {
    if (channel == 0) return 0;
    return LookupIcyBitrate(ChannelBlocks(channel));
}
