// The real corvanta.exe under Wine: single instance and hand-over, the
// command dispatch, speech through the recording screen-reader client, and
// the shutdown sequence.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/commands.h"
#include "app/shell.h"
#include "tests/support/e2e.h"

namespace {

// A sandbox with corvanta.exe and the recording speech client, and the
// program started in it.
struct CorvantaRun {
    E2eSandbox box;
    E2eProcess app;
    HWND window = nullptr;

    bool Prepare() { return box.CopyProgram(E2eProgramPath()) && box.AddSpeechRecorder(); }

    bool Start(const std::vector<std::wstring>& args = {}, const std::wstring& workDir = std::wstring()) {
        if (!app.Start(box.ProgramPath(), args, workDir)) return false;
        window = app.WaitForWindow(WindowClassName);
        return window != nullptr;
    }

    std::wstring Ini() const { return box.Path(L"Corvanta.ini"); }

    // Ends the program through its window and gives the exit code (or -1).
    long Close() {
        E2ePostClose(window);
        DWORD code = 0;
        if (!app.WaitForExit(kE2eTimeoutMs, &code)) return -1;
        return static_cast<long>(code);
    }
};

// Collects the answer of the playlist query: the main window sends one
// WM_COPYDATA per entry to a window of ours.
struct PlaylistReader {
    HWND window = nullptr;
    std::vector<std::pair<ULONG_PTR, std::wstring>> entries;

    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_COPYDATA) {
            auto* self = reinterpret_cast<PlaylistReader*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
            auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            if (self != nullptr && data != nullptr && data->lpData != nullptr) {
                const wchar_t* text = static_cast<const wchar_t*>(data->lpData);
                size_t units = data->cbData / sizeof(wchar_t);
                std::wstring entry(text, units);
                entry.resize(wcsnlen(entry.c_str(), units));
                self->entries.emplace_back(data->dwData, entry);
            }
            return 1;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }

    PlaylistReader() {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = Proc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"CorvantaTestPlaylistReader";
        RegisterClassW(&windowClass);
        window = CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                 nullptr, windowClass.hInstance, nullptr);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~PlaylistReader() { DestroyWindow(window); }

    // The playlist of the program's main window, in order; the indices the
    // answer carries must run 0, 1, 2, ...
    std::vector<std::wstring> Read(HWND mainWindow) {
        entries.clear();
        LRESULT count = -1;
        if (!E2eSend(mainWindow, WM_USER_QUERY_PLAYLIST, reinterpret_cast<WPARAM>(window), 0, &count)) {
            ADD_FAILURE() << "playlist query not answered";
            return {};
        }
        std::vector<std::wstring> paths;
        EXPECT_EQ(static_cast<size_t>(count), entries.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i].first, i);
            paths.push_back(entries[i].second);
        }
        return paths;
    }

    // Posts the query instead of sending it: only the message loop takes
    // posted messages, so an answer means the start-up has ended (sent
    // messages may be answered while the audio start-up still runs). Needs a
    // playlist of at least one entry.
    bool WaitForMessageLoop(HWND mainWindow) {
        entries.clear();
        if (!E2ePost(mainWindow, WM_USER_QUERY_PLAYLIST, reinterpret_cast<WPARAM>(window), 0)) return false;
        return E2eWaitFor([&] {
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
            return !entries.empty();
        });
    }

    // Waits until the playlist is expected; on failure says what it was.
    bool WaitFor(HWND mainWindow, const std::vector<std::wstring>& expected) {
        std::vector<std::wstring> last;
        if (E2eWaitFor([&] { return (last = Read(mainWindow)) == expected; })) return true;
        std::string shown;
        for (const std::wstring& entry : last) shown += " [" + E2eToUtf8(entry) + "]";
        ADD_FAILURE() << "playlist was" << shown;
        return false;
    }
};

// A silent WAV file: 30 s of 8 kHz mono 16-bit samples, long enough that no
// track ends (and the next one starts) while a test runs.
std::string SilentWav() {
    const uint32_t dataBytes = 8000 * 2 * 30;
    std::string wav;
    auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) wav.push_back(static_cast<char>(v >> (8 * i))); };
    auto put16 = [&](uint16_t v) { for (int i = 0; i < 2; ++i) wav.push_back(static_cast<char>(v >> (8 * i))); };
    wav += "RIFF";
    put32(36 + dataBytes);
    wav += "WAVEfmt ";
    put32(16);
    put16(1);         // PCM
    put16(1);         // mono
    put32(8000);      // sample rate
    put32(16000);     // bytes per second
    put16(2);         // block size
    put16(16);        // bits per sample
    wav += "data";
    put32(dataBytes);
    wav.append(dataBytes, '\0');
    return wav;
}

