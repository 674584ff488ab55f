#include "trackinfo/readouts.h"

#include <climits>

#include "core/core.h"
#include "platform/audio/audio_library.h"
#include "settings/settings.h"
#include "trackinfo/trackinfo.h"

namespace {

const char kNothingPlaying[] = "Nothing playing";

// Where a tag readout looks in the ID3v1 record once the tags have nothing.
enum class Id3v1Source { Field, TrackNumber, Genre };

struct TagReadout {
    const char* tagNames[2];  // tried in order; null for none
    Id3v1Source id3v1;
    size_t offset, width;     // of the field, for Id3v1Source::Field
    const char* prefix;
    const char* missing;
};

enum TagReadoutRow { kArtist, kAlbum, kYear, kTrack, kGenre, kComment };

const TagReadout kTagReadouts[] = {
    {{"ARTIST", nullptr}, Id3v1Source::Field, kId3v1ArtistOffset, kId3v1ArtistWidth, "Artist: ", "No artist"},
    {{"ALBUM", nullptr}, Id3v1Source::Field, kId3v1AlbumOffset, kId3v1AlbumWidth, "Album: ", "No album"},
    {{"DATE", "YEAR"}, Id3v1Source::Field, kId3v1YearOffset, kId3v1YearWidth, "Year: ", "No year"},
    {{"TRACKNUMBER", "TRACK"}, Id3v1Source::TrackNumber, 0, 0, "Track: ", "No track number"},
    {{"GENRE", nullptr}, Id3v1Source::Genre, 0, 0, "Genre: ", "No genre"},
    {{"COMMENT", "DESCRIPTION"}, Id3v1Source::Field, kId3v1CommentOffset, kId3v1CommentWidth, "Comment: ",
     "No comment"},
};

std::string Id3v1Value(DWORD channel, const TagReadout& row) {
    TagBlockView record = GetTagBlock(channel, TagBlockKind::Id3v1);
    if (record.data == nullptr) return std::string();
    switch (row.id3v1) {
        case Id3v1Source::Field:
            return ReadId3v1Field(record.data, record.size, row.offset, row.width);
        case Id3v1Source::TrackNumber: {
            int track = Id3v1TrackNumber(record.data, record.size);
            return track > 0 ? std::to_string(track) : std::string();
        }
        case Id3v1Source::Genre:
            return Id3v1GenreName(record.data, record.size);
    }
    return std::string();
}

// The prefix and the first value found, or the row's fixed text.
std::string TagReadoutText(const NowPlaying& now, TagReadoutRow which) {
    DWORD channel = now.tagChannel;
    if (channel == 0) return kNothingPlaying;
    const TagReadout& row = kTagReadouts[which];
    std::string value;
    for (const char* name : row.tagNames) {
        if (name == nullptr || !value.empty()) continue;
        value = GetTag(channel, name);
    }
    if (value.empty()) value = Id3v1Value(channel, row);
    if (!value.empty()) return row.prefix + value;
    if (which == kAlbum) {
        // An internet stream has no album, but its station has a name.
        std::string station = GetStationName(channel);
        if (!station.empty()) return "Station: " + station;
    }
    return row.missing;
}

void SpeakClock(double seconds) { SpeakString(WideToUtf8(FormatDuration(seconds))); }

// A count of whole seconds or kilobits for a spoken text: the fraction
// dropped, held within 0 and the int range, a NaN taken as 0.
int WholeNumber(double value) {
    if (!(value > 0.0)) return 0;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    return static_cast<int>(value);
}

// Title and artist from the tags, the ID3v1 record filling in what they
// lack: the one rule of the title readout and the track announcement, which
// differ only in when the record is asked.
enum class Id3v1Fill { WhenTitleMissing, WhenEitherMissing };

struct TitleAndArtist {
    std::string title, artist;
};

TitleAndArtist ReadTitleAndArtist(DWORD channel, Id3v1Fill fill) {
    TitleAndArtist names{GetTag(channel, "TITLE"), GetTag(channel, "ARTIST")};
    bool ask = fill == Id3v1Fill::WhenTitleMissing ? names.title.empty()
                                                   : names.title.empty() || names.artist.empty();
    if (!ask) return names;
    TagBlockView record = GetTagBlock(channel, TagBlockKind::Id3v1);
    if (record.data == nullptr) return names;
    if (names.title.empty())
        names.title = ReadId3v1Field(record.data, record.size, kId3v1TitleOffset, kId3v1TitleWidth);
    if (names.artist.empty())
        names.artist = ReadId3v1Field(record.data, record.size, kId3v1ArtistOffset, kId3v1ArtistWidth);
    return names;
}

// "Artist - Title" with both, the title alone without an artist; empty
// without a title.
std::string ArtistDashTitle(const TitleAndArtist& names) {
    if (names.title.empty()) return std::string();
    if (names.artist.empty()) return names.title;
    return names.artist + " - " + names.title;
}

}  // namespace

std::string DurationReadoutText(double lengthSeconds) {
    int total = WholeNumber(lengthSeconds);
    int hours = total / 3600, minutes = (total % 3600) / 60, seconds = total % 60;
    // The words stay plural, also for 1.
    if (hours >= 1)
        return "Duration: " + std::to_string(hours) + " hours, " + std::to_string(minutes) + " minutes, " +
               std::to_string(seconds) + " seconds";
    if (minutes > 0)
        return "Duration: " + std::to_string(minutes) + " minutes, " + std::to_string(seconds) + " seconds";
    return "Duration: " + std::to_string(seconds) + " seconds";
}

