// Process entry: the add-on folder, the single instance, the settings, the
// command-line files, the main window and the one message loop.
#include <windows.h>

#include <string>

#include "app/handover.h"
#include "options/hotkeys.h"
#include "app/main_window.h"
#include "app/shell.h"
#include "core/startup_trace.h"
#include "effects/effects.h"
#include "playback/playlist.h"
#include "playback/playlist_state.h"
#include "settings/settings.h"
#include "youtube/youtube.h"

namespace {

// The audio library and its add-ons load from the folder "lib" beside the
// program.
void AddLibraryFolder() {
    std::wstring folder = ProgramFolder();
    if (folder.empty()) return;
    SetDllDirectoryW((folder + L"lib").c_str());
}

int RunMessageLoop(HWND window) {
    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // The modeless YouTube dialog, while it is open, gets the first look at
        // every message, and no accelerator applies while it is in front or
        // holds the focus.
        HWND dialog = GetYouTubeDialog();
        if (dialog != nullptr) {
            if (IsDialogMessageW(dialog, &message)) continue;
            if (GetForegroundWindow() == dialog || IsChild(dialog, GetFocus())) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
                continue;
            }
        }
        if (g_Shell.Accelerators != nullptr && TranslateAcceleratorW(window, g_Shell.Accelerators, &message)) {
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int showCommand) {
    StartupStep("process start");
    AddLibraryFolder();

    // The first instance holds the mutex until the process ends.
    HANDLE mutex = CreateMutexW(nullptr, TRUE, SingleInstanceMutexName);
    if (mutex != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) {
        HandOverToRunningInstance();
        CloseHandle(mutex);
        return 0;
    }
    StartupStep("lib folder and mutex");

    // The cycle flags of [Effects] are the effects' own.
    BindParameterCycleFlags(g_EffectState.ParameterCycleFlags);
    LoadSettings();
    StartupStep("settings");
    LoadHotkeys();
    StartupStep("hotkey bindings");
    ResetYouTubeState();
    AddCommandLineFiles();
    StartupStep("YouTube state and command line");

    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = MainWndProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    windowClass.hIconSm = LoadIconW(nullptr, IDI_APPLICATION);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszMenuName = MAKEINTRESOURCEW(IDR_MAIN_MENU);
    windowClass.lpszClassName = WindowClassName;
    if (RegisterClassExW(&windowClass) == 0) {
        MessageBoxW(nullptr, L"Failed to register window class.", AppTitle, MB_ICONERROR);
        return 1;
    }

    // Without the table the keys simply do nothing.
    g_Shell.Accelerators = LoadAcceleratorsW(instance, MAKEINTRESOURCEW(IDR_ACCELERATORS));
    StartupStep("window class and accelerators");

    HWND window = CreateWindowExW(0, WindowClassName, AppTitle, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 500,
                                  150, nullptr, nullptr, instance, nullptr);
    if (window == nullptr) {
        MessageBoxW(nullptr, L"Failed to create window.", AppTitle, MB_ICONERROR);
        return 1;
    }
    StartupStep("window created");
    ShowWindow(window, showCommand);
    UpdateWindow(window);
    StartupStep("window shown");
    FinishStartupTrace();

    // Without usable files on the command line, the playlist of the last
    // exit comes back when RememberState is on.
    if (g_Playlist.entries.empty()) RestorePlaylistState();

    return RunMessageLoop(window);
}
