/*
 * Gives the open tests their shared setup: a hidden window that records posted commands and title
 * changes, an error-box reader, fixture paths and a reset playback state. A constructed
 * StandInMainWindow becomes the shell's main window. Its procedure appends WM_COMMAND and
 * WM_USER_STREAM_META to a list that WaitFor scans while pumping messages. PlaybackFixture builds
 * its members in declaration order: audio session, then window, then a copy of the settings. Its
 * destructor frees the streams before those members go away.
 */
#include "tests/playback/open_test_support.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "core/core.h"
#include "playback/playback_state.h"
#include "playback/playlist.h"
#include "tempo/tempo.h"

namespace {

// One list shared by every StandInMainWindow; it is cleared on construction and destruction.
std::vector<MSG> g_seen;

// Records the two message kinds and returns 0 without acting on them; all other messages go to
// DefWindowProcW.
LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND || message == WM_USER_STREAM_META) {
        MSG m{};
        m.hwnd = window;
        m.message = message;
        m.wParam = wParam;
        m.lParam = lParam;
        g_seen.push_back(m);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// An error box of this process: other programs under test may show boxes
// with the same caption.
HWND FindOwnErrorBox() {
    // The result travels through LPARAM because only a lambda without captures converts to the
    // callback pointer EnumWindows takes.
    struct Search {
        HWND found = nullptr;
    } search;
    EnumWindows(
        [](HWND window, LPARAM lParam) -> BOOL {
            DWORD pid = 0;
            GetWindowThreadProcessId(window, &pid);
            // Windows of other processes are skipped.
            if (pid != GetCurrentProcessId()) return TRUE;
            wchar_t cls[16] = {}, title[64] = {};
            GetClassNameW(window, cls, 16);
            // Never GetWindowText: it would send a message to the window's
            // thread, which may be waiting for this one.
            InternalGetWindowText(window, title, 64);
            // "#32770" is the window class of standard dialogs, message boxes among them. The
            // title must equal AppTitle exactly.
            if (std::wstring(cls) == L"#32770" && std::wstring(title) == AppTitle) {
                reinterpret_cast<Search*>(lParam)->found = window;
                // Returning FALSE stops the enumeration at the first match.
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The folder two levels above the executable: for X\Y\test.exe it is X. The string uses the length
// GetModuleFileNameW returned.
std::filesystem::path BuildDir() {
    wchar_t exe[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, exe, MAX_PATH);
    return std::filesystem::path(std::wstring(exe, n)).parent_path().parent_path();
}

}  // namespace

StandInMainWindow::StandInMainWindow() {
    // A function-local static, so the class is registered only on the first construction and later
    // windows reuse it.
    static ATOM atom = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = RecordingProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"CorvantaOpenTestWindow";
        return RegisterClassW(&wc);
    }();
    (void)atom;
    window_ = CreateWindowW(L"CorvantaOpenTestWindow", L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
    g_seen.clear();
    // Code under test posts to g_Shell.MainWindow, so setting it here routes those messages into
    // g_seen.
    g_Shell.MainWindow = window_;
}

StandInMainWindow::~StandInMainWindow() {
    // The shell handle is cleared, the window destroyed and this thread's queue drained, so
    // nothing pending reaches the next test's window.
    g_Shell.MainWindow = nullptr;
    DestroyWindow(window_);
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    g_seen.clear();
}

const std::vector<MSG>& StandInMainWindow::Seen() const { return g_seen; }

// Dispatches everything pending, so RecordingProc appends to g_seen, then tests only the entries
// added since the last pass. Unsigned tick subtraction keeps the elapsed time right across a
// counter wrap. MsgWaitForMultipleObjects sleeps up to 20 ms, or less when input arrives.
bool StandInMainWindow::WaitFor(const std::function<bool(const MSG&)>& match, DWORD timeoutMs) {
    DWORD start = GetTickCount();
    size_t checked = 0;
    for (;;) {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
        for (; checked < g_seen.size(); ++checked)
            if (match(g_seen[checked])) return true;
        if (GetTickCount() - start > timeoutMs) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

// The watcher polls every 10 ms for a box. It reads the box's text from the static control with ID
// 0xFFFF and posts IDOK, which lets the action return. text is written only by the watcher and
// read only after the join. done ends the watch when no box appeared.
std::wstring RunAndReadErrorBox(const std::function<void()>& action) {
    std::atomic<bool> done{false};
    std::wstring text;
    std::thread watcher([&] {
        while (!done) {
            HWND box = FindOwnErrorBox();
            if (box) {
                wchar_t buffer[2048] = {};
                GetDlgItemTextW(box, 0xFFFF, buffer, 2048);
                text = buffer;
                PostMessageW(box, WM_COMMAND, IDOK, 0);
                return;
            }
            Sleep(10);
        }
    });
    action();
    done = true;
    watcher.join();
    return text;
}

std::wstring OpenFixture(const std::wstring& name) {
    return (BuildDir() / L"tests" / L"fixtures" / L"open" / name).wstring();
}

std::string ReadFileBytes(const std::wstring& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// saved_ copies the settings before they are reset to defaults. The playlist gets one entry and no
// current index.
PlaybackFixture::PlaybackFixture() : saved_(g_Settings) {
    g_Settings = AppSettings();
    g_Playlist.entries = {L"one entry"};
    g_Playlist.currentIndex = -1;
}

// Frees whatever the test left open and zeroes the handles and sync ids. It then resets the tempo
// processor, algorithm and playlist, and restores the saved settings. All of this runs before the
// members are destroyed, so the audio session is still alive while streams are freed.
PlaybackFixture::~PlaybackFixture() {
    if (g_Playback.PlaybackStream) BASS_StreamFree(g_Playback.PlaybackStream);
    if (g_Playback.SourceStream) BASS_StreamFree(g_Playback.SourceStream);
    g_Playback.PlaybackStream = g_Playback.SourceStream = 0;
    g_Playback.EndSync = g_Playback.MetaSync = 0;
    DestroyTempoProcessor();
    SetTempoAlgorithm(TempoAlgorithmSoundTouch);
    g_Playlist = Playlist();
    g_Settings = saved_;
}
