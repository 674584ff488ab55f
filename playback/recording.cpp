/*
 * Builds recording file names and starts or stops an encoder on the playback stream.
 * ToggleRecording takes the folder from RecordingFolder and tries the chosen encoder, then a WAV
 * encoder if that fails. Each start gets its path from RecordingPath: the template is expanded at
 * the current local time by MakeRecordingFileNameAt, and FreeRecordingPath then numbers the name
 * if it is taken. The encoder handle and the active flag in g_Playback are set together through
 * Recorded. StopRecording and ForgetEndedRecording clear them through Recorded too.
 */
#include "playback/recording.h"

#include <shlobj.h>

#include <cwchar>
#include <vector>

#include "core/core.h"
#include "platform/files/device_names.h"
#include "playback/playback_state.h"
#include "settings/settings.h"

namespace {

// The limit for one name, extension included; Cut and FreeRecordingPath shorten the stem so that
// stem, suffix and extension stay within it.
constexpr size_t kMaxNameLength = 255;

// Format codes as in AppSettings::RecordingFormat; 0 and any unknown code give WAV, the same
// format ToggleRecording falls back to.
const wchar_t* Extension(int format) {
    switch (format) {
        case 1: return L".mp3";
        case 2: return L".ogg";
        case 3: return L".flac";
        default: return L".wav";
    }
}

// The template with every '%' that does not start a conversion the C
// runtime knows doubled, so it comes out as itself: an unknown conversion
// would reach the runtime's invalid-parameter handler, which ends the
// program.
std::wstring SafePattern(const std::wstring& pattern) {
    static const wchar_t kKnown[] = L"aAbBcdHIjmMpSUwWxXyYzZ%";
    std::wstring out;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != L'%') {
            out += pattern[i];
            continue;
        }
        // An optional '#' flag may sit between '%' and its letter. Example: "%d-%q%" becomes
        // "%d-%%q%%": %d is kept, and the '%' before q and the lone trailing '%' are doubled.
        size_t at = i + 1;
        if (at < pattern.size() && pattern[at] == L'#') ++at;
        if (at < pattern.size() && std::wcschr(kKnown, pattern[at])) {
            out.append(pattern, i, at - i + 1);
            i = at;
        } else {
            out += L"%%";
        }
    }
    return out;
}

std::wstring Expand(const std::wstring& pattern, const std::tm& time) {
    const std::wstring safe = SafePattern(pattern);
    // An empty template gives an empty stem, so the name is just the extension.
    if (safe.empty()) return {};
    // wcsftime gives 0 both for an empty result and for a buffer too
    // small; the buffer grows until the result fits or is plainly empty.
    for (size_t size = 256; size <= 65536; size *= 2) {
        std::vector<wchar_t> buffer(size);
        size_t n = std::wcsftime(buffer.data(), size, safe.c_str(), &time);
        if (n > 0) return std::wstring(buffer.data(), n);
    }
    // Reached after nine sizes, 256 to 65536, when the expansion is empty or does not fit even the
    // largest buffer.
    return {};
}

// Control characters and the characters Windows forbids in names. Each becomes '-', so separators
// in a template never create subfolders.
bool Unfit(wchar_t c) { return c < 32 || std::wcschr(L"\\/:*?\"<>|", c) != nullptr; }

// Cuts a stem to at most length characters without splitting a surrogate pair.
std::wstring Cut(const std::wstring& stem, size_t length) {
    if (stem.size() <= length) return stem;
    // Example: with length 254 and stem[253] a high surrogate, the cut is at 253, so both halves
    // of the pair go together.
    if (length > 0 && stem[length - 1] >= 0xD800 && stem[length - 1] <= 0xDBFF) --length;
    return stem.substr(0, length);
}

std::wstring WithSeparator(std::wstring folder) {
    // Either separator counts, so a folder ending in '/' gets nothing added; an empty folder stays
    // empty.
    if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
    return folder;
}

std::wstring RecordingPath(const std::wstring& folder, int format) {
    std::time_t now = std::time(nullptr);
    // localtime returns shared static storage, so the result is copied at once.
    std::tm local = *std::localtime(&now);
    return FreeRecordingPath(folder, MakeRecordingFileNameAt(g_Settings.RecordingTemplate, local, format));
}

void Recorded(HENCODE encoder) {
    // RecordingActive follows the handle, so passing 0 marks the recording as ended.
    g_Playback.RecordingEncoder = encoder;
    g_Playback.RecordingActive = encoder != 0;
}

}  // namespace

std::wstring RecordingFolder() {
    if (!g_Settings.RecordingPath.empty()) return g_Settings.RecordingPath;
    wchar_t buffer[MAX_PATH] = {};
    if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_MYMUSIC, nullptr, 0, buffer))) return buffer;
    // Reset so that a failing GetCurrentDirectoryW leaves an empty string, not what the shell call
    // wrote.
    buffer[0] = 0;
    GetCurrentDirectoryW(MAX_PATH, buffer);
    return buffer;
}

