/*
 * Builds and speaks the spoken readouts for the current track from a NowPlaying snapshot, keeping
 * no state between calls. Clock readouts take position and length from the tempo processor; tag
 * readouts go through TagInfoText with the spoken audience; the format readout joins the playback
 * stream's BASS channel info with the tag channel's bitrate. The text builders return strings, and
 * the Speak functions hand them to SpeakString or SpeakText.
 */
#include "trackinfo/readouts.h"

#include "core/core.h"
#include "platform/audio/audio_library.h"
#include "settings/settings.h"
#include "trackinfo/info_table.h"
#include "trackinfo/trackinfo.h"

namespace {

std::string TagReadoutText(const NowPlaying& now, InfoField field) {
    return TagInfoText(now.tagChannel, field, InfoAudience::Spoken);
}

const InfoStyle& Spoken(InfoField field) { return GetInfoStyle(field, InfoAudience::Spoken); }

void SpeakClock(double seconds) { SpeakString(WideToUtf8(FormatDuration(seconds))); }

}  // namespace

std::string DurationReadoutText(double lengthSeconds) {
    int total = WholeNumber(lengthSeconds);
    // Splits the whole seconds into clock parts: 3725 seconds gives 1 hour, 2 minutes, 5 seconds.
    int hours = total / 3600, minutes = (total % 3600) / 60, seconds = total % 60;
    // Every branch below starts with the spoken prefix of the Duration field.
    const std::string prefix = Spoken(InfoField::Duration).prefix;
    // The words stay plural, also for 1.
    if (hours >= 1)
        return prefix + std::to_string(hours) + " hours, " + std::to_string(minutes) + " minutes, " +
               std::to_string(seconds) + " seconds";
    // Under an hour the hours are left out: 61 seconds reads as the prefix and "1 minutes, 1
    // seconds". With an hour or more, zero minutes are still spoken.
    if (minutes > 0) return prefix + std::to_string(minutes) + " minutes, " + std::to_string(seconds) + " seconds";
    return prefix + std::to_string(seconds) + " seconds";
}

std::string StreamInfoText(double bitrateKbps, DWORD freq, DWORD chans, DWORD flags) {
    // One channel is mono and two is stereo; any other count reads as multi-channel.
    const char* layout = chans == 1 ? "mono" : chans == 2 ? "stereo" : "multi-channel";
    std::string rate = std::to_string(freq) + " Hz, " + layout;
    // A known bitrate replaces the sample width: 128 kbps at 44100 Hz in stereo gives "128 kbps,
    // 44100 Hz, stereo".
    if (bitrateKbps > 0.0) return std::to_string(WholeNumber(bitrateKbps)) + " kbps, " + rate;
    // The 8-bit flag is tested before the float flag; with neither flag set the width is 16.
    int bits = (flags & BASS_SAMPLE_8BITS) ? 8 : (flags & BASS_SAMPLE_FLOAT) ? 32 : 16;
    return std::to_string(bits) + "-bit, " + rate;
}

std::string LocationText(const std::wstring& entry) {
    // The whole text is spoken, however long: the conversion has no limit.
    const InfoStyle& style = Spoken(InfoField::FileName);
    // A URL is spoken in full after the URL prefix, while a path is reduced to EntryName.
    if (IsUrl(entry)) return style.urlPrefix + WideToUtf8(entry);
    return style.prefix + WideToUtf8(EntryName(entry));
}

void SpeakElapsed(const NowPlaying& now) {
    if (TempoProcessor* processor = now.processor) SpeakClock(processor->GetPosition());
}

void SpeakRemaining(const NowPlaying& now) {
    TempoProcessor* processor = now.processor;
    if (processor == nullptr) return;
    double remaining = processor->GetLength() - processor->GetPosition();
    // Clamped at zero, so a position past the length never gives a negative time.
    SpeakClock(remaining > 0.0 ? remaining : 0.0);
}

void SpeakTotalTime(const NowPlaying& now) {
    if (TempoProcessor* processor = now.processor) SpeakClock(processor->GetLength());
}

void SpeakLocation(const NowPlaying& now) {
    // With no entry open, the FileName style's missing text is spoken instead.
    SpeakString(now.hasEntry ? LocationText(now.entry) : std::string(Spoken(InfoField::FileName).missing));
}

void SpeakTitle(const NowPlaying& now) { SpeakString(TitleInfoText(now.tagChannel)); }

std::string TrackAnnouncementText(const NowPlaying& now) {
    DWORD channel = now.tagChannel;
    // A zero tag channel means nothing is open, so the announcement is empty.
    if (channel == 0) return std::string();
    std::string streamTitle = GetStreamTitle(channel);
    if (!streamTitle.empty()) return streamTitle;
    std::string text = ArtistDashTitle(ReadTitleAndArtist(channel, Id3v1Fill::WhenTitleMissing));
    // The file name is the last fallback and needs an entry; without one the empty tag text is
    // returned.
    if (!text.empty() || !now.hasEntry) return text;
    return WideToUtf8(GetFileNameFromPath(now.entry));
}

void SpeakArtist(const NowPlaying& now) { SpeakString(TagReadoutText(now, InfoField::Artist)); }
void SpeakAlbum(const NowPlaying& now) { SpeakString(TagReadoutText(now, InfoField::Album)); }
void SpeakYear(const NowPlaying& now) { SpeakString(TagReadoutText(now, InfoField::Year)); }
void SpeakTrackNumber(const NowPlaying& now) { SpeakString(TagReadoutText(now, InfoField::Track)); }
void SpeakGenre(const NowPlaying& now) { SpeakString(TagReadoutText(now, InfoField::Genre)); }
void SpeakComment(const NowPlaying& now) { SpeakString(TagReadoutText(now, InfoField::Comment)); }

void SpeakStreamInfo(const NowPlaying& now) {
    // Whether anything plays is judged by the playback stream, not by the tag channel.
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
    float bitrate = InfoBitrate(now.tagChannel, InfoAudience::Spoken);
    SpeakString(StreamInfoText(bitrate, info.freq, info.chans, info.flags));
}

void SpeakDuration(const NowPlaying& now) {
    if (now.playbackStream == 0) {
        SpeakText(kNothingPlaying);
        return;
    }
    TempoProcessor* processor = now.processor;
    // With no processor the length counts as zero and falls through to the fixed texts.
    double length = processor != nullptr ? processor->GetLength() : 0.0;
    if (length > 0.0) {
        SpeakString(DurationReadoutText(length));
        return;
    }
    const InfoStyle& style = Spoken(InfoField::Duration);
    // A URL with no known length is read as a live stream; any other case gets the missing text.
    SpeakText(now.hasEntry && IsUrl(now.entry) ? style.liveStream : style.missing);
}

void AnnounceStreamTitle(const NowPlaying& now) {
    if (!g_Settings.SpeakTrackChange) return;
    DWORD channel = now.tagChannel;
    // A zero tag channel has no metadata, so nothing is announced.
    if (channel == 0) return;
    std::string title = GetStreamTitle(channel);
    // No memory of the last title: every metadata message speaks it again.
    if (!title.empty()) SpeakString(title);
}