// A settings file as the program keeps it: UTF-16LE with its byte-order mark.
std::string Utf16File(const std::wstring& text) {
    std::string bytes("\xFF\xFE");
    for (wchar_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>((c >> 8) & 0xFF));
    }
    return bytes;
}

// Windows path of a short audio file made in the sandbox.
std::wstring MakeFile(E2eSandbox& box, const std::wstring& relative) {
    EXPECT_TRUE(box.WriteFile(relative, SilentWav()));
    return box.Path(relative);
}

std::string IniValue(const std::wstring& ini, const wchar_t* section, const wchar_t* key) {
    wchar_t value[256] = {};
    GetPrivateProfileStringW(section, key, L"<missing>", value, 256, ini.c_str());
    return E2eToUtf8(value);
}

// Holds the program's GUI thread still while messages are posted to it, so
// they are all waiting in its queue when it goes on.
class FrozenThread {
  public:
    explicit FrozenThread(HWND window) {
        DWORD threadId = GetWindowThreadProcessId(window, nullptr);
        thread_ = OpenThread(THREAD_SUSPEND_RESUME, FALSE, threadId);
        if (thread_ != nullptr && SuspendThread(thread_) == static_cast<DWORD>(-1)) {
            CloseHandle(thread_);
            thread_ = nullptr;
        }
    }
    ~FrozenThread() {
        if (thread_ != nullptr) {
            ResumeThread(thread_);
            CloseHandle(thread_);
        }
    }
    bool Ok() const { return thread_ != nullptr; }

  private:
    HANDLE thread_ = nullptr;
};

TEST(ShellE2e, StartsWithTitleMenuAndEndsCleanly) {
    CorvantaRun run;
    ASSERT_TRUE(run.Prepare());
    ASSERT_TRUE(run.Start());
    EXPECT_EQ(E2eWindowText(run.window), L"Corvanta");
    RECT rect{};
    ASSERT_TRUE(GetWindowRect(run.window, &rect));
    EXPECT_EQ(rect.right - rect.left, 500);
    EXPECT_EQ(rect.bottom - rect.top, 150);
    EXPECT_EQ(run.Close(), 0);
    // The shutdown wrote the settings and stopped speech last.
    EXPECT_TRUE(E2eFileExists(run.Ini()));
    std::vector<std::string> log = run.box.SpeechLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "CANCEL");
    EXPECT_TRUE(run.box.SpokenTexts().empty());
}

// The menu check mark is read in-process (dispatch_test.cpp): Wine does not
// give another process the program's menu.
TEST(ShellE2e, ShuffleSpeaksAndSavesAtOnce) {
    CorvantaRun run;
    ASSERT_TRUE(run.Prepare());
    ASSERT_TRUE(run.Start());

    ASSERT_TRUE(E2ePostCommand(run.window, CMD_SHUFFLE));
    ASSERT_TRUE(run.box.WaitForSpeechLine("SPEAK Shuffle on"));
    EXPECT_EQ(IniValue(run.Ini(), L"Playback", L"Shuffle"), "1");

    ASSERT_TRUE(E2ePostCommand(run.window, CMD_SHUFFLE));
    ASSERT_TRUE(run.box.WaitForSpeechLine("SPEAK Shuffle off"));
    EXPECT_EQ(IniValue(run.Ini(), L"Playback", L"Shuffle"), "0");

    // The next start shows the saved choice.
    ASSERT_TRUE(E2ePostCommand(run.window, CMD_SHUFFLE));
    ASSERT_TRUE(run.box.WaitForSpeechLine("SPEAK Shuffle on"));
    EXPECT_EQ(run.Close(), 0);
    EXPECT_EQ(IniValue(run.Ini(), L"Playback", L"Shuffle"), "1");
}

TEST(ShellE2e, KeysBecomeCommandsThroughTheAcceleratorTable) {
    CorvantaRun run;
    ASSERT_TRUE(run.Prepare());
    ASSERT_TRUE(run.Start());
    // The H key as the keyboard delivers it, with no modifier held.
    ASSERT_TRUE(E2ePost(run.window, WM_KEYDOWN, 'H', 0x00230001));
    ASSERT_TRUE(E2ePost(run.window, WM_KEYUP, 'H', 0xC0230001));
    ASSERT_TRUE(run.box.WaitForSpeechLine("SPEAK Shuffle on"));
    EXPECT_EQ(IniValue(run.Ini(), L"Playback", L"Shuffle"), "1");
    EXPECT_EQ(run.Close(), 0);
}

