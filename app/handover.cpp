#include "app/handover.h"

#include <stdlib.h>

#include <cwchar>

#include "app/shell.h"
#include "app/tray.h"
#include "platform/files/long_path.h"
#include "playback/playlist.h"
#include "playback/transport.h"
#include "playlists/playlists.h"
#include "settings/settings.h"

namespace {

// How long a second start waits for the first one's window, and how often it
// looks. The first instance owns the mutex before its window exists, so a
// quick second start can find the mutex but no window yet.
constexpr DWORD kWindowWaitMs = 5000;
constexpr DWORD kWindowPollMs = 50;
// A hand-over this soon after window creation joins the command line's list.
constexpr DWORD kJoinWindowMs = 300;

// The command-line arguments after the program itself, as the C runtime
// split them before the program started (the shell's splitter would bind
// shell32 for this alone).
std::vector<std::wstring> CommandLineArguments() {
    std::vector<std::wstring> arguments;
    if (__wargv == nullptr) return arguments;
    for (int i = 1; i < __argc; ++i)
        if (__wargv[i] != nullptr) arguments.emplace_back(__wargv[i]);
    return arguments;
}

HWND WaitForMainWindow() {
    DWORD start = GetTickCount();
    for (;;) {
        HWND window = FindWindowW(WindowClassName, nullptr);
        if (window != nullptr) return window;
        if (GetTickCount() - start >= kWindowWaitMs) return nullptr;
        Sleep(kWindowPollMs);
    }
}

}  // namespace

void HandOverToRunningInstance() {
    // Only existing paths are handed over, made absolute: the running
    // instance has its own working folder.
    std::vector<std::wstring> paths;
    for (const std::wstring& argument : CommandLineArguments()) {
        std::wstring path = MakeAbsolutePath(argument);
        if (PathExists(path)) paths.push_back(path);
    }
    if (paths.empty()) return;
    HWND window = WaitForMainWindow();
    if (window == nullptr) return;
    ULONG_PTR tag = 1;
    for (const std::wstring& path : paths) {
        COPYDATASTRUCT data{};
        data.dwData = tag;
        data.cbData = static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t));
        data.lpData = const_cast<wchar_t*>(path.c_str());
        SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
        tag = 2;
    }
}

void AddCommandLineFiles() {
    for (const std::wstring& argument : CommandLineArguments()) {
        std::wstring path = MakeAbsolutePath(argument);
        // URLs and missing paths never become entries.
        if (!PathExists(path)) continue;
        AppendPathEntries(path, g_Playlist.entries);
    }
}

bool ReadHandOverPath(const COPYDATASTRUCT* data, std::wstring* path) {
    if (data == nullptr || path == nullptr) return false;
    if (data->dwData != 1 && data->dwData != 2) return false;
    if (data->lpData == nullptr) return false;
    // The path must end inside the data the sender declared.
    size_t units = data->cbData / sizeof(wchar_t);
    const wchar_t* text = static_cast<const wchar_t*>(data->lpData);
    const wchar_t* end = units > 0 ? wmemchr(text, L'\0', units) : nullptr;
    if (end == nullptr) return false;
    std::wstring received(text, static_cast<size_t>(end - text));
    std::wstring full = MakeAbsolutePath(received);
    if (!PathExists(full)) return false;
    *path = full;
    return true;
}

void HandleHandOver(HWND window, const COPYDATASTRUCT* data) {
    std::wstring path;
    if (!ReadHandOverPath(data, &path)) return;
    if (!g_Shell.StartupComplete) {
        // Taken during the audio start-up (its message boxes let messages
        // through): nothing may play yet, so the path joins the command
        // line's list or waits for the start-up to arm the timer.
        AppendPathEntries(path, g_Playlist.entries.empty() ? g_Shell.PendingFiles : g_Playlist.entries);
        return;
    }
    DWORD elapsed = GetTickCount() - g_Shell.WindowCreationTick;
    if (elapsed < kJoinWindowMs && !g_Playlist.entries.empty()) {
        // A second start right after the first: its files join the list the
        // command line made, without disturbing what plays.
        AppendPathEntries(path, g_Playlist.entries);
        return;
    }
    AppendPathEntries(path, g_Shell.PendingFiles);
    SetTimer(window, TIMER_PENDING_FILES, PendingFilesDelayMs, nullptr);
}

void PlayPendingFiles(HWND window) {
    KillTimer(window, TIMER_PENDING_FILES);
    if (g_Shell.PendingFiles.empty()) return;
    // With LoadFolder and a single path, that file plays inside its whole
    // folder. The new list is made first: a folder without audio leaves the
    // playlist and what plays as they were.
    std::vector<std::wstring> entries;
    int index = 0;
    if (g_Settings.LoadFolder && g_Shell.PendingFiles.size() == 1) {
        index = ExpandFileToFolder(g_Shell.PendingFiles.front(), entries);
    } else {
        entries = std::move(g_Shell.PendingFiles);
    }
    g_Shell.PendingFiles.clear();
    if (entries.empty()) return;
    ReplacePlaylistAndPlay(std::move(entries), index);
    if (g_Settings.BringToFront) {
        if (!IsWindowVisible(window)) {
            RestoreFromTray(window);
        } else {
            SetForegroundWindow(window);
            if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
        }
    }
}
