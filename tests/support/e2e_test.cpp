// The harness drives a small fixture program through everything later
// end-to-end tests rely on; each check fails when that part of the harness
// is broken.
#include "tests/support/e2e.h"

#include <gtest/gtest.h>
#include <shellapi.h>

#include <thread>

#include "tests/support/fixture_app/fixture_ids.h"

namespace {

std::wstring FixturePath() { return E2eSupportPath(L"fixture_app.exe"); }

// A sandbox holding the fixture program, started with args.
struct FixtureRun {
    // Members are destroyed in reverse order, so app is ended before box removes the folder it
    // runs from.
    E2eSandbox box;
    E2eProcess app;
    HWND window = nullptr;

    // Stops at the first step that fails and returns false, leaving window null; an empty workDir
    // runs the fixture in the sandbox folder, where it then writes its files.
    bool Start(const std::vector<std::wstring>& args = {}, const std::wstring& workDir = std::wstring()) {
        if (!box.CopyProgram(FixturePath())) return false;
        if (!app.Start(box.ProgramPath(), args, workDir)) return false;
        window = app.WaitForWindow(FIXTURE_WINDOW_CLASS);
        return window != nullptr;
    }
};

// Splits at each zero byte, dropping anything after the last zero, so every part must be
// zero-terminated; "a\0\0b\0" gives {"a", "", "b"}, while "a\0b" gives only {"a"}. This is how the
// empty argument survives the round trip through args.txt.
std::vector<std::string> SplitAtZeros(const std::string& bytes) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1) {
        parts.push_back(bytes.substr(start, end - start));
    }
    return parts;
}

// Arguments that need each rule of the quoting.
const std::vector<std::wstring> kAwkwardArgs = {
    L"plain",
    L"with space",
    L"",
    L"quote\"inside",
    L"trailing\\",
    L"C:\\Folder With Space\\",
    L"two\\\\\"quotes\" \\\\",
    L"tab\there",
    L"line\nbreak",
    L"Caf\u00e9 \u041f\u0440\u0438\u0432\u0435\u0442",
    L"a\\b\\c",
};

// CommandLineToArgvW returns the program as element 0, so the count must be one more than the
// arguments, and the array must be released with LocalFree.
TEST(E2eCommandLine, SplitsBackIntoTheSameArguments) {
    std::wstring line = E2eCommandLine(L"C:\\Some Folder\\program.exe", kAwkwardArgs);
    int count = 0;
    wchar_t** split = CommandLineToArgvW(line.c_str(), &count);
    ASSERT_NE(split, nullptr);
    ASSERT_EQ(count, static_cast<int>(kAwkwardArgs.size()) + 1) << E2eToUtf8(line);
    EXPECT_EQ(std::wstring(split[0]), L"C:\\Some Folder\\program.exe");
    for (size_t i = 0; i < kAwkwardArgs.size(); ++i) {
        EXPECT_EQ(std::wstring(split[i + 1]), kAwkwardArgs[i]) << "argument " << i;
    }
    LocalFree(split);
    EXPECT_EQ(E2eQuoteArgument(L"plain"), L"plain");
}

// The first sandbox only supplies a program with a nested lib folder, so that CopyProgram's
// recursive lib copy is exercised. Both sandboxes are destroyed at the closing brace, before the
// folder check. If any earlier check failed, the folder is kept, and so this check fails as well.
TEST(E2eSandbox, CopiesProgramWithLibFolderAndRemovesItself) {
    std::wstring sandboxDir;
    {
        E2eSandbox source;
        ASSERT_TRUE(source.Ok());
        ASSERT_TRUE(source.CopyIn(FixturePath(), L"prog\\fixture_app.exe"));
        ASSERT_TRUE(source.WriteFile(L"prog\\lib\\plugins\\extra.dll", "not a real library"));

        E2eSandbox box;
        ASSERT_TRUE(box.Ok());
        EXPECT_NE(box.Dir(), source.Dir());
        sandboxDir = box.Dir();
        ASSERT_TRUE(box.CopyProgram(source.Path(L"prog\\fixture_app.exe")));
        EXPECT_EQ(box.ProgramPath(), box.Path(L"fixture_app.exe"));
        EXPECT_EQ(box.ReadFile(L"lib\\plugins\\extra.dll"), std::optional<std::string>("not a real library"));
        ASSERT_TRUE(box.AddSpeechRecorder());
        EXPECT_TRUE(box.Exists(L"nvdaControllerClient64.dll"));
        EXPECT_FALSE(box.CopyProgram(box.Path(L"no-such.exe")));
    }
    EXPECT_FALSE(E2eFileExists(sandboxDir)) << "sandbox left behind";
}

