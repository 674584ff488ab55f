#include "playback/open.h"

#include <cwctype>

#include "core/core.h"
#include "playback/playback_state.h"
#include "playback/recording.h"
#include "playback/resume_positions.h"
#include "playback/playlist.h"
#include "settings/settings.h"
#include "tempo/tempo.h"
#include "trackinfo/chapter_list.h"

namespace {

StreamEffectHooks s_EffectHooks;

// A file source: the file's name in UTF-16 with the decoding flag.
constexpr DWORD kFileFlags = BASS_UNICODE | BASS_STREAM_DECODE;                        // 0x80200000
constexpr DWORD kMidiFlags = BASS_UNICODE | BASS_STREAM_DECODE | BASS_MIDI_SINCINTER;  // 0x80A00000
// URL sources: first in blocks with status lines, then without blocks.
constexpr DWORD kUrlFlagsBlocks = BASS_STREAM_DECODE | BASS_STREAM_BLOCK | BASS_STREAM_STATUS;  // 0xB00000
constexpr DWORD kUrlFlagsWhole = BASS_STREAM_DECODE | BASS_STREAM_STATUS;                       // 0xA00000
constexpr size_t kShownUrlLength = 100;

struct ErrorReason {
    int code;
    const wchar_t* reason;
};

const ErrorReason kFileReasons[] = {
    {BASS_ERROR_MEM, L"Out of memory."},
    {BASS_ERROR_FILEOPEN, L"Could not open the file."},
    {BASS_ERROR_FORMAT, L"Unsupported sample format."},
    {BASS_ERROR_NO3D, L"3D sound is not available."},
    {BASS_ERROR_FILEFORM, L"Unsupported file format."},
    {BASS_ERROR_CODEC, L"Required codec is not available."},
};

const ErrorReason kUrlReasons[] = {
    {BASS_ERROR_FILEOPEN, L"Could not connect to URL."},
    {BASS_ERROR_FORMAT, L"Unsupported sample format."},
    {BASS_ERROR_SSL, L"SSL/HTTPS not supported."},
    {BASS_ERROR_NONET, L"No internet connection."},
    {BASS_ERROR_TIMEOUT, L"Connection timed out."},
    {BASS_ERROR_FILEFORM, L"Unsupported stream format. Check bass_aac.dll is in lib folder."},
    {BASS_ERROR_CODEC, L"Required codec is not available."},
};

template <size_t N>
const wchar_t* ReasonFor(const ErrorReason (&table)[N], int code, const wchar_t* otherwise) {
    for (const ErrorReason& row : table)
        if (row.code == code) return row.reason;
    return otherwise;
}

void ShowError(const std::wstring& text) { MessageBoxW(g_Shell.MainWindow, text.c_str(), AppTitle, MB_ICONERROR); }

// A failure of the connection itself, which another opener or other flags
// cannot change: trying again would only wait out the same time-out.
bool IsConnectionError(int code) {
    return code == BASS_ERROR_FILEOPEN || code == BASS_ERROR_NONET || code == BASS_ERROR_TIMEOUT ||
           code == BASS_ERROR_SSL;
}

bool HasMidiExtension(const std::wstring& path) {
    size_t dot = path.find_last_of(L'.');
    if (dot == std::wstring::npos) return false;
    std::wstring ext = path.substr(dot);
    for (wchar_t& c : ext) c = static_cast<wchar_t>(std::towlower(c));
    return ext == L".mid" || ext == L".midi" || ext == L".kar" || ext == L".rmi";
}

// Runs on the audio library's update thread: only posts. The stream that
// ended travels in lParam, so the window can tell a stale end from a live one.
void CALLBACK OnStreamEndSync(HSYNC, DWORD channel, DWORD, void*) {
    HWND window = g_Shell.MainWindow;
    if (window) PostMessageW(window, WM_COMMAND, CMD_NEXT, static_cast<LPARAM>(channel));
}

void CALLBACK OnStreamMetaSync(HSYNC, DWORD, DWORD, void*) {
    HWND window = g_Shell.MainWindow;
    if (window) PostMessageW(window, WM_USER_STREAM_META, 0, 0);
}

// Frees the stream that plays, with its end sync and effects.
void FreePlaybackStream() {
    if (g_Playback.PlaybackStream == 0) return;
    if (g_Playback.EndSync != 0) {
        BASS_ChannelRemoveSync(g_Playback.PlaybackStream, g_Playback.EndSync);
        g_Playback.EndSync = 0;
    }
    if (s_EffectHooks.remove) s_EffectHooks.remove();
    BASS_ChannelStop(g_Playback.PlaybackStream);
    BASS_StreamFree(g_Playback.PlaybackStream);
    g_Playback.PlaybackStream = 0;
    // A recording ends with its stream (its encoder frees itself).
    ForgetEndedRecording();
}

// A new processor of the algorithm over the source, given the current tempo
// and pitch; the playback stream, or 0 (a processor that cannot be made
// counts as a failed Create).
HSTREAM BuildPlaybackStream(int algorithm) {
    SetTempoAlgorithm(algorithm);
    DestroyTempoProcessor();
    TempoProcessor* processor = GetTempoProcessor();
    if (!processor) return 0;
    processor->SetTempo(g_Settings.Tempo);
    processor->SetPitch(g_Settings.Pitch);
    return processor->Create(g_Playback.SourceStream, g_Playback.SourceSampleRate);
}

// The rate plays as the stream's frequency, the same way a later rate
// change sets it; the tempo processor keeps its own rate at 1.
void ApplyRate() {
    if (g_Settings.Rate != 1.0f)
        BASS_ChannelSetAttribute(g_Playback.PlaybackStream, BASS_ATTRIB_FREQ,
                                 g_Settings.Rate * g_Playback.SourceSampleRate);
}

// A SoundTouch tempo stream owns its source, which is forgotten here.
void ForgetOwnedSource() {
    TempoProcessor* processor = GetTempoProcessor();
    if (processor && processor->GetAlgorithm() == TempoAlgorithmSoundTouch) g_Playback.SourceStream = 0;
}

void ReadSourceRate() {
    BASS_CHANNELINFO info{};
    if (BASS_ChannelGetInfo(g_Playback.SourceStream, &info))
        g_Playback.SourceSampleRate = static_cast<float>(info.freq);
}

}  // namespace

