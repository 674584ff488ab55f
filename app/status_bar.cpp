#include "app/status_bar.h"

#include <commctrl.h>

#include "core/core.h"
#include "platform/audio/audio_library.h"
#include "playback/playback_state.h"
#include "playback/transport.h"
#include "settings/setting_text.h"
#include "settings/settings.h"
#include "trackinfo/info_texts.h"

namespace {

// Right edges of the position and volume parts; the state part runs on to
// the window's border.
const int kPartEdges[] = {200, 300, -1};
constexpr int kPositionPart = 0, kVolumePart = 1, kStatePart = 2;

void SetPart(int part, const std::wstring& text) {
    SendMessageW(g_Shell.StatusBarWindow, SB_SETTEXTW, static_cast<WPARAM>(part),
                 reinterpret_cast<LPARAM>(text.c_str()));
}

}  // namespace

std::wstring StatusPositionText(bool known, double position, double length) {
    // Live streams have no length and keep the placeholder.
    if (!known || !(length > 0.0)) return L"--:-- / --:--";
    return FormatDuration(position) + L" / " + FormatDuration(length);
}

std::wstring StatusVolumeText(float volume) {
    // As the volume keys speak it: 0.555 shows 56%.
    return L"Vol: " + std::to_wstring(PercentOf(volume)) + L"%";
}

std::wstring StatusStateText(DWORD activeState, bool recording) {
    std::wstring state;
    switch (activeState) {
        case BASS_ACTIVE_STOPPED: state = L"Stopped"; break;
        case BASS_ACTIVE_PLAYING: state = L"Playing"; break;
        case BASS_ACTIVE_PAUSED: state = L"Paused"; break;
        default:  // stalled, or paused by the device
            break;
    }
    if (recording) state += state.empty() ? L"REC" : L" | REC";
    return state;
}

std::wstring WindowTitleText(bool showTitle, bool hasEntry, const std::wstring& titleText, const std::wstring& entry) {
    std::wstring title = AppTitle;
    if (!showTitle || !hasEntry) return title;
    title += L" - ";
    // Without a title of its own the track is named by its file name, or
    // for a URL by the URL's last segment.
    if (titleText.empty() || IsNamelessTitleText(titleText)) title += GetFileNameFromPath(entry);
    else title += titleText;
    return title;
}

void CreateStatusBar(HWND mainWindow, HINSTANCE instance) {
    g_Shell.StatusBarWindow = CreateWindowExW(0, STATUSCLASSNAMEW, nullptr, WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0,
                                              0, 0, 0, mainWindow, nullptr, instance, nullptr);
    if (g_Shell.StatusBarWindow == nullptr) return;
    SendMessageW(g_Shell.StatusBarWindow, SB_SETPARTS, sizeof(kPartEdges) / sizeof(kPartEdges[0]),
                 reinterpret_cast<LPARAM>(kPartEdges));
}

void UpdateStatusBar() {
    if (g_Shell.StatusBarWindow == nullptr) return;
    // The streams are being replaced: keep what is shown.
    if (g_Playback.StreamLoading || g_Playback.TrackChangeLock) return;

    const NowPlaying now = CurrentNowPlaying();
    std::wstring position = StatusPositionText(false, 0.0, 0.0);
    std::wstring state;
    if (now.playbackStream != 0) {
        if (now.processor != nullptr)
            position = StatusPositionText(true, now.processor->GetPosition(), now.processor->GetLength());
        // The recording flag is set while a recording runs.
        state = StatusStateText(BASS_ChannelIsActive(now.playbackStream), g_Playback.RecordingActive);
    }
    SetPart(kPositionPart, position);
    SetPart(kVolumePart, StatusVolumeText(g_Settings.Volume));
    SetPart(kStatePart, state);
}

void UpdateWindowTitle() {
    if (g_Shell.MainWindow == nullptr) return;
    const NowPlaying now = CurrentNowPlaying();
    std::wstring titleText;
    if (g_Settings.ShowTitleInWindow && now.hasEntry) titleText = GetTitleText(now);
    SetWindowTextW(g_Shell.MainWindow,
                   WindowTitleText(g_Settings.ShowTitleInWindow, now.hasEntry, titleText, now.entry).c_str());
}