TEST(ShellE2e, BurstOfAnnouncementsEndsInTheLastOne) {
    CorvantaRun run;
    ASSERT_TRUE(run.Prepare());
    ASSERT_TRUE(run.Start());
    {
        // Three toggles waiting in the queue together: on, off, on. Each
        // replaces the unspoken text of the one before.
        FrozenThread frozen(run.window);
        ASSERT_TRUE(frozen.Ok());
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(E2ePostCommand(run.window, CMD_SHUFFLE));
    }
    // A later toggle, after the burst has been spoken.
    ASSERT_TRUE(run.box.WaitForSpeechLine("SPEAK Shuffle on"));
    ASSERT_TRUE(E2ePostCommand(run.window, CMD_SHUFFLE));
    ASSERT_TRUE(run.box.WaitForSpeechLine("SPEAK Shuffle off"));
    EXPECT_EQ(run.box.SpokenTexts(), (std::vector<std::string>{"Shuffle on", "Shuffle off"}));
    // Each spoken text interrupted what was being said.
    std::vector<std::string> log = run.box.SpeechLog();
    for (size_t i = 0; i < log.size(); ++i) {
        if (log[i].rfind("SPEAK ", 0) == 0) {
            ASSERT_GT(i, 0u);
            EXPECT_EQ(log[i - 1], "CANCEL");
        }
    }
    EXPECT_EQ(run.Close(), 0);
}

TEST(ShellE2e, UnknownCommandIdsDoNothing) {
    CorvantaRun run;
    ASSERT_TRUE(run.Prepare());
    ASSERT_TRUE(run.Start());
    // Settle the files the start-up may have written.
    ASSERT_TRUE(E2ePostCommand(run.window, CMD_SHUFFLE));
    ASSERT_TRUE(run.box.WaitForSpeechLine("SPEAK Shuffle on"));
    std::optional<std::string> iniBefore = E2eReadFile(run.Ini());
    size_t logBefore = run.box.SpeechLog().size();

    for (WORD id : {WORD{219}, WORD{300}, WORD{0}, WORD{999}, WORD{65535}}) {
        LRESULT result = -1;
        ASSERT_TRUE(E2eSendCommand(run.window, id, &result)) << id;
        EXPECT_EQ(result, 0) << id;
    }
    EXPECT_TRUE(IsWindow(run.window));
    EXPECT_EQ(run.box.SpeechLog().size(), logBefore);
    EXPECT_EQ(E2eReadFile(run.Ini()), iniBefore);
    EXPECT_EQ(run.Close(), 0);
}

// Every way of ending the program runs the shutdown: the settings are
// written and speech is stopped last.
class ShellExit : public testing::TestWithParam<int> {};

TEST_P(ShellExit, RunsTheShutdown) {
    CorvantaRun run;
    ASSERT_TRUE(run.Prepare());
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(E2ePostCommand(run.window, CMD_SHUFFLE));
    ASSERT_TRUE(run.box.WaitForSpeechLine("SPEAK Shuffle on"));
    // Mark the file, so only a write at exit brings the setting back.
    ASSERT_TRUE(WritePrivateProfileStringW(L"Playback", L"Shuffle", L"marked", run.Ini().c_str()));
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, run.Ini().c_str());

    int way = GetParam();
    if (way == WM_CLOSE) {
        ASSERT_TRUE(E2ePostClose(run.window));
    } else {
        ASSERT_TRUE(E2ePostCommand(run.window, static_cast<WORD>(way)));
    }
    DWORD code = 1;
    ASSERT_TRUE(run.app.WaitForExit(kE2eTimeoutMs, &code));
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(IniValue(run.Ini(), L"Playback", L"Shuffle"), "1");
    std::vector<std::string> log = run.box.SpeechLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "CANCEL");
}

INSTANTIATE_TEST_SUITE_P(Ways, ShellExit, testing::Values(CMD_EXIT, CMD_TRAY_EXIT, WM_CLOSE),
                         [](const testing::TestParamInfo<int>& info) {
                             return info.param == CMD_EXIT ? std::string("MenuExit")
                                    : info.param == CMD_TRAY_EXIT ? std::string("TrayExit")
                                                                  : std::string("WindowClose");
                         });