void FreePlaybackStreams() {
    FreePlaybackStream();
    if (g_Playback.SourceStream != 0) {
        if (g_Playback.MetaSync != 0) BASS_ChannelRemoveSync(g_Playback.SourceStream, g_Playback.MetaSync);
        BASS_StreamFree(g_Playback.SourceStream);
        g_Playback.SourceStream = 0;
    }
    // A sync goes with its channel, which a tempo stream may have owned.
    g_Playback.MetaSync = 0;
}

void SetStreamEffectHooks(const StreamEffectHooks& hooks) { s_EffectHooks = hooks; }

namespace {

// Why a MIDI file found no font to play it, and what the user can do.
std::wstring MidiFontReason() {
    const std::wstring choose = L" Choose another on the MIDI page of Options.";
    if (g_Settings.SoundFont.empty()) return L"No SoundFont is set for MIDI files. Choose one on the MIDI page of Options.";
    const std::wstring font = L"The SoundFont " + GetFileNameFromPath(g_Settings.SoundFont);
    if (g_Playback.SoundFontHandle == 0) return font + L" could not be loaded." + choose;
    return font + L" has none of the instruments this file uses." + choose;
}

}  // namespace

std::wstring FileErrorText(const std::wstring& path, int errorCode) {
    return L"Cannot play file:\n" + GetFileNameFromPath(path) + L"\n\n" +
           (errorCode == BASS_ERROR_NOFONT ? MidiFontReason() : ReasonFor(kFileReasons, errorCode, L"Unknown error."));
}

std::wstring UrlErrorText(const std::wstring& url, int errorCode) {
    std::wstring shown = url.size() > kShownUrlLength ? url.substr(0, kShownUrlLength) + L"..." : url;
    return L"Cannot play URL:\n" + shown + L"\n\nError: " +
           ReasonFor(kUrlReasons, errorCode, L"Could not open stream.") + L" (code " + std::to_wstring(errorCode) +
           L")";
}

bool IsStaleEndOfStream(LPARAM lParam) {
    return lParam != 0 && static_cast<DWORD>(lParam) != g_Playback.PlaybackStream;
}

bool OpenAndPlay(const std::wstring& path) { return OpenStream(path, true); }

bool OpenAndPlayUrl(const std::wstring& url) { return OpenStreamUrl(url, true); }