std::wstring MakeRecordingFileNameAt(const std::wstring& pattern, const std::tm& time, int format) {
    std::wstring stem = Expand(pattern, time);
    for (wchar_t& c : stem)
        if (Unfit(c)) c = L'-';
    const std::wstring extension = Extension(format);
    // Example: ".flac" has 5 characters, so the stem keeps at most 250 and the whole name at most
    // 255.
    const std::wstring name = Cut(stem, kMaxNameLength - extension.size()) + extension;
    // "NUL.wav" or "COM1.mp3" would open the device: the encoder would
    // start and no file would ever appear.
    return IsReservedDeviceName(name) ? L"-" + name : name;
}

std::wstring MakeRecordingFileName() {
    std::time_t now = std::time(nullptr);
    return MakeRecordingFileNameAt(g_Settings.RecordingTemplate, *std::localtime(&now), g_Settings.RecordingFormat);
}

std::wstring FreeRecordingPath(const std::wstring& folder, const std::wstring& name) {
    // The split is at the last dot, so "a.b.mp3" keeps "a.b" as its stem.
    const size_t dot = name.rfind(L'.');
    const std::wstring stem = dot == std::wstring::npos ? name : name.substr(0, dot);
    const std::wstring extension = dot == std::wstring::npos ? L"" : name.substr(dot);
    std::wstring path = folder + name;
    // Example: with "x.wav" and "x (2).wav" both present, the result is "x (3).wav". n runs no
    // higher than 99999.
    for (int n = 2; GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES && n < 100000; ++n) {
        const std::wstring suffix = L" (" + std::to_wstring(n) + L")";
        // The stem is cut again for each suffix, because a longer number needs more room.
        path = folder + Cut(stem, kMaxNameLength - extension.size() - suffix.size()) + suffix + extension;
    }
    return path;
}

void ToggleRecording() {
    if (g_Playback.RecordingActive) {
        StopRecording();
        return;
    }
    const HSTREAM stream = g_Playback.PlaybackStream;
    if (stream == 0) {
        SpeakText("Nothing to record");
        return;
    }
    const std::wstring folder = RecordingFolder();
    // An existing folder or a failure is ignored here; the encoder start then fails and reports
    // the error.
    CreateDirectoryW(folder.c_str(), nullptr);  // only the last level can be made; failure shows below
    const std::wstring separated = WithSeparator(folder);
    BASS_CHANNELINFO info;
    // A stream whose channel info cannot be read is not recorded.
    if (!BASS_ChannelGetInfo(stream, &info)) {
        SpeakText("Cannot get stream info");
        return;
    }
    // With AUTOFREE the encoder is freed together with its channel, which is why
    // ForgetEndedRecording has nothing to stop.
    const DWORD flags = BASS_UNICODE | BASS_ENCODE_AUTOFREE;
    const int format = g_Settings.RecordingFormat;
    wchar_t options[64];
    HENCODE encoder = 0;
    const wchar_t* failure = nullptr;
    if (format == 1) {
        std::swprintf(options, 64, L"--preset cbr %d", g_Settings.RecordingBitrate);
        encoder = BASS_Encode_MP3_StartFile(stream, options, flags, RecordingPath(separated, 1).c_str());
        failure = L"MP3 encoding failed.\nFalling back to WAV format.";
    } else if (format == 2) {
        std::swprintf(options, 64, L"--bitrate %d", g_Settings.RecordingBitrate);
        encoder = BASS_Encode_OGG_StartFile(stream, options, flags, RecordingPath(separated, 2).c_str());
        failure = L"OGG encoding failed.\nFalling back to WAV format.";
    } else if (format == 3) {
        // FLAC and the WAV fallback take floating-point samples converted to 16-bit.
        encoder = BASS_Encode_FLAC_StartFile(stream, nullptr, flags | BASS_ENCODE_FP_16BIT,
                                             RecordingPath(separated, 3).c_str());
        failure = L"FLAC encoding failed.\nFalling back to WAV format.";
    }
    // True only when MP3, OGG or FLAC was chosen and failed; format 0 or an unknown code goes
    // straight to WAV without a warning.
    const bool fallBack = encoder == 0 && failure != nullptr;
    if (encoder == 0)
        encoder = BASS_Encode_StartPCMFile(stream, flags | BASS_ENCODE_FP_16BIT, RecordingPath(separated, 0).c_str());
    // Read right after the last start, before the calls below can change BASS's error code.
    const int error = BASS_ErrorGetCode();
    // The WAV recording runs before the warning waits for a click, so an
    // unattended start records all the same.
    Recorded(encoder);
    RefreshStatus();
    if (fallBack) MessageBoxW(g_Shell.MainWindow, failure, AppTitle, MB_ICONWARNING);
    if (encoder != 0) {
        SpeakText("Recording started");
        return;
    }
    // Reached only when the WAV start failed as well.
    wchar_t text[256];
    std::swprintf(text, 256, L"Failed to start recording (error %d)", error);
    MessageBoxW(g_Shell.MainWindow, text, AppTitle, MB_ICONERROR);
}

void StopRecording() {
    // Returns silently when nothing is recording.
    if (!g_Playback.RecordingActive || g_Playback.RecordingEncoder == 0) return;
    BASS_Encode_Stop(g_Playback.RecordingEncoder);
    Recorded(0);
    SpeakText("Recording stopped");
    RefreshStatus();
}

void ForgetEndedRecording() {
    // No BASS_Encode_Stop here: the encoder already ended with the freed stream.
    Recorded(0);
    RefreshStatus();
}