TEST(ShellE2e, SecondStartHandsOverExistingFilesAbsolute) {
    CorvantaRun run;
    ASSERT_TRUE(run.Prepare());
    // Track changes are spoken, so the entry that starts playing is heard.
    ASSERT_TRUE(run.box.WriteFile(L"Corvanta.ini", Utf16File(L"[Speech]\r\nTrackChange=1\r\n")));
    ASSERT_TRUE(run.box.MakeFolder(L"music"));
    const std::wstring cafe = L"Caf\u00e9 \u041f\u0435\u0441\u043d\u044f.wav";
    std::wstring a = MakeFile(run.box, L"music\\" + cafe);
    std::wstring b = MakeFile(run.box, L"music\\b b.wav");
    std::wstring c = MakeFile(run.box, L"music\\c.wav");
    ASSERT_TRUE(run.Start());
    PlaylistReader reader;
    EXPECT_TRUE(reader.Read(run.window).empty());

    // Relative paths, against a working folder the first instance does not
    // share; the URL and the missing file are not handed over.
    E2eProcess second;
    ASSERT_TRUE(second.Start(run.box.ProgramPath(),
                             {cafe, L"http://example.test/stream.mp3", L"b b.wav", L"missing.wav", L"c.wav"},
                             run.box.Path(L"music")));
    DWORD code = 1;
    ASSERT_TRUE(second.WaitForExit(kE2eTimeoutMs, &code));
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(reader.WaitFor(run.window, {a, b, c}));
    // The first entry plays; its name reaches the screen reader unchanged.
    EXPECT_TRUE(run.box.WaitForSpeechLine(
        "SPEAK Caf\xC3\xA9 \xD0\x9F\xD0\xB5\xD1\x81\xD0\xBD\xD1\x8F.wav"));

    // A later hand-over replaces the playlist.
    E2eProcess third;
    ASSERT_TRUE(third.Start(run.box.ProgramPath(), {b}));
    ASSERT_TRUE(third.WaitForExit(kE2eTimeoutMs, &code));
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(reader.WaitFor(run.window, {b}));
    EXPECT_TRUE(run.box.WaitForSpeechLine("SPEAK b b.wav"));

    // A second start with nothing usable sends nothing and disturbs nothing.
    size_t spoken = run.box.SpokenTexts().size();
    E2eProcess fourth;
    ASSERT_TRUE(fourth.Start(run.box.ProgramPath(), {L"http://example.test/", L"nothing-here.wav"}));
    ASSERT_TRUE(fourth.WaitForExit(kE2eTimeoutMs, &code));
    EXPECT_EQ(code, 0u);
    Sleep(600);
    EXPECT_EQ(reader.Read(run.window), std::vector<std::wstring>{b});
    EXPECT_EQ(run.box.SpokenTexts().size(), spoken);
    EXPECT_EQ(run.Close(), 0);
}

TEST(ShellE2e, CommandLineFilesBecomeAbsoluteEntries) {
    CorvantaRun run;
    ASSERT_TRUE(run.Prepare());
    ASSERT_TRUE(run.box.MakeFolder(L"music"));
    std::wstring a = MakeFile(run.box, L"music\\one.wav");
    std::wstring b = MakeFile(run.box, L"music\\two.wav");
    ASSERT_TRUE(run.Start({L"two.wav", L"https://example.test/x.mp3", L"gone.wav", L"one.wav"},
                          run.box.Path(L"music")));
    PlaylistReader reader;
    EXPECT_EQ(reader.Read(run.window), (std::vector<std::wstring>{b, a}));
    EXPECT_EQ(run.Close(), 0);
}

TEST(ShellE2e, HandOversCloseTogetherMakeOnePlaylist) {
    CorvantaRun run;
    ASSERT_TRUE(run.Prepare());
    std::wstring a = MakeFile(run.box, L"a.wav");
    std::wstring b = MakeFile(run.box, L"b.wav");
    std::wstring c = MakeFile(run.box, L"c.wav");
    ASSERT_TRUE(run.Start({a}));
    PlaylistReader reader;
    ASSERT_EQ(reader.Read(run.window), std::vector<std::wstring>{a});
    // Past the start-up and its joining time.
    ASSERT_TRUE(reader.WaitForMessageLoop(run.window));
    Sleep(400);

    // Two hand-overs in quick succession (well within 300 ms of each other,
    // even on a loaded machine): both wait together until 300 ms after the
    // last one, then replace the list in arrival order.
    LRESULT result = 0;
    ASSERT_TRUE(E2eSendCopyData(run.window, 1, b, &result));
    EXPECT_EQ(result, 1);
    ASSERT_TRUE(E2eSendCopyData(run.window, 2, c, &result));
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(reader.WaitFor(run.window, {b, c}));
    EXPECT_EQ(run.Close(), 0);
}