bool OpenStream(const std::wstring& path, bool start) {
    if (IsUrl(path)) return OpenStreamUrl(path, start);
    // Whoever opens for the playlist's current entry says so after the open.
    g_Playback.OpenedForCurrentEntry = false;
    g_Playback.StreamLoading = true;
    FreePlaybackStreams();

    // MIDI with sinc interpolation goes to the MIDI renderer with the
    // SoundFont; every other file, MIDI without it included, to the file
    // decoder and its plug-ins.
    if (HasMidiExtension(path) && g_Settings.SincInterp) {
        g_Playback.SourceStream = BASS_MIDI_StreamCreateFile(FALSE, path.c_str(), 0, 0, kMidiFlags, 0);
        if (g_Playback.SourceStream != 0 && g_Playback.SoundFontHandle != 0) {
            BASS_MIDI_FONT font = {g_Playback.SoundFontHandle, -1, 0};
            BASS_MIDI_StreamSetFonts(g_Playback.SourceStream, &font, 1);
        }
    } else {
        g_Playback.SourceStream = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, kFileFlags);
    }
    if (g_Playback.SourceStream == 0) {
        int error = BASS_ErrorGetCode();
        g_Playback.StreamLoading = false;
        if (g_Playlist.entries.size() < 2) ShowError(FileErrorText(path, error));
        return false;
    }
    ReadSourceRate();

    const int algorithm = g_Settings.TempoAlgorithm;
    g_Playback.PlaybackStream = BuildPlaybackStream(algorithm);
    // The chosen engine could not be built: SoundTouch once more, silently.
    if (g_Playback.PlaybackStream == 0 && algorithm != TempoAlgorithmSoundTouch)
        g_Playback.PlaybackStream = BuildPlaybackStream(TempoAlgorithmSoundTouch);
    if (g_Playback.PlaybackStream == 0) {
        BASS_StreamFree(g_Playback.SourceStream);
        g_Playback.SourceStream = 0;
        g_Playback.StreamLoading = false;
        if (g_Playlist.entries.size() < 2) ShowError(L"Failed to create tempo stream.");
        return false;
    }
    ForgetOwnedSource();
    ApplyRate();

    if (s_EffectHooks.attach) s_EffectHooks.attach();
    g_Playback.EndSync = BASS_ChannelSetSync(g_Playback.PlaybackStream, BASS_SYNC_END, 0, OnStreamEndSync, nullptr);

    const double resume = GetResumePosition(path);
    if (resume > 0.0) GetTempoProcessor()->SetPosition(resume);

    if (start) BASS_ChannelPlay(g_Playback.PlaybackStream, FALSE);

    // Chapters of the new file: Vorbis chapter comments, or the ID3v2
    // chapter frames when there are none.
    g_ChapterList.clear();
    const DWORD tagChannel = g_Playback.SourceStream ? g_Playback.SourceStream : g_Playback.PlaybackStream;
    LoadVorbisChapters(tagChannel);
    if (g_ChapterList.empty()) LoadId3Chapters(tagChannel);

    g_Playback.StreamLoading = false;
    RefreshTitleAndStatus();
    return true;
}

bool OpenStreamUrl(const std::wstring& url, bool start) {
    g_Playback.OpenedForCurrentEntry = false;
    g_Playback.StreamLoading = true;
    FreePlaybackStreams();

    const std::string narrow = WideToUtf8(url);
    const DWORD flagSets[] = {kUrlFlagsBlocks, kUrlFlagsWhole};
    HSTREAM source = 0;
    int error = BASS_OK;
    for (DWORD flags : flagSets) {
        source = BASS_AAC_StreamCreateURL(narrow.c_str(), 0, flags, nullptr, nullptr);
        if (source != 0) break;
        error = BASS_ErrorGetCode();
        if (IsConnectionError(error)) break;
        source = BASS_StreamCreateURL(narrow.c_str(), 0, flags, nullptr, nullptr);
        if (source != 0) break;
        error = BASS_ErrorGetCode();
        if (IsConnectionError(error)) break;
    }
    if (source == 0) {
        g_Playback.StreamLoading = false;
        ShowError(UrlErrorText(url, error));
        return false;
    }
    g_Playback.SourceStream = source;
    ReadSourceRate();
    g_Playback.MetaSync = BASS_ChannelSetSync(source, BASS_SYNC_META, 0, OnStreamMetaSync, nullptr);

    // A URL always plays through SoundTouch.
    SetTempoAlgorithm(TempoAlgorithmSoundTouch);
    DestroyTempoProcessor();
    TempoProcessor* processor = GetTempoProcessor();
    const wchar_t* failure = nullptr;
    if (!processor) {
        failure = L"Failed to create tempo processor.";
    } else {
        processor->SetTempo(g_Settings.Tempo);
        processor->SetPitch(g_Settings.Pitch);
        g_Playback.PlaybackStream = processor->Create(source, g_Playback.SourceSampleRate);
        if (g_Playback.PlaybackStream == 0) failure = L"Failed to create tempo stream for URL.";
    }
    if (failure) {
        BASS_StreamFree(source);
        g_Playback.SourceStream = 0;
        g_Playback.MetaSync = 0;
        g_Playback.StreamLoading = false;
        ShowError(failure);
        return false;
    }
    g_Playback.SourceStream = 0;  // the tempo stream owns it
    ApplyRate();
    BASS_ChannelSetAttribute(g_Playback.PlaybackStream, BASS_ATTRIB_BUFFER, 1.0f);

    if (s_EffectHooks.attach) s_EffectHooks.attach();
    g_Playback.EndSync = BASS_ChannelSetSync(g_Playback.PlaybackStream, BASS_SYNC_END, 0, OnStreamEndSync, nullptr);
    if (start) BASS_ChannelPlay(g_Playback.PlaybackStream, FALSE);

    // No chapters and no remembered position for a stream.
    g_ChapterList.clear();

    g_Playback.StreamLoading = false;
    RefreshTitleAndStatus();
    return true;
}
