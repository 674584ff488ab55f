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
#include "tests/e2e/player.h"
#include "tests/support/e2e.h"

namespace {

// The program runs through Player (tests/e2e/player.h): its sandbox, the
// recording speech client, the start and the playlist queries.

// Windows path of a silent audio file made in the sandbox, 30 s long so that
// no track ends (and the next one starts) while a test runs.
std::wstring MakeFile(E2eSandbox& box, const std::wstring& relative) {
    EXPECT_TRUE(box.WriteFile(relative, E2eSilentWav(30)));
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
    Player run;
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

// The menu check mark is read in-process (tests/app/main_window_test.cpp):
// Wine does not give another process the program's menu.
TEST(ShellE2e, ShuffleSpeaksAndSavesAtOnce) {
    Player run;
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
    Player run;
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
    Player run;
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
    Player run;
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
    Player run;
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
                             return info.param == CMD_EXIT        ? std::string("MenuExit")
                                    : info.param == CMD_TRAY_EXIT ? std::string("TrayExit")
                                                                  : std::string("WindowClose");
                         });

TEST(ShellE2e, SecondStartHandsOverExistingFilesAbsolute) {
    Player run;
    ASSERT_TRUE(run.Prepare());
    // Track changes are spoken, so the entry that starts playing is heard.
    ASSERT_TRUE(run.box.WriteFile(L"Corvanta.ini", E2eUtf16File(L"[Speech]\r\nTrackChange=1\r\n")));
    ASSERT_TRUE(run.box.MakeFolder(L"music"));
    const std::wstring cafe = L"Caf\u00e9 \u041f\u0435\u0441\u043d\u044f.wav";
    std::wstring a = MakeFile(run.box, L"music\\" + cafe);
    std::wstring b = MakeFile(run.box, L"music\\b b.wav");
    std::wstring c = MakeFile(run.box, L"music\\c.wav");
    ASSERT_TRUE(run.Start());
    EXPECT_TRUE(run.Entries().empty());

    // Relative paths, against a working folder the first instance does not
    // share; the URL and the missing file are not handed over.
    E2eProcess second;
    ASSERT_TRUE(second.Start(run.box.ProgramPath(),
                             {cafe, L"http://example.test/stream.mp3", L"b b.wav", L"missing.wav", L"c.wav"},
                             run.box.Path(L"music")));
    DWORD code = 1;
    ASSERT_TRUE(second.WaitForExit(kE2eTimeoutMs, &code));
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(run.WaitForEntries({a, b, c}));
    // The first entry plays; its name reaches the screen reader unchanged.
    EXPECT_TRUE(run.box.WaitForSpeechLine("SPEAK Caf\xC3\xA9 \xD0\x9F\xD0\xB5\xD1\x81\xD0\xBD\xD1\x8F.wav"));

    // A later hand-over replaces the playlist.
    E2eProcess third;
    ASSERT_TRUE(third.Start(run.box.ProgramPath(), {b}));
    ASSERT_TRUE(third.WaitForExit(kE2eTimeoutMs, &code));
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(run.WaitForEntries({b}));
    EXPECT_TRUE(run.box.WaitForSpeechLine("SPEAK b b.wav"));

    // A second start with nothing usable sends nothing and disturbs nothing.
    size_t spoken = run.box.SpokenTexts().size();
    E2eProcess fourth;
    ASSERT_TRUE(fourth.Start(run.box.ProgramPath(), {L"http://example.test/", L"nothing-here.wav"}));
    ASSERT_TRUE(fourth.WaitForExit(kE2eTimeoutMs, &code));
    EXPECT_EQ(code, 0u);
    Sleep(600);
    EXPECT_EQ(run.Entries(), std::vector<std::wstring>{b});
    EXPECT_EQ(run.box.SpokenTexts().size(), spoken);
    EXPECT_EQ(run.Close(), 0);
}

TEST(ShellE2e, CommandLineFilesBecomeAbsoluteEntries) {
    Player run;
    ASSERT_TRUE(run.Prepare());
    ASSERT_TRUE(run.box.MakeFolder(L"music"));
    std::wstring a = MakeFile(run.box, L"music\\one.wav");
    std::wstring b = MakeFile(run.box, L"music\\two.wav");
    ASSERT_TRUE(
        run.StartWith({L"two.wav", L"https://example.test/x.mp3", L"gone.wav", L"one.wav"}, run.box.Path(L"music")));
    EXPECT_EQ(run.Entries(), (std::vector<std::wstring>{b, a}));
    EXPECT_EQ(run.Close(), 0);
}

TEST(ShellE2e, HandOversCloseTogetherMakeOnePlaylist) {
    Player run;
    ASSERT_TRUE(run.Prepare());
    std::wstring a = MakeFile(run.box, L"a.wav");
    std::wstring b = MakeFile(run.box, L"b.wav");
    std::wstring c = MakeFile(run.box, L"c.wav");
    ASSERT_TRUE(run.StartWith({a}));
    ASSERT_EQ(run.Entries(), std::vector<std::wstring>{a});
    // Past the start-up and its joining time.
    ASSERT_TRUE(run.WaitForQueue());
    Sleep(400);

    // Two hand-overs in quick succession (well within 300 ms of each other,
    // even on a loaded machine): both wait together until 300 ms after the
    // last one, then replace the list in arrival order.
    LRESULT result = 0;
    ASSERT_TRUE(E2eSendCopyData(run.window, 1, b, &result));
    EXPECT_EQ(result, 1);
    ASSERT_TRUE(E2eSendCopyData(run.window, 2, c, &result));
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(run.WaitForEntries({b, c}));
    EXPECT_EQ(run.Close(), 0);
}

TEST(ShellE2e, MalformedHandOversAreIgnored) {
    Player run;
    ASSERT_TRUE(run.Prepare());
    std::wstring a = MakeFile(run.box, L"a.wav");
    ASSERT_TRUE(run.Start());

    LRESULT result = 0;
    // Tags other than 1 and 2.
    for (ULONG_PTR tag : {ULONG_PTR{0}, ULONG_PTR{3}, ULONG_PTR{0x10001}}) {
        ASSERT_TRUE(E2eSendCopyData(run.window, tag, a, &result));
        EXPECT_EQ(result, 1);
    }
    // No terminator inside the declared size: the path without its zero,
    // and an odd size that cuts the zero in half.
    ASSERT_TRUE(
        E2eSendCopyDataBytes(run.window, 1, a.c_str(), static_cast<DWORD>(a.size() * sizeof(wchar_t)), &result));
    EXPECT_EQ(result, 1);
    ASSERT_TRUE(
        E2eSendCopyDataBytes(run.window, 1, a.c_str(), static_cast<DWORD>(a.size() * sizeof(wchar_t) + 1), &result));
    // No data at all, an empty path, a missing file.
    ASSERT_TRUE(E2eSendCopyDataBytes(run.window, 1, nullptr, 0, &result));
    EXPECT_EQ(result, 1);
    ASSERT_TRUE(E2eSendCopyData(run.window, 1, L"", &result));
    ASSERT_TRUE(E2eSendCopyData(run.window, 2, run.box.Path(L"missing.mp3"), &result));
    Sleep(700);
    EXPECT_TRUE(run.Entries().empty());

    // The same path in a proper message is taken.
    ASSERT_TRUE(E2eSendCopyData(run.window, 2, a, &result));
    EXPECT_TRUE(run.WaitForEntries({a}));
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
    HWND window = CreateWindowExW(0, WindowClassName, L"Corvanta", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                  nullptr, windowClass.hInstance, nullptr);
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