TEST(ShellE2e, MalformedHandOversAreIgnored) {
    CorvantaRun run;
    ASSERT_TRUE(run.Prepare());
    std::wstring a = MakeFile(run.box, L"a.wav");
    ASSERT_TRUE(run.Start());
    PlaylistReader reader;

    LRESULT result = 0;
    // Tags other than 1 and 2.
    for (ULONG_PTR tag : {ULONG_PTR{0}, ULONG_PTR{3}, ULONG_PTR{0x10001}}) {
        ASSERT_TRUE(E2eSendCopyData(run.window, tag, a, &result));
        EXPECT_EQ(result, 1);
    }
    // No terminator inside the declared size: the path without its zero,
    // and an odd size that cuts the zero in half.
    ASSERT_TRUE(E2eSendCopyDataBytes(run.window, 1, a.c_str(),
                                     static_cast<DWORD>(a.size() * sizeof(wchar_t)), &result));
    EXPECT_EQ(result, 1);
    ASSERT_TRUE(E2eSendCopyDataBytes(run.window, 1, a.c_str(),
                                     static_cast<DWORD>(a.size() * sizeof(wchar_t) + 1), &result));
    // No data at all, an empty path, a missing file.
    ASSERT_TRUE(E2eSendCopyDataBytes(run.window, 1, nullptr, 0, &result));
    EXPECT_EQ(result, 1);
    ASSERT_TRUE(E2eSendCopyData(run.window, 1, L"", &result));
    ASSERT_TRUE(E2eSendCopyData(run.window, 2, run.box.Path(L"missing.mp3"), &result));
    Sleep(700);
    EXPECT_TRUE(reader.Read(run.window).empty());

    // The same path in a proper message is taken.
    ASSERT_TRUE(E2eSendCopyData(run.window, 2, a, &result));
    EXPECT_TRUE(reader.WaitFor(run.window, {a}));
    EXPECT_EQ(run.Close(), 0);
}

// The test plays the running instance: it owns the mutex and a window of
// the class, and records what a second start sends it.
struct HandOverRecorder {
    static std::vector<std::pair<ULONG_PTR, std::wstring>>* received;

    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_COPYDATA) {
            auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            const wchar_t* text = static_cast<const wchar_t*>(data->lpData);
            size_t units = data->cbData / sizeof(wchar_t);
            // The sender's size counts the path and its terminator exactly.
            std::wstring path(text, units);
            EXPECT_FALSE(path.empty());
            if (!path.empty()) {
                EXPECT_EQ(path.back(), L'\0');
                path.pop_back();
            }
            EXPECT_EQ(path.find(L'\0'), std::wstring::npos);
            received->emplace_back(data->dwData, path);
            return 1;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
};
std::vector<std::pair<ULONG_PTR, std::wstring>>* HandOverRecorder::received = nullptr;

TEST(ShellE2e, SecondStartSendsTaggedMessagesAndWaitsForTheWindow) {
    E2eSandbox box;
    ASSERT_TRUE(box.CopyProgram(E2eProgramPath()));
    std::wstring a = MakeFile(box, L"1.wav");
    std::wstring b = MakeFile(box, L"2.wav");
    std::wstring c = MakeFile(box, L"3.wav");

    HANDLE mutex = CreateMutexW(nullptr, TRUE, SingleInstanceMutexName);
    ASSERT_NE(mutex, nullptr);
    ASSERT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS)) << "another Corvanta is running";

    std::vector<std::pair<ULONG_PTR, std::wstring>> received;
    HandOverRecorder::received = &received;
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = HandOverRecorder::Proc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = WindowClassName;
    ASSERT_NE(RegisterClassW(&windowClass), 0);

    E2eProcess second;
    ASSERT_TRUE(second.Start(box.ProgramPath(), {a, L"http://example.test/live", b, box.Path(L"nope.mp3"), c}));
    // The first instance is "still starting": its window comes a second
    // after the second start.
    Sleep(1000);
    HWND window = CreateWindowExW(0, WindowClassName, L"Corvanta", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                  nullptr, nullptr, windowClass.hInstance, nullptr);
    ASSERT_NE(window, nullptr);

    DWORD deadline = GetTickCount() + kE2eTimeoutMs;
    while (second.Running() && GetTickCount() < deadline) {
        HANDLE process = second.Handle();
        MsgWaitForMultipleObjects(1, &process, FALSE, 50, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }
    DWORD code = 1;
    ASSERT_TRUE(second.WaitForExit(1000, &code));
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(received, (std::vector<std::pair<ULONG_PTR, std::wstring>>{{1, a}, {2, b}, {2, c}}));

    DestroyWindow(window);
    UnregisterClassW(WindowClassName, windowClass.hInstance);
    HandOverRecorder::received = nullptr;
    CloseHandle(mutex);
}

}  // namespace
