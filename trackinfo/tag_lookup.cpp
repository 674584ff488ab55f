/*
 * Resolves a tag field by asking a TagBlockSource for one block kind at a time, in a fixed
 * priority. The list blocks come first, then the ID3v2 frame mapped from the field name, then ICY
 * metadata and headers, and last the HTTP headers. Each block is fetched only when its step is
 * reached, and the first non-empty value wins. The stream helpers read the StreamTitle field of
 * the Meta block and the icy-name and icy-br headers, with the same ICY-then-HTTP order.
 */
#include "trackinfo/tag_lookup.h"

#include "trackinfo/id3_tags.h"
#include "trackinfo/tag_text.h"

namespace {

// List blocks, searched first and in this order.
const TagBlockKind kListBlockOrder[] = {
    TagBlockKind::VorbisComments,  TagBlockKind::Ape, TagBlockKind::Mp4, TagBlockKind::Wma, TagBlockKind::RiffInfo,
    TagBlockKind::MediaFoundation,
};

// Field names that the ID3v2 tag answers, with their frame ids.
struct Id3v2FieldFrame {
    const char* name;
    const char* frameId;
};
const Id3v2FieldFrame kId3v2FieldFrames[] = {
    {"TITLE", "TIT2"},       {"ARTIST", "TPE1"}, {"ALBUM", "TALB"}, {"YEAR", "TYER"},    {"DATE", "TDRC"},
    {"TRACKNUMBER", "TRCK"}, {"TRACK", "TRCK"},  {"GENRE", "TCON"}, {"COMMENT", "COMM"},
};

// Folds only ASCII capitals. It is true only when both strings end at the same position, so a
// prefix never matches.
bool EqualsNoCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        char ca = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a - 'A' + 'a') : *a;
        char cb = (*b >= 'A' && *b <= 'Z') ? static_cast<char>(*b - 'A' + 'a') : *b;
        if (ca != cb) return false;
        if (ca == 0) return true;
    }
}

std::string HeaderValue(const TagBlockView& block, const char* header) {
    return GetHeaderValue(block.data, block.size, header);
}

std::string MetaStreamTitle(const TagBlockSource& blocks) {
    TagBlockView meta = blocks(TagBlockKind::Meta);
    return GetMetaField(meta.data, meta.size, "StreamTitle");
}

}  // namespace

std::string LookupTag(const TagBlockSource& blocks, const char* name) {
    if (!name) return std::string();

    // A block whose entry is empty does not stop the search; the next block in the order is tried.
    for (TagBlockKind kind : kListBlockOrder) {
        TagBlockView list = blocks(kind);
        if (!list.data) continue;
        std::string v = FindTagValue(list.data, list.size, name);
        if (!v.empty()) return v;
    }

    // Only the first row whose name matches is used, and the loop stops there whatever the result.
    // "TRACK" and "TRACKNUMBER" both read TRCK. The ID3v2 block is requested only for a mapped
    // name.
    for (const Id3v2FieldFrame& field : kId3v2FieldFrames) {
        if (!EqualsNoCase(name, field.name)) continue;
        TagBlockView id3 = blocks(TagBlockKind::Id3v2);
        if (id3.data) {
            std::string v = ReadId3v2TextFrame(id3.data, id3.size, field.frameId);
            if (!v.empty()) return v;
        }
        break;
    }

    const bool isTitle = EqualsNoCase(name, "TITLE");
    const bool isArtist = EqualsNoCase(name, "ARTIST");
    const bool isGenre = EqualsNoCase(name, "GENRE");

    // The metadata string counts only on a stream that sent ICY headers.
    TagBlockView icy = blocks(TagBlockKind::IcyHeaders);
    if (icy.data) {
        if (isTitle || isArtist) {
            // For StreamTitle='Band - Song'; a title lookup gives "Song" and an artist lookup
            // gives "Band".
            std::string streamTitle = MetaStreamTitle(blocks);
            if (!streamTitle.empty()) {
                std::string artist, title;
                SplitStreamTitle(streamTitle, artist, title);
                if (isTitle && !title.empty()) return title;
                if (isArtist && !artist.empty()) return artist;
            }
            // A title with no usable metadata falls back to the station's icy-name; an artist has
            // no such fallback.
            if (isTitle) {
                std::string v = HeaderValue(icy, "icy-name");
                if (!v.empty()) return v;
            }
        } else if (isGenre) {
            std::string v = HeaderValue(icy, "icy-genre");
            if (!v.empty()) return v;
        }
    }

    // The HTTP block is still consulted when an ICY block exists but gave no value.
    if (isTitle || isGenre) {
        TagBlockView http = blocks(TagBlockKind::HttpHeaders);
        if (http.data) {
            std::string v = HeaderValue(http, isTitle ? "icy-name" : "icy-genre");
            if (!v.empty()) return v;
        }
    }
    return std::string();
}

std::string LookupStreamTitle(const TagBlockSource& blocks) {
    std::string s = MetaStreamTitle(blocks);
    if (s.empty()) return s;
    std::string artist, title;
    SplitStreamTitle(s, artist, title);
    // "Band - Song" is rebuilt as "Band - Song", and a text with no dash comes back as its own
    // title. A text such as "Band - " splits into an artist with an empty title, so the raw text
    // is returned below.
    if (!artist.empty() && !title.empty()) return artist + " - " + title;
    if (!title.empty()) return title;
    return s;
}

std::string LookupStationName(const TagBlockSource& blocks) {
    // An absent block has null data, and GetHeaderValue returns empty for it, so the HTTP block is
    // tried next.
    std::string v = HeaderValue(blocks(TagBlockKind::IcyHeaders), "icy-name");
    if (!v.empty()) return v;
    return HeaderValue(blocks(TagBlockKind::HttpHeaders), "icy-name");
}

int LookupIcyBitrate(const TagBlockSource& blocks) {
    std::string v = HeaderValue(blocks(TagBlockKind::IcyHeaders), "icy-br");
    if (v.empty()) v = HeaderValue(blocks(TagBlockKind::HttpHeaders), "icy-br");
    // Only the leading number counts: "128,64" gives 128.
    return v.empty() ? 0 : ParseLeadingInt(v);
}