// The zero byte checks that ReadFile is byte-exact. ReadTextFile strips only the byte-order mark
// and keeps "\r\n". ReadLines drops either ending, keeps the empty line and counts the
// unterminated "last".
TEST(E2eFiles, ReadsBytesTextAndLines) {
    E2eSandbox box;
    ASSERT_TRUE(box.WriteFile(L"bytes.bin", std::string("a\0b", 3)));
    EXPECT_EQ(box.ReadFile(L"bytes.bin"), std::optional<std::string>(std::string("a\0b", 3)));
    EXPECT_FALSE(box.ReadFile(L"missing.txt").has_value());
    EXPECT_TRUE(box.ReadLines(L"missing.txt").empty());

    ASSERT_TRUE(box.WriteFile(L"text.txt",
                              "\xEF\xBB\xBF"
                              "first\r\nsecond\n\nlast"));
    EXPECT_EQ(box.ReadTextFile(L"text.txt"), std::optional<std::string>("first\r\nsecond\n\nlast"));
    EXPECT_EQ(box.ReadLines(L"text.txt"), (std::vector<std::string>{"first", "second", "", "last"}));
}

// Unlike ReadLines, the speech log takes whole lines only, so the unterminated "SPEAK half" is
// missing and a 100 ms wait for it fails.
TEST(E2eSpeechLog, ReadsWholeLinesAndWaitsForOne) {
    E2eSandbox box;
    // A line still being written (no ending yet) is not taken.
    ASSERT_TRUE(box.WriteFile(L"speech-log.txt", "CANCEL\nSPEAK Caf\xC3\xA9\nSPEAK half"));
    EXPECT_EQ(box.SpeechLog(), (std::vector<std::string>{"CANCEL", "SPEAK Caf\xC3\xA9"}));
    EXPECT_EQ(box.SpokenTexts(), (std::vector<std::string>{"Caf\xC3\xA9"}));
    EXPECT_FALSE(box.WaitForSpeechLine("SPEAK half", 100));

    // The file is rewritten 300 ms later from another thread, while the wait below polls it. The
    // thread must be joined before it is destroyed, or std::terminate is called.
    std::thread writer([&] {
        Sleep(300);
        E2eWriteFile(box.Path(L"speech-log.txt"), "CANCEL\nSPEAK later\n");
    });
    EXPECT_TRUE(box.WaitForSpeechLine("SPEAK later"));
    writer.join();
}

