// The main window procedure: start-up when the window is created, shutdown
// when it is destroyed, the hand-over from a second start, the timers and
// the program's own messages. Commands go to DispatchCommand.
#include "app/main_window.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdint>

#include "app/handover.h"
#include "options/hotkeys.h"
#include "app/shell.h"
#include "app/status_bar.h"
#include "app/tray.h"
#include "core/startup_trace.h"
#include "effects/effects.h"
#include "platform/audio/audio_test.h"
#include "playback/audio_startup.h"
#include "playback/open.h"
#include "playback/playback_state.h"
#include "playback/playlist.h"
#include "playback/playlist_state.h"
#include "playback/recording.h"
#include "playback/resume_positions.h"
#include "playback/transport.h"
#include "playlists/playlists.h"
#include "effects/effect_settings.h"
#include "settings/settings.h"
#include "settings/settings_writer.h"
#include "storage/database.h"
#include "storage/scheduler.h"
#include "trackinfo/readouts.h"
#include "youtube/youtube.h"

namespace {

constexpr UINT kStatusPeriodMs = 250;
constexpr UINT kSchedulerPeriodMs = 60000;

// Start-up of the window, in this order. Each subsystem takes its step here
// as it joins the program. Returns false when the window must not be created.
bool StartUp(HWND window) {
    g_Shell.MainWindow = window;

    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof(controls);
    // The status bar, the hotkey control of the hotkey dialog, the tabs of
    // the Internet Radio and Options dialogs and the scheduler's date and
    // time pickers.
    controls.dwICC = ICC_BAR_CLASSES | ICC_HOTKEY_CLASS | ICC_TAB_CLASSES | ICC_DATE_CLASSES;
    InitCommonControlsEx(&controls);
    StartupStep("common controls");

    CreateStatusBar(window, reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window, GWLP_HINSTANCE)));
    StartupStep("status bar");

    // Audio start-up; when it fails it has shown its own error box and the
    // window is not created.
    if (!InitAudio(window)) return false;
    // Nothing after this point makes the creation fail, so from here on the
    // shutdown writes back what the program holds.
    g_Shell.StartupComplete = true;

    // Database; the program runs on without one, and remembered positions
    // are kept in it.
    OpenDatabase();
    SetPositionStore({LoadFilePosition, SaveFilePosition});
    StartupStep("database");

    // Effect parameters: the defaults, then the stored switches, values and
    // impulse response; every later save writes them back.
    ResetEffectParameters();
    LoadEffectSettings();
    SetSaveSettingsTail(SaveEffectSettings);
    // Every stream opened from now on gets the switched-on effects.
    SetStreamEffectHooks({ApplyEffectChain, RemoveAllEffects});
    // Opens and transport changes refresh the title and the status bar.
    SetTrackDisplayHooks({UpdateWindowTitle, UpdateStatusBar});
    StartupStep("effect settings");

    // Announcements made before this point are dropped.
    InitSpeech(window);
    StartupStep("speech");

    RegisterAllHotkeys();
    StartupStep("hotkeys registered");

    UpdateShuffleMenuCheck(window);

    SetTimer(window, TIMER_STATUS, kStatusPeriodMs, nullptr);
    SetTimer(window, TIMER_SCHEDULER, kSchedulerPeriodMs, nullptr);
    g_Shell.WindowCreationTick = GetTickCount();
    // Paths a second start handed over during the audio start-up.
    if (!g_Shell.PendingFiles.empty()) SetTimer(window, TIMER_PENDING_FILES, PendingFilesDelayMs, nullptr);

    // Files from the command line: entry 0 plays. With LoadFolder and a
    // single entry, that file plays inside its whole folder.
    if (!g_Playlist.entries.empty()) {
        int index = 0;
        if (g_Settings.LoadFolder && g_Playlist.entries.size() == 1) {
            const std::wstring file = g_Playlist.entries.front();
            index = ExpandFileToFolder(file, g_Playlist.entries);
        }
        PlayTrack(index);
    }
    StartupStep("menu check, timers and command-line playback");

    UpdateStatusBar();
    StartupStep("status refresh");
    return true;
}

// What the program holds that must outlive it, written back in this order.
// The shutdown runs it, and so does the end of the Windows session, after
// which the process may be ended without its window being destroyed.
void SaveForExit() {
    // A recording is finished before anything else, so its file is whole.
    StopRecording();
    if (g_Playback.PlaybackStream != 0 && g_Playlist.currentIndex >= 0 &&
        static_cast<size_t>(g_Playlist.currentIndex) < g_Playlist.entries.size()) {
        SaveResumePosition(g_Playlist.entries[g_Playlist.currentIndex]);
    }
    // The playlist and the settings reach the file in one write.
    SettingsWriteBatch batch;
    SavePlaylistState();
    SaveSettings();
}

