/*
 * Gives each piece of track information from one table with a row per InfoField. TagInfoText walks
 * a row's chain: the tag names through GetTag, then the ID3v1 record through Id3v1Value, then the
 * station name, and at last the style's missing text. ReadTitleAndArtist, ArtistDashTitle and
 * TitleInfoText build the title text the same way for both audiences. InfoBitrate, EntryName and
 * the two number clamps are shared helpers for the presenters.
 */
#include "trackinfo/info_table.h"

#include <climits>
#include <cmath>

#include "platform/audio/audio_library.h"
#include "trackinfo/trackinfo.h"

// This text is returned for every field when the channel is 0, and it is also the file name row's
// missing text.
const char kNothingPlaying[] = "Nothing playing";

namespace {

using S = Id3v1Source;

// Row order follows InfoField. Columns of a style: prefix, missing text,
// ID3v1 source, station prefix, URL prefix, live-stream text, icy-br.
const InfoRow kInfoTable[] = {
    // Title: the stream title, else title and artist (TitleInfoText).
    {{nullptr, nullptr},
     kId3v1TitleOffset,
     kId3v1TitleWidth,
     {"", "No title", S::None, nullptr, nullptr, nullptr, false},
     {"", "No title", S::None, nullptr, nullptr, nullptr, false}},
    {{"ARTIST", nullptr},
     kId3v1ArtistOffset,
     kId3v1ArtistWidth,
     {"Artist: ", "No artist", S::Field, nullptr, nullptr, nullptr, false},
     {"", "No artist", S::Field, nullptr, nullptr, nullptr, false}},
    // An internet stream has no album, but its station has a name.
    {{"ALBUM", nullptr},
     kId3v1AlbumOffset,
     kId3v1AlbumWidth,
     {"Album: ", "No album", S::Field, "Station: ", nullptr, nullptr, false},
     {"", "No album", S::Field, "", nullptr, nullptr, false}},
    {{"DATE", "YEAR"},
     kId3v1YearOffset,
     kId3v1YearWidth,
     {"Year: ", "No year", S::Field, nullptr, nullptr, nullptr, false},
     {"", "No year", S::Field, nullptr, nullptr, nullptr, false}},
    {{"TRACKNUMBER", "TRACK"},
     0,
     0,
     {"Track: ", "No track number", S::TrackNumber, nullptr, nullptr, nullptr, false},
     {"", "No track", S::TrackNumber, nullptr, nullptr, nullptr, false}},
    {{"GENRE", nullptr},
     0,
     0,
     {"Genre: ", "No genre", S::GenreName, nullptr, nullptr, nullptr, false},
     {"", "No genre", S::ShortGenreNameOrNumber, nullptr, nullptr, nullptr, false}},
    {{"COMMENT", "DESCRIPTION"},
     kId3v1CommentOffset,
     kId3v1CommentWidth,
     {"Comment: ", "No comment", S::Field, nullptr, nullptr, nullptr, false},
     {"", "No comment", S::Field, nullptr, nullptr, nullptr, false}},
    // Spoken without a bitrate: the sample width instead.
    {{nullptr, nullptr},
     0,
     0,
     {"", nullptr, S::None, nullptr, nullptr, nullptr, true},
     {"", "Unknown bitrate", S::None, nullptr, nullptr, nullptr, false}},
    {{nullptr, nullptr},
     0,
     0,
     {"Duration: ", "Unknown duration", S::None, nullptr, nullptr, "Live stream", false},
     {"", "Unknown duration", S::None, nullptr, nullptr, nullptr, false}},
    {{nullptr, nullptr},
     0,
     0,
     {"Filename: ", kNothingPlaying, S::None, nullptr, "URL: ", nullptr, false},
     {"", kNothingPlaying, S::None, nullptr, "", nullptr, false}},
};

// GetInfoRow indexes the table by the enumerator's value. A row added or removed without changing
// InfoField stops the build, but rows in the wrong order would not be caught.
static_assert(sizeof(kInfoTable) / sizeof(kInfoTable[0]) == static_cast<size_t>(InfoField::FileName) + 1,
              "one row per InfoField");

// Turns the style's Id3v1Source into text from the channel's ID3v1 record; the result is empty
// when the record is absent or gives nothing.
std::string Id3v1Value(DWORD channel, const InfoRow& row, Id3v1Source source) {
    // None returns before the record is fetched at all.
    if (source == Id3v1Source::None) return std::string();
    TagBlockView record = GetTagBlock(channel, TagBlockKind::Id3v1);
    if (record.data == nullptr) return std::string();
    switch (source) {
        case Id3v1Source::Field: return ReadId3v1Field(record.data, record.size, row.id3v1Offset, row.id3v1Width);
        case Id3v1Source::TrackNumber: {
            int track = Id3v1TrackNumber(record.data, record.size);
            // Track 0 means the record holds none, so it gives empty rather than "0".
            return track > 0 ? std::to_string(track) : std::string();
        }
        case Id3v1Source::GenreName: return Id3v1GenreName(record.data, record.size);
        // Numbers 0 to 19 give their names, 20 to 191 give their decimal number, and 192 to 255 or
        // -1 give empty. For example, 3 gives "Dance", 25 gives "25" and 255 gives "".
        case Id3v1Source::ShortGenreNameOrNumber: {
            int genre = Id3v1GenreNumber(record.data, record.size);
            if (genre < 0 || genre >= 192) return std::string();
            return genre < kShortId3v1GenreCount ? ShortId3v1GenreNames[genre] : std::to_string(genre);
        }
        // None already returned above; it is listed so that the switch names every enumerator.
        case Id3v1Source::None: break;
    }
    return std::string();
}

}  // namespace