// The recording client loaded into this process: its exports are found
// by their plain names and each call is one line beside the library.
TEST(E2eSpeechRecorder, RecordsEachCallAsOneLine) {
    E2eSandbox box;
    ASSERT_TRUE(box.AddSpeechRecorder());
    // The client is loaded into the test process itself, so its log lands beside the library in
    // the sandbox.
    HMODULE client = LoadLibraryW(box.Path(L"nvdaControllerClient64.dll").c_str());
    ASSERT_NE(client, nullptr);
    typedef unsigned long(__stdcall * NoArgFn)();
    typedef unsigned long(__stdcall * SpeakFn)(const wchar_t*);
    auto test =
        reinterpret_cast<NoArgFn>(reinterpret_cast<void*>(GetProcAddress(client, "nvdaController_testIfRunning")));
    auto speak = reinterpret_cast<SpeakFn>(reinterpret_cast<void*>(GetProcAddress(client, "nvdaController_speakText")));
    auto cancel =
        reinterpret_cast<NoArgFn>(reinterpret_cast<void*>(GetProcAddress(client, "nvdaController_cancelSpeech")));
    ASSERT_TRUE(test && speak && cancel);

    // testIfRunning writes no log line; only the speak and cancel calls appear below.
    EXPECT_EQ(test(), 0u);
    EXPECT_EQ(speak(L"two\r\nlines"), 0u);
    EXPECT_EQ(cancel(), 0u);
    // After reader-off.txt exists beside the library, the calls return nonzero. The speak call is
    // still logged, as the expected third line shows.
    ASSERT_TRUE(box.WriteFile(L"reader-off.txt", ""));
    EXPECT_NE(test(), 0u);
    EXPECT_NE(speak(L"while off"), 0u);
    FreeLibrary(client);

    // The "\r\n" inside the spoken text comes back as the four characters \r\n, so each call stays
    // one line.
    EXPECT_EQ(box.SpeechLog(), (std::vector<std::string>{"SPEAK two\\r\\nlines", "CANCEL", "SPEAK while off"}));
}

TEST(E2eProcess, PassesArgumentsAndWaitsForALateWindow) {
    FixtureRun run;
    std::vector<std::wstring> args = kAwkwardArgs;
    // The delay options are appended after the awkward ones, so the fixture sees them too and they
    // appear in args.txt as well.
    args.insert(args.end(), {L"--delay-window", L"400"});
    ASSERT_TRUE(run.Start(args));

    DWORD owner = 0;
    // GetWindowThreadProcessId gives the owning process, proving the window found belongs to the
    // started child.
    GetWindowThreadProcessId(run.window, &owner);
    EXPECT_EQ(owner, run.app.Id());
    EXPECT_EQ(E2eWindowClass(run.window), FIXTURE_WINDOW_CLASS);
    EXPECT_EQ(E2eWindowText(run.window), FIXTURE_TITLE);

    std::optional<std::string> written = run.box.ReadFile(L"args.txt");
    ASSERT_TRUE(written.has_value());
    std::vector<std::string> expected;
    for (const std::wstring& arg : args) expected.push_back(E2eToUtf8(arg));
    EXPECT_EQ(SplitAtZeros(*written), expected);

    // A window class the process never makes is not found.
    EXPECT_EQ(run.app.WaitForWindow(L"NoSuchClass", 200), nullptr);
}

// With --no-window the fixture exits without a window. WaitForWindow must notice the exit and give
// up in under half the default limit, here 10000 ms, rather than wait out the whole 20000.
TEST(E2eProcess, StopsWaitingForAWindowWhenTheProgramEnds) {
    E2eSandbox box;
    ASSERT_TRUE(box.CopyProgram(FixturePath()));
    E2eProcess app;
    ASSERT_TRUE(app.Start(box.ProgramPath(), {L"--no-window"}));
    ULONGLONG started = GetTickCount64();
    EXPECT_EQ(app.WaitForWindow(FIXTURE_WINDOW_CLASS), nullptr);
    EXPECT_LT(GetTickCount64() - started, static_cast<ULONGLONG>(kE2eTimeoutMs / 2));
    DWORD code = 0;
    ASSERT_TRUE(app.WaitForExit(kE2eTimeoutMs, &code));
    EXPECT_EQ(code, static_cast<DWORD>(kFixtureNoWindowExitCode));
    EXPECT_FALSE(app.Running());

    E2eProcess missing;
    // Start returns false when CreateProcess cannot find the program.
    EXPECT_FALSE(missing.Start(box.Path(L"no-such.exe")));
}

