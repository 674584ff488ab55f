// The order in which a channel's tag blocks are searched for a field, and
// the stream lookups over the ICY and HTTP blocks. Pure code: the blocks
// come from a TagBlockSource, so the same rules run over a channel of the
// audio library (trackinfo.h) or over blocks a test or fuzzer builds.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

// The kinds of tag block a channel may offer.
enum class TagBlockKind {
    VorbisComments,   // list block
    Ape,              // list block
    Mp4,              // list block
    Wma,              // list block
    RiffInfo,         // list block
    MediaFoundation,  // list block
    Id3v2,            // the raw ID3v2 tag from its header on
    Id3v1,            // the 128-byte ID3v1 record
    IcyHeaders,       // header block
    Meta,             // the last ICY metadata string
    HttpHeaders,      // header block
};

// One block: its bytes and their real length; data is null when absent.
struct TagBlockView {
    const void* data = nullptr;
    size_t size = 0;
};

using TagBlockSource = std::function<TagBlockView(TagBlockKind)>;

// A field ("TITLE", "ARTIST", ...) from the first block in the fixed order
// that holds a non-empty value; empty when none does.
std::string LookupTag(const TagBlockSource& blocks, const char* name);

// The current stream title from the ICY metadata, "Artist - Title" where
// both parts can be told apart.
std::string LookupStreamTitle(const TagBlockSource& blocks);

// The icy-name header (ICY block first, then the HTTP block).
std::string LookupStationName(const TagBlockSource& blocks);

// The icy-br header in kbps (ICY block first, then the HTTP block); 0 when
// neither has a value.
int LookupIcyBitrate(const TagBlockSource& blocks);
