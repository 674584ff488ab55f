// The main of every test executable. Under Wine a process that dies of an
// unhandled exception does not reliably exit with a non-zero code, so a
// crashing test could pass; here every crash ends the process with code 3.
// A test that runs past its time limit (a wait without a deadline, a peer
// that never answers) is ended with code 4 and its name, well before
// CTest's own time-out would end it without a word.
#include <windows.h>

#include <atomic>
#include <mutex>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <iostream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/scratch_folder.h"
#include "tests/support/stack_trace.h"

namespace {

// The crash is named with the stack it happened on. A second fault while
// printing (a stack too broken to walk) ends the process at once.
LONG WINAPI EndOnCrash(EXCEPTION_POINTERS* info) {
    static std::atomic<bool> crashing{false};
    if (crashing.exchange(true)) TerminateProcess(GetCurrentProcess(), 3);
    std::fprintf(stderr, "test process crashed: exception 0x%08lx at %p\n",
                 static_cast<unsigned long>(info->ExceptionRecord->ExceptionCode),
                 info->ExceptionRecord->ExceptionAddress);
    PrintStackFrom(stderr, *info->ContextRecord);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

void EndOnAbort(int) {
    std::fputs("test process aborted\n", stderr);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
}

// Far above the longest wait of any test, below CTest's time-out. The
// harness's own test of this watchdog sets a short limit through
// CORVANTA_TEST_LIMIT_SECONDS.
ULONGLONG TestLimitMs() {
    wchar_t text[16] = {};
    DWORD length = GetEnvironmentVariableW(L"CORVANTA_TEST_LIMIT_SECONDS", text, 16);
    ULONGLONG seconds = length > 0 && length < 16 ? _wtoi64(text) : 0;
    return (seconds > 0 ? seconds : 200) * 1000;
}

// What the watching thread reads. It is made once and never freed: the
// thread runs until the process ends, after the test framework has already
// destroyed its listeners at exit, and it must never touch freed memory.
struct WatchState {
    const ULONGLONG limitMs = TestLimitMs();  // read before any test can change the environment
    std::mutex lock;
    std::string name;
    std::atomic<ULONGLONG> started{0};
};

void Watch(WatchState* state) {
    const ULONGLONG limitMs = state->limitMs;
    for (;;) {
        Sleep(1000);
        ULONGLONG started = state->started;
        if (started == 0 || GetTickCount64() - started < limitMs) continue;
        std::lock_guard<std::mutex> lock(state->lock);
        std::fprintf(stderr, "test %s still running after %llu s: ended as hung\n", state->name.c_str(),
                     limitMs / 1000);
        std::fflush(stderr);
        // Where each thread waits names the call without a deadline.
        PrintAllOtherThreadStacks(stderr);
        std::fflush(stderr);
        TerminateProcess(GetCurrentProcess(), 4);
    }
}

class TestWatchdog : public testing::EmptyTestEventListener {
  public:
    TestWatchdog() : state_(new WatchState) { std::thread(Watch, state_).detach(); }

  private:
    void OnTestStart(const testing::TestInfo& test) override {
        {
            std::lock_guard<std::mutex> lock(state_->lock);
            state_->name = std::string(test.test_suite_name()) + "." + test.name();
        }
        state_->started = GetTickCount64();
    }
    void OnTestEnd(const testing::TestInfo&) override { state_->started = 0; }

    WatchState* const state_;  // never freed, see WatchState
};

// Every program a test starts (the player under test, a second start) is in
// the test process's job, which ends them all when the test process ends
// however it ends, so none is left holding the single-instance mutex for
// the tests that follow.
void KeepChildrenInOurJob() {
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (!job) return;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof(limits)) ||
        !AssignProcessToJobObject(job, GetCurrentProcess()))
        CloseHandle(job);
    // Otherwise the handle stays open until the process ends.
}

// The file through which the Wine runner learns how far this program got:
// made empty when main starts, and given the verdict once the tests ran.
std::wstring& RunnerMarkPath() {
    static std::wstring& path = *new std::wstring;  // never destroyed, see WatchState
    return path;
}

// Writes the mark anew with the given text.
void WriteRunnerMark(const std::string& text) {
    HANDLE file = CreateFileW(RunnerMarkPath().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

// A program that ends before its main ran was started by Wine in vain: the
// runner starts it once more.
void MarkMainStarted() {
    wchar_t path[MAX_PATH];
    DWORD length = GetEnvironmentVariableW(L"CORVANTA_MAIN_MARK", path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return;
    SetEnvironmentVariableW(L"CORVANTA_MAIN_MARK", nullptr);  // not for the programs a test starts
    RunnerMarkPath() = path;
    WriteRunnerMark("");
}

// Once the verdict is out, a different exit code can only come from Wine
// ending the process (it has been seen to crash there): the runner takes
// the verdict written here.
void MarkVerdict(int result) {
    if (!RunnerMarkPath().empty()) WriteRunnerMark("verdict " + std::to_string(result) + "\n");
}

}  // namespace

int main(int argc, char** argv) {
    MarkMainStarted();
    SetUnhandledExceptionFilter(EndOnCrash);
    KeepChildrenInOurJob();
    std::signal(SIGABRT, EndOnAbort);
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new TestWatchdog);
    const int result = RUN_ALL_TESTS();
    // The verdict is out: end here rather than through the process's own
    // teardown (static destructors, the detach of the sound driver and the
    // other system libraries), which under Wine has been seen to hang a test
    // program after all its tests passed. That teardown is not what these
    // programs test; the player's own shutdown is tested by closing the real
    // program and checking its exit code.
    RemoveTestScratchFolder();
    std::cout.flush();
    std::fflush(nullptr);
    MarkVerdict(result);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(result));
    return result;
}
