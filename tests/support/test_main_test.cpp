// The watchdog of every test executable: a test that runs past its limit
// ends the process with code 4 and its name. The test starts this very
// program again with a limit of one second and only the hanging test below.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/system/system.h"
#include "tests/support/e2e.h"

namespace {

// Never run by the suite: disabled tests run only when asked for, as the
// test below does in a program of its own.
TEST(TestWatchdog, DISABLED_HangsUntilEnded) { Sleep(INFINITE); }

TEST(TestWatchdog, AHungTestEndsItsProgramWithCode4AndItsName) {
    E2eSandbox box;
    const std::wstring logPath = box.Path(L"watchdog.txt");
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE log = CreateFileW(logPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(log, INVALID_HANDLE_VALUE);

    STARTUPINFOW start{};
    start.cb = sizeof(start);
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    start.hStdOutput = log;
    start.hStdError = log;
    std::wstring command = L"\"" + ModulePath(nullptr) +
                           L"\" --gtest_also_run_disabled_tests --gtest_filter=TestWatchdog.DISABLED_HangsUntilEnded";
    ASSERT_TRUE(SetEnvironmentVariableW(L"CORVANTA_TEST_LIMIT_SECONDS", L"1"));
    PROCESS_INFORMATION child{};
    const BOOL started =
        CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start, &child);
    SetEnvironmentVariableW(L"CORVANTA_TEST_LIMIT_SECONDS", nullptr);
    CloseHandle(log);
    ASSERT_TRUE(started);

    const bool ended = WaitForSingleObject(child.hProcess, 30000) == WAIT_OBJECT_0;
    if (!ended) TerminateProcess(child.hProcess, 1);
    DWORD code = 0;
    GetExitCodeProcess(child.hProcess, &code);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    ASSERT_TRUE(ended) << "the hung test was not ended by its watchdog";
    EXPECT_EQ(code, 4u);
    const std::string output = box.ReadFile(L"watchdog.txt").value_or("");
    EXPECT_NE(output.find("test TestWatchdog.DISABLED_HangsUntilEnded still running after 1 s: ended as hung"),
              std::string::npos)
        << output;
}

}  // namespace
