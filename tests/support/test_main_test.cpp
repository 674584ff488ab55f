// The test main of every test executable: a hung test ends the process
// with code 4, its name and where each thread waits; a crash ends it with
// code 3 and the stack it happened on; and the Wine runner learns that main
// was reached. Each test starts this very program again with one of the
// disabled tests below.
#include <windows.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "platform/system/system.h"
#include "tests/support/e2e.h"

namespace {

// Never run by the suite: disabled tests run only when asked for, as the
// tests below do in a program of their own.
TEST(TestWatchdog, DISABLED_HangsUntilEnded) { Sleep(INFINITE); }

TEST(TestWatchdog, DISABLED_Crashes) {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
}

TEST(TestWatchdog, DISABLED_Passes) {}

TEST(TestWatchdog, DISABLED_Fails) { ADD_FAILURE() << "failed on purpose"; }

struct ChildEnd {
    bool ended = false;
    DWORD code = 0;
    std::string output;
};

struct Variable {
    const wchar_t* name;
    std::wstring value;
};

// Runs this program with only the given disabled test and these environment
// variables set for it, and returns how it ended and what it printed.
ChildEnd RunThisProgram(E2eSandbox& box, const wchar_t* test, std::initializer_list<Variable> variables) {
    ChildEnd end;
    const std::wstring logPath = box.Path(L"child.txt");
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE log = CreateFileW(logPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(log, INVALID_HANDLE_VALUE);
    if (log == INVALID_HANDLE_VALUE) return end;

    STARTUPINFOW start{};
    start.cb = sizeof(start);
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    start.hStdOutput = log;
    start.hStdError = log;
    std::wstring command = L"\"" + ModulePath(nullptr) + L"\" --gtest_also_run_disabled_tests --gtest_filter=" + test;
    for (const Variable& v : variables) SetEnvironmentVariableW(v.name, v.value.c_str());
    PROCESS_INFORMATION child{};
    const BOOL started =
        CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start, &child);
    for (const Variable& v : variables) SetEnvironmentVariableW(v.name, nullptr);
    CloseHandle(log);
    EXPECT_TRUE(started);
    if (!started) return end;

    end.ended = WaitForSingleObject(child.hProcess, 30000) == WAIT_OBJECT_0;
    if (!end.ended) TerminateProcess(child.hProcess, 1);
    GetExitCodeProcess(child.hProcess, &end.code);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    end.output = box.ReadFile(L"child.txt").value_or("");
    return end;
}

size_t CountOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

const std::string kThisProgram = "e2e_harness_test.exe+0x";

TEST(TestWatchdog, AHungTestEndsItsProgramWithCode4ItsNameAndEveryThreadsStack) {
    E2eSandbox box;
    ChildEnd end = RunThisProgram(box, L"TestWatchdog.DISABLED_HangsUntilEnded", {{L"CORVANTA_TEST_LIMIT_SECONDS", L"1"}});
    ASSERT_TRUE(end.ended) << "the hung test was not ended by its watchdog";
    EXPECT_EQ(end.code, 4u);
    const size_t named = end.output.find("test TestWatchdog.DISABLED_HangsUntilEnded still running after 1 s: ended as hung");
    ASSERT_NE(named, std::string::npos) << end.output;
    // The main thread sleeps in the test's body, which gtest called: the
    // walk reaches this program's own frames past the system's.
    const std::string stacks = end.output.substr(named);
    EXPECT_NE(stacks.find("thread "), std::string::npos) << end.output;
    EXPECT_GE(CountOf(stacks, kThisProgram), 2u) << end.output;
}

TEST(TestWatchdog, ACrashEndsItsProgramWithCode3AndTheStackItHappenedOn) {
    E2eSandbox box;
    ChildEnd end = RunThisProgram(box, L"TestWatchdog.DISABLED_Crashes", {});
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.code, 3u);
    const size_t named = end.output.find("test process crashed: exception 0xc0000005 at ");
    ASSERT_NE(named, std::string::npos) << end.output;
    // The faulting test body and the framework frames that called it.
    EXPECT_GE(CountOf(end.output.substr(named), kThisProgram), 3u) << end.output;
}

TEST(TestWatchdog, MainMarksItsStartAndThenItsVerdictWhereTheRunnerAsks) {
    const struct {
        const wchar_t* test;
        DWORD code;
        const char* mark;
    } cases[] = {
        {L"TestWatchdog.DISABLED_Passes", 0, "verdict 0\n"},
        {L"TestWatchdog.DISABLED_Fails", 1, "verdict 1\n"},
        // No verdict: the runner keeps the watchdog's code.
        {L"TestWatchdog.DISABLED_HangsUntilEnded", 4, ""},
    };
    for (const auto& c : cases) {
        E2eSandbox box;
        ChildEnd end = RunThisProgram(
            box, c.test, {{L"CORVANTA_TEST_LIMIT_SECONDS", L"1"}, {L"CORVANTA_MAIN_MARK", box.Path(L"started")}});
        ASSERT_TRUE(end.ended);
        EXPECT_EQ(end.code, c.code) << end.output;
        EXPECT_EQ(box.ReadFile(L"started").value_or("no mark"), c.mark);
    }
}

}  // namespace