// No range check is made here, so field must be one of the enumerators.
const InfoRow& GetInfoRow(InfoField field) { return kInfoTable[static_cast<size_t>(field)]; }

const InfoStyle& GetInfoStyle(InfoField field, InfoAudience audience) {
    const InfoRow& row = GetInfoRow(field);
    return audience == InfoAudience::Spoken ? row.spoken : row.shown;
}

std::string TagInfoText(DWORD channel, InfoField field, InfoAudience audience) {
    // Checked first, so no tag or record is read for a closed channel.
    if (channel == 0) return kNothingPlaying;
    const InfoRow& row = GetInfoRow(field);
    const InfoStyle& style = GetInfoStyle(field, audience);
    std::string value;
    // The first non-empty tag wins, later names are skipped, and null slots are passed over. For
    // example, an empty DATE and a YEAR of "1999" give "Year: 1999".
    for (const char* name : row.tagNames) {
        if (name != nullptr && value.empty()) value = GetTag(channel, name);
    }
    // The ID3v1 record is only asked when every tag name gave nothing.
    if (value.empty()) value = Id3v1Value(channel, row, style.id3v1);
    if (!value.empty()) return style.prefix + value;
    // Only styles with a station prefix, the album rows, fall back to the station name, and then
    // only when it is non-empty.
    if (style.stationPrefix != nullptr) {
        std::string station = GetStationName(channel);
        if (!station.empty()) return style.stationPrefix + station;
    }
    return style.missing;
}

TitleAndArtist ReadTitleAndArtist(DWORD channel, Id3v1Fill fill) {
    TitleAndArtist names{GetTag(channel, "TITLE"), GetTag(channel, "ARTIST")};
    // WhenTitleMissing asks the record only for a missing title; WhenEitherMissing asks it when
    // either name is missing.
    bool ask = fill == Id3v1Fill::WhenTitleMissing ? names.title.empty() : names.title.empty() || names.artist.empty();
    if (!ask) return names;
    TagBlockView record = GetTagBlock(channel, TagBlockKind::Id3v1);
    if (record.data == nullptr) return names;
    const InfoRow& titleRow = GetInfoRow(InfoField::Title);
    const InfoRow& artistRow = GetInfoRow(InfoField::Artist);
    // Only the empty names are filled, so a tag value always takes precedence over the record.
    if (names.title.empty())
        names.title = ReadId3v1Field(record.data, record.size, titleRow.id3v1Offset, titleRow.id3v1Width);
    if (names.artist.empty())
        names.artist = ReadId3v1Field(record.data, record.size, artistRow.id3v1Offset, artistRow.id3v1Width);
    return names;
}

std::string ArtistDashTitle(const TitleAndArtist& names) {
    if (names.title.empty()) return std::string();
    if (names.artist.empty()) return names.title;
    return names.artist + " - " + names.title;
}

// A non-empty stream title is used as it is, before any tag.
std::string TitleInfoText(DWORD channel) {
    if (channel == 0) return kNothingPlaying;
    std::string streamTitle = GetStreamTitle(channel);
    if (!streamTitle.empty()) return streamTitle;
    TitleAndArtist names = ReadTitleAndArtist(channel, Id3v1Fill::WhenEitherMissing);
    std::string text = ArtistDashTitle(names);
    // Without a title ArtistDashTitle is empty, so the artist alone is tried next.
    if (text.empty()) text = names.artist;
    // The missing text comes from the shown style for both audiences.
    return text.empty() ? std::string(GetInfoStyle(InfoField::Title, InfoAudience::Shown).missing) : text;
}

float InfoBitrate(DWORD channel, InfoAudience audience) {
    // The value starts at 0, so if the call writes nothing, the bitrate reads as unknown.
    float bitrate = 0.0f;
    BASS_ChannelGetAttribute(channel, BASS_ATTRIB_BITRATE, &bitrate);
    if (bitrate > 0.0f) return bitrate;
    // Only the spoken bitrate style sets icyBitrate, so the shown text never uses the icy-br
    // header.
    if (GetInfoStyle(InfoField::Bitrate, audience).icyBitrate) {
        int icyBitrate = GetIcyBitrate(channel);
        // Header values below 1 are treated as unknown.
        if (icyBitrate >= 1) return static_cast<float>(icyBitrate);
    }
    return 0.0f;
}

std::wstring EntryName(const std::wstring& entry) {
    // A backslash is looked for first: in C:\Music/Rock/c.mp3 the name is
    // Music/Rock/c.mp3.
    size_t cut = entry.rfind(L'\\');
    if (cut == std::wstring::npos) cut = entry.rfind(L'/');
    // A trailing separator gives an empty name; for example, "C:\Music\" gives "".
    return cut == std::wstring::npos ? entry : entry.substr(cut + 1);
}

int WholeNumber(double value) {
    // The negated test also sends NaN to 0, along with zero and negative values.
    if (!(value > 0.0)) return 0;
    // Values at or above INT_MAX clamp before the cast; otherwise the fraction is cut, so 3.9
    // gives 3.
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    return static_cast<int>(value);
}

int NearestWholeNumber(double value) {
    if (!(value > 0.0)) return 0;
    // The limit is INT_MAX - 0.5 so that value + 0.5 cannot pass the int range; 2.5 rounds to 3.
    if (value >= static_cast<double>(INT_MAX) - 0.5) return INT_MAX;
    return static_cast<int>(std::floor(value + 0.5));
}