// Variables given to Start reach the child alone, over the test's own.
TEST(E2eProcess, VariablesAreSetForTheChildAlone) {
    // The probe is set in the test's own environment first. The cases cover inheriting it,
    // replacing it, and replacing it under a lower-case name, since Windows variable names ignore
    // case. An unrelated name must leave it alone.
    ASSERT_TRUE(SetEnvironmentVariableW(L"CORVANTA_E2E_PROBE", L"the test's own"));
    struct Case {
        E2eVariables variables;
        std::string expected;
    } cases[] = {
        {{}, "the test's own"},
        {{{L"CORVANTA_E2E_PROBE", L"given \u00e9"}}, "given \xc3\xa9"},
        {{{L"corvanta_e2e_probe", L"any case"}}, "any case"},
        {{{L"OTHER_PROBE", L"x"}}, "the test's own"},
    };
    for (const Case& c : cases) {
        E2eSandbox box;
        ASSERT_TRUE(box.CopyProgram(FixturePath()));
        E2eProcess app;
        // The fixture writes the probe's value as UTF-8 to variable.txt and exits without a
        // window, so WaitForExit ensures the file is complete.
        ASSERT_TRUE(app.Start(box.ProgramPath(), {L"--write-variable", L"CORVANTA_E2E_PROBE", L"--no-window"},
                              std::wstring(), c.variables));
        ASSERT_TRUE(app.WaitForExit());
        EXPECT_EQ(box.ReadFile(L"variable.txt"), std::optional<std::string>(c.expected));
    }
    wchar_t own[64];
    // 14 is the length of "the test's own" without its terminator. This is what
    // GetEnvironmentVariableW returns on success, showing that no case altered the test's
    // environment.
    EXPECT_EQ(GetEnvironmentVariableW(L"CORVANTA_E2E_PROBE", own, 64), 14u);
    EXPECT_EQ(std::wstring(own), L"the test's own");
    // A null value removes the variable again.
    SetEnvironmentVariableW(L"CORVANTA_E2E_PROBE", nullptr);
}

TEST(E2eMessages, CommandsChangeTitleStatusAndFilesInTheWorkingFolder) {
    FixtureRun run;
    ASSERT_TRUE(run.box.MakeFolder(L"work"));
    // The working folder differs from the program's folder, so relative files the fixture writes
    // must land in work.
    ASSERT_TRUE(run.Start({}, run.box.Path(L"work")));

    // A posted command returns before it is handled, hence the waits. The 100 ms wait for "Alpha"
    // must fail because the title has since changed.
    ASSERT_TRUE(E2ePostCommand(run.window, kFixtureTitleAlpha));
    EXPECT_TRUE(E2eWaitForWindowText(run.window, L"Alpha"));
    ASSERT_TRUE(E2ePostCommand(run.window, kFixtureTitleUnicode));
    EXPECT_TRUE(E2eWaitForWindowText(run.window, FIXTURE_UNICODE_TITLE));
    EXPECT_FALSE(E2eWaitForWindowText(run.window, L"Alpha", 100));

    // A sent command has been handled when the send returns.
    ASSERT_TRUE(E2eSendCommand(run.window, kFixtureWriteFile));
    EXPECT_EQ(run.box.ReadFile(L"work\\command.txt"), std::optional<std::string>("written\n"));
    EXPECT_FALSE(run.box.Exists(L"command.txt"));

    std::vector<HWND> status = E2eChildWindows(run.window, L"msctls_statusbar32");
    ASSERT_EQ(status.size(), 1u);
    // For a status bar, E2eWindowText gives part 0.
    EXPECT_EQ(E2eWindowText(status[0]), L"Ready");
    ASSERT_TRUE(E2ePostCommand(run.window, kFixtureSetStatus));
    EXPECT_TRUE(E2eWaitForWindowText(status[0], L"Status changed"));
}

