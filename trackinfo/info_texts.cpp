/*
 * Gives the wide-string texts of the tag viewer. The tag rows and the title go through info_table
 * with the Shown audience, and their UTF-8 is converted to wide strings. Bitrate and duration read
 * the channel through the audio library and the tempo processor, and the file name comes from the
 * playlist entry held in NowPlaying.
 */
#include "trackinfo/info_texts.h"

#include "core/core.h"
#include "platform/audio/audio_library.h"
#include "trackinfo/info_table.h"

namespace {

std::wstring TagText(const NowPlaying& now, InfoField field) {
    return Utf8ToWide(TagInfoText(now.tagChannel, field, InfoAudience::Shown));
}

// The shown style's missing text for the field; only call it for rows whose shown style has one.
std::wstring Missing(InfoField field) { return Utf8ToWide(GetInfoStyle(field, InfoAudience::Shown).missing); }

}  // namespace

// Both texts are compared exactly, as they come out of GetTitleText.
bool IsNamelessTitleText(const std::wstring& text) {
    return text == Missing(InfoField::Title) || text == Utf8ToWide(kNothingPlaying);
}

std::wstring BitrateInfoText(double bitrateKbps, unsigned long freq, unsigned long chans) {
    // Any channel count other than 1 or 2, including 0, reads as "Multi-channel".
    const wchar_t* layout = chans == 1 ? L"Mono" : chans == 2 ? L"Stereo" : L"Multi-channel";
    // For example, 127.6 kbps, 44100 and 2 give "128 kbps, 44100 Hz, Stereo".
    return std::to_wstring(NearestWholeNumber(bitrateKbps)) + L" kbps, " + std::to_wstring(freq) + L" Hz, " + layout;
}

std::wstring FileNameInfoText(const std::wstring& entry) {
    // The shown URL prefix is "", so a URL entry comes back whole.
    if (IsUrl(entry)) return Utf8ToWide(GetInfoStyle(InfoField::FileName, InfoAudience::Shown).urlPrefix) + entry;
    return EntryName(entry);
}

std::wstring GetTitleText(const NowPlaying& now) { return Utf8ToWide(TitleInfoText(now.tagChannel)); }
std::wstring GetArtistText(const NowPlaying& now) { return TagText(now, InfoField::Artist); }
std::wstring GetAlbumText(const NowPlaying& now) { return TagText(now, InfoField::Album); }
std::wstring GetYearText(const NowPlaying& now) { return TagText(now, InfoField::Year); }
std::wstring GetTrackText(const NowPlaying& now) { return TagText(now, InfoField::Track); }
std::wstring GetGenreText(const NowPlaying& now) { return TagText(now, InfoField::Genre); }
std::wstring GetCommentText(const NowPlaying& now) { return TagText(now, InfoField::Comment); }

std::wstring GetBitrateText(const NowPlaying& now) {
    const DWORD channel = now.tagChannel;
    if (channel == 0) return Utf8ToWide(kNothingPlaying);
    // The channel info supplies the frequency and the channel count; if it cannot be read, the
    // text is the missing one.
    BASS_CHANNELINFO info{};
    if (!BASS_ChannelGetInfo(channel, &info)) return Missing(InfoField::Bitrate);
    float bitrate = InfoBitrate(channel, InfoAudience::Shown);
    // The negated test also treats a NaN bitrate as missing.
    if (!(bitrate > 0.0f)) return Missing(InfoField::Bitrate);
    return BitrateInfoText(bitrate, info.freq, info.chans);
}

std::wstring GetDurationText(const NowPlaying& now) {
    const DWORD channel = now.tagChannel;
    if (channel == 0) return Utf8ToWide(kNothingPlaying);
    // The engine's length, 0 for a live stream; else the channel's own.
    if (now.processor != nullptr) return FormatDuration(now.processor->GetLength());
    QWORD length = BASS_ChannelGetLength(channel, BASS_POS_BYTE);
    // A length of -1 means the channel has no byte length to convert.
    if (length != static_cast<QWORD>(-1)) return FormatDuration(BASS_ChannelBytes2Seconds(channel, length));
    return Missing(InfoField::Duration);
}

std::wstring GetFileNameText(const NowPlaying& now) {
    // Without a valid entry the shown missing text is used, which is "Nothing playing".
    return now.hasEntry ? FileNameInfoText(now.entry) : Missing(InfoField::FileName);
}