// Shutdown of the window, in this order. Every way of ending the program
// comes here: Exit, tray Exit, Alt+F4 and the close button.
void ShutDown(HWND window) {
    if (!g_Shell.StartupComplete) {
        // Creation failed: nothing was loaded that must be written back, and
        // the settings file must stay exactly as it was. No quit message
        // either: there is no message loop yet, and a queued WM_QUIT would
        // close the "Failed to create window." box at once.
        g_Shell.MainWindow = nullptr;
        g_Shell.StatusBarWindow = nullptr;
        return;
    }
    KillTimer(window, TIMER_STATUS);
    KillTimer(window, TIMER_SCHEDULER);
    KillTimer(window, TIMER_SCHEDULED_END);

    RemoveTrayIcon();
    UnregisterAllHotkeys();
    SaveForExit();
    ResetYouTubeState();
    CloseDatabase();
    ShutdownAudio();
    ShutdownSpeech();

    g_Shell.StartupComplete = false;
    g_Shell.MainWindow = nullptr;
    // The bar goes with its parent window.
    g_Shell.StatusBarWindow = nullptr;
    PostQuitMessage(0);
}

void HandleTimer(HWND window, UINT_PTR timer) {
    switch (timer) {
        case TIMER_STATUS:
            UpdateStatusBar();
            StorePlayingPositionWhenDue();
            break;
        case TIMER_PENDING_FILES: PlayPendingFiles(window); break;
        case TIMER_SCHEDULER: CheckScheduledEvents(); break;
        case TIMER_SCHEDULED_END:
            KillTimer(window, TIMER_SCHEDULED_END);
            EndScheduledEvent();
            break;
        default: break;
    }
}

// The test-visible playlist query (see WM_USER_QUERY_PLAYLIST).
LRESULT AnswerPlaylistQuery(HWND window, HWND reply) {
    if (reply == nullptr || !IsWindow(reply)) return 0;
    for (size_t i = 0; i < g_Playlist.entries.size(); ++i) {
        const std::wstring& entry = g_Playlist.entries[i];
        COPYDATASTRUCT data{};
        data.dwData = i;
        data.cbData = static_cast<DWORD>((entry.size() + 1) * sizeof(wchar_t));
        data.lpData = const_cast<wchar_t*>(entry.c_str());
        DWORD_PTR ignored = 0;
        SendMessageTimeoutW(reply, WM_COPYDATA, reinterpret_cast<WPARAM>(window), reinterpret_cast<LPARAM>(&data),
                            SMTO_ABORTIFHUNG, 2000, &ignored);
    }
    return static_cast<LRESULT>(g_Playlist.entries.size());
}

// The test-visible output measure (see WM_USER_QUERY_OUTPUT_PEAKS).
LRESULT AnswerOutputPeaksQuery() {
    float left = 0, right = 0;
    AudioTestTakeMixedPeaks(&left, &right);
    auto millionths = [](float peak) -> uint64_t {
        const double scaled = std::min(static_cast<double>(peak) * 1e6, 4294967295.0);
        return scaled > 0 ? static_cast<uint64_t>(scaled) : 0;
    };
    return static_cast<LRESULT>(millionths(left) | (millionths(right) << 32));
}

}  // namespace

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE: return StartUp(window) ? 0 : -1;
        case WM_DESTROY: ShutDown(window); return 0;
        case WM_ENDSESSION:
            // Logoff or shutdown: Windows may end the process once this
            // returns, without WM_DESTROY.
            if (wParam && g_Shell.StartupComplete) SaveForExit();
            return 0;
        case WM_SIZE:
            if (g_Shell.StatusBarWindow != nullptr) {
                SendMessageW(g_Shell.StatusBarWindow, WM_SIZE, 0, 0);
            }
            if (wParam == SIZE_MINIMIZED && g_Settings.MinimizeToTray) HideToTray(window);
            return 0;
        case WM_COPYDATA: HandleHandOver(window, reinterpret_cast<const COPYDATASTRUCT*>(lParam)); return 1;
        case WM_TIMER: HandleTimer(window, wParam); return 0;
        case WM_HOTKEY: HandleHotkeyMessage(window, wParam); return 0;
        case WM_COMMAND:
            // The end of a stream the user has already left behind must not
            // skip the entry the user chose.
            if (LOWORD(wParam) == CMD_NEXT && IsStaleEndOfStream(lParam)) return 0;
            DispatchCommand(window, LOWORD(wParam));
            return 0;
        case WM_USER_SPEAK: SpeakPendingText(); return 0;
        case WM_USER_STREAM_META:
            AnnounceStreamTitle(CurrentNowPlaying());
            UpdateWindowTitle();
            return 0;
        case WM_USER_TRAY: HandleTrayMessage(window, lParam); return 0;
        case WM_USER_QUERY_CURRENT_INDEX: return g_Playlist.currentIndex;
        case WM_USER_QUERY_PLAYLIST: return AnswerPlaylistQuery(window, reinterpret_cast<HWND>(wParam));
        case WM_USER_QUERY_OUTPUT_PEAKS: return AnswerOutputPeaksQuery();
        default:
            if (IsTaskbarCreatedMessage(message)) {
                HandleTaskbarCreated(window);
                return 0;
            }
            return DefWindowProcW(window, message, wParam, lParam);
    }
}
