// The main of every test executable. Under Wine a process that dies of an
// unhandled exception does not reliably exit with a non-zero code, so a
// crashing test could pass; here every crash ends the process with code 3.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <csignal>

#include <gtest/gtest.h>

namespace {

LONG WINAPI EndOnCrash(EXCEPTION_POINTERS* info)
{
    std::fprintf(stderr, "test process crashed: exception 0x%08lx at %p\n",
                 static_cast<unsigned long>(info->ExceptionRecord->ExceptionCode),
                 info->ExceptionRecord->ExceptionAddress);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

void EndOnAbort(int)
{
    std::fputs("test process aborted\n", stderr);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
}

}  // namespace

int main(int argc, char** argv)
{
    SetUnhandledExceptionFilter(EndOnCrash);
    std::signal(SIGABRT, EndOnAbort);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