TEST(E2eMessages, CopyDataCarriesTagTextAndAnswer) {
    FixtureRun run;
    ASSERT_TRUE(run.Start());
    LRESULT answer = 0;
    ASSERT_TRUE(E2eSendCopyData(run.window, 2, L"C:\\Music\\\u041f\u0440\u0438\u0432\u0435\u0442.mp3", &answer));
    // The fixture answers with the tag plus kFixtureCopyDataAnswer, so the answer proves the tag
    // arrived.
    EXPECT_EQ(answer, 2 + kFixtureCopyDataAnswer);
    const wchar_t unterminated[] = {L'a', L'b'};
    // Two UTF-16 units without a terminator make 4 bytes. The fixture's line for this message ends
    // in that size.
    ASSERT_TRUE(E2eSendCopyDataBytes(run.window, 9, unterminated, sizeof unterminated, &answer));
    EXPECT_EQ(answer, 9 + kFixtureCopyDataAnswer);
    EXPECT_EQ(run.box.ReadLines(L"copydata.txt"),
              (std::vector<std::string>{"2 C:\\Music\\\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82.mp3",
                                        "9 unterminated 4"}));
}

TEST(E2eMessageBoxes, FindsReadsAndAnswersBoxes) {
    FixtureRun run;
    ASSERT_TRUE(run.Start());
    // Before any command, the fixture shows no box.
    EXPECT_TRUE(E2eMessageBoxes(run.app.Id()).empty());

    ASSERT_TRUE(E2ePostCommand(run.window, kFixtureShowError));
    E2eMessageBox box;
    ASSERT_TRUE(E2eWaitForMessageBox(run.app.Id(), &box, L"Could not open"));
    EXPECT_EQ(box.caption, FIXTURE_ERROR_CAPTION);
    EXPECT_EQ(box.text, FIXTURE_ERROR_TEXT);
    EXPECT_EQ(box.buttons, (std::vector<std::wstring>{L"OK"}));
    // Pressing fails when the dialog has no button with that id, and the box stays open.
    EXPECT_FALSE(E2ePressButton(box.window, IDNO));  // that box has no such button
    ASSERT_TRUE(E2ePressButton(box.window, IDOK));
    EXPECT_TRUE(E2eWaitForWindowGone(box.window));

    ASSERT_TRUE(E2ePostCommand(run.window, kFixtureAskQuestion));
    // A wait for a text no box shows gives up.
    EXPECT_FALSE(E2eWaitForMessageBox(run.app.Id(), nullptr, L"never shown", 300));
    ASSERT_TRUE(E2eWaitForMessageBox(run.app.Id(), &box, FIXTURE_QUESTION_TEXT));
    EXPECT_EQ(box.caption, FIXTURE_QUESTION_CAPTION);
    ASSERT_TRUE(E2ePressButtonByText(box.window, L"No"));
    EXPECT_TRUE(E2eWaitForWindowGone(box.window));

    // The fixture may record the answer only after the box is gone, so the test waits for both
    // lines before comparing them in order.
    EXPECT_TRUE(E2eWaitFor([&] { return run.box.ReadLines(L"boxes.txt").size() == 2; }));
    EXPECT_EQ(run.box.ReadLines(L"boxes.txt"),
              (std::vector<std::string>{"box " + std::to_string(IDOK), "box " + std::to_string(IDNO)}));
}

TEST(E2eExit, ClosedProgramGivesItsExitCode) {
    FixtureRun run;
    ASSERT_TRUE(run.Start({L"--exit-code", L"42"}));
    // WM_CLOSE lets the fixture exit with the code given by --exit-code.
    ASSERT_TRUE(E2ePostClose(run.window));
    DWORD code = 0;
    ASSERT_TRUE(run.app.WaitForExit(kE2eTimeoutMs, &code));
    EXPECT_EQ(code, 42u);
    EXPECT_TRUE(E2eWaitForWindowGone(run.window));
}

TEST(E2eExit, ProgramThatWillNotCloseIsKilledAtTheTimeLimit) {
    FixtureRun run;
    ASSERT_TRUE(run.Start({L"--ignore-close"}));
    ASSERT_TRUE(E2ePostClose(run.window));
    // The fixture ignores WM_CLOSE, so after 500 ms WaitForExit kills it and returns false,
    // leaving it stopped.
    EXPECT_FALSE(run.app.WaitForExit(500));
    EXPECT_FALSE(run.app.Running());
}

}  // namespace