std::string StreamInfoText(double bitrateKbps, DWORD freq, DWORD chans, DWORD flags) {
    const char* layout = chans == 1 ? "mono" : chans == 2 ? "stereo" : "multi-channel";
    std::string rate = std::to_string(freq) + " Hz, " + layout;
    if (bitrateKbps > 0.0) return std::to_string(WholeNumber(bitrateKbps)) + " kbps, " + rate;
    int bits = (flags & BASS_SAMPLE_8BITS) ? 8 : (flags & BASS_SAMPLE_FLOAT) ? 32 : 16;
    return std::to_string(bits) + "-bit, " + rate;
}

std::string LocationText(const std::wstring& entry) {
    // The whole text is spoken, however long: the conversion has no limit.
    if (IsUrl(entry)) return "URL: " + WideToUtf8(entry);
    return "Filename: " + WideToUtf8(GetFileNameFromPath(entry));
}

void SpeakElapsed(const NowPlaying& now) {
    if (TempoProcessor* processor = now.processor) SpeakClock(processor->GetPosition());
}

void SpeakRemaining(const NowPlaying& now) {
    TempoProcessor* processor = now.processor;
    if (processor == nullptr) return;
    double remaining = processor->GetLength() - processor->GetPosition();
    SpeakClock(remaining > 0.0 ? remaining : 0.0);
}

void SpeakTotalTime(const NowPlaying& now) {
    if (TempoProcessor* processor = now.processor) SpeakClock(processor->GetLength());
}

void SpeakLocation(const NowPlaying& now) {
    SpeakString(now.hasEntry ? LocationText(now.entry) : std::string(kNothingPlaying));
}

void SpeakTitle(const NowPlaying& now) {
    DWORD channel = now.tagChannel;
    if (channel == 0) {
        SpeakText(kNothingPlaying);
        return;
    }
    std::string streamTitle = GetStreamTitle(channel);
    if (!streamTitle.empty()) {
        SpeakString(streamTitle);
        return;
    }
    TitleAndArtist names = ReadTitleAndArtist(channel, Id3v1Fill::WhenEitherMissing);
    std::string text = ArtistDashTitle(names);
    if (text.empty()) text = names.artist;
    SpeakString(text.empty() ? std::string("No title") : text);
}

std::string TrackAnnouncementText(const NowPlaying& now) {
    DWORD channel = now.tagChannel;
    if (channel == 0) return std::string();
    std::string streamTitle = GetStreamTitle(channel);
    if (!streamTitle.empty()) return streamTitle;
    std::string text = ArtistDashTitle(ReadTitleAndArtist(channel, Id3v1Fill::WhenTitleMissing));
    if (!text.empty() || !now.hasEntry) return text;
    return WideToUtf8(GetFileNameFromPath(now.entry));
}

void SpeakArtist(const NowPlaying& now) { SpeakString(TagReadoutText(now, kArtist)); }
void SpeakAlbum(const NowPlaying& now) { SpeakString(TagReadoutText(now, kAlbum)); }
void SpeakYear(const NowPlaying& now) { SpeakString(TagReadoutText(now, kYear)); }
void SpeakTrackNumber(const NowPlaying& now) { SpeakString(TagReadoutText(now, kTrack)); }
void SpeakGenre(const NowPlaying& now) { SpeakString(TagReadoutText(now, kGenre)); }
void SpeakComment(const NowPlaying& now) { SpeakString(TagReadoutText(now, kComment)); }

void SpeakStreamInfo(const NowPlaying& now) {
    if (now.playbackStream == 0) {
        SpeakText(kNothingPlaying);
        return;
    }
    BASS_CHANNELINFO info{};
    if (!BASS_ChannelGetInfo(now.playbackStream, &info)) {
        SpeakText("Cannot get info");
        return;
    }
    // The format is the playback stream's, the bitrate the source's.
    DWORD channel = now.tagChannel;
    float bitrate = 0.0f;
    BASS_ChannelGetAttribute(channel, BASS_ATTRIB_BITRATE, &bitrate);
    if (!(bitrate > 0.0f)) {
        int icyBitrate = GetIcyBitrate(channel);
        bitrate = icyBitrate >= 1 ? static_cast<float>(icyBitrate) : 0.0f;
    }
    SpeakString(StreamInfoText(bitrate, info.freq, info.chans, info.flags));
}

void SpeakDuration(const NowPlaying& now) {
    if (now.playbackStream == 0) {
        SpeakText(kNothingPlaying);
        return;
    }
    TempoProcessor* processor = now.processor;
    double length = processor != nullptr ? processor->GetLength() : 0.0;
    if (length > 0.0) {
        SpeakString(DurationReadoutText(length));
        return;
    }
    SpeakText(now.hasEntry && IsUrl(now.entry) ? "Live stream" : "Unknown duration");
}

void AnnounceStreamTitle(const NowPlaying& now) {
    if (!g_Settings.SpeakTrackChange) return;
    DWORD channel = now.tagChannel;
    if (channel == 0) return;
    std::string title = GetStreamTitle(channel);
    // No memory of the last title: every metadata message speaks it again.
    if (!title.empty()) SpeakString(title);
}
