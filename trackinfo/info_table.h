// The one table of where each piece of track information comes from, read
// by both of its presenters: the digit keys speak a piece (readouts.cpp)
// and the tag viewer shows it (info_texts.cpp). A row holds the chain of
// sources; its two styles hold what differs between them: the prefix
// before a value, the text for a missing value, what the ID3v1 record's
// genre number gives, the station name as album, the icy-br fallback.
// Internal to this folder.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

enum class InfoField { Title, Artist, Album, Year, Track, Genre, Comment, Bitrate, Duration, FileName };

// Who presents the value: the spoken readout or the shown text.
enum class InfoAudience { Spoken, Shown };

// What the ID3v1 record gives once the tags have nothing.
enum class Id3v1Source {
    None,
    Field,                  // the text field at the row's offset and width
    TrackNumber,            // the ID3v1.1 track number in decimal
    GenreName,              // numbers 0 to 79 by their standard names
    ShortGenreNameOrNumber  // 0 to 19 by name, 20 to 191 as the number
};

struct InfoStyle {
    const char* prefix;   // before a value found; "" for none
    const char* missing;  // when every source is empty; null: the row has another way
    Id3v1Source id3v1;
    const char* stationPrefix;  // album: before an internet stream's station name; null: no station
    const char* urlPrefix;      // file name: before a URL entry, which is given whole
    const char* liveStream;     // duration: a URL entry without a length; null: the clock of 0
    bool icyBitrate;            // bitrate: the icy-br header when the bitrate attribute is 0
};

struct InfoRow {
    const char* tagNames[2];  // GetTag names, tried in order; null for none
    size_t id3v1Offset, id3v1Width;
    InfoStyle spoken, shown;
};

// Said and shown for every field while nothing plays.
extern const char kNothingPlaying[];

const InfoRow& GetInfoRow(InfoField field);
const InfoStyle& GetInfoStyle(InfoField field, InfoAudience audience);

// A tag row (artist, album, year, track, genre, comment) for this audience:
// the prefix and the first value its chain finds, or the station, or its
// missing text; "Nothing playing" when channel is 0.
std::string TagInfoText(DWORD channel, InfoField field, InfoAudience audience);

// Title and artist from the tags, the ID3v1 record filling in what they
// lack: the one rule of the title texts and the track announcement, which
// differ only in when the record is asked.
enum class Id3v1Fill { WhenTitleMissing, WhenEitherMissing };

struct TitleAndArtist {
    std::string title, artist;
};

TitleAndArtist ReadTitleAndArtist(DWORD channel, Id3v1Fill fill);

// "Artist - Title" with both, the title alone without an artist; empty
// without a title.
std::string ArtistDashTitle(const TitleAndArtist& names);

// "Artist - Title", the title alone or the artist alone, from the stream
// title first, then the tags with the ID3v1 record filling in what either
// lacks; "No title" without any; "Nothing playing" when channel is 0.
// Spoken and shown alike.
std::string TitleInfoText(DWORD channel);

// The bitrate of the channel in kbps as the audience reads it: the audio
// library's attribute, and for the spoken readout the icy-br header when
// that is 0. 0 when unknown.
float InfoBitrate(DWORD channel, InfoAudience audience);

// The name of a playlist entry as both presenters give it: the text after
// the last backslash, or without one after the last forward slash, or the
// whole entry.
std::wstring EntryName(const std::wstring& entry);

// A count of whole seconds or kilobits for a text: the fraction dropped
// (or rounded to the nearest), held within 0 and the int range, NaN as 0.
int WholeNumber(double value);
int NearestWholeNumber(double value);
