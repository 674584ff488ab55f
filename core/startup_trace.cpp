/*
 * While tracing is on, one heap record holds the trace path, the time of the last mark and the
 * text so far; StartupStep appends a line and moves the mark forward, and FinishStartupTrace
 * writes everything out and drops the record.
 */
#include "core/startup_trace.h"

#include <windows.h>

#include <cstdio>
#include <memory>

namespace {

struct StartupTrace {
    std::wstring path;
    ULONGLONG last = 0;  // 100 ns units of the system clock
    std::string lines;
};
// Null means tracing is off; every function checks this first.
std::unique_ptr<StartupTrace> g_trace;

ULONGLONG Now() {
    FILETIME now;
    GetSystemTimePreciseAsFileTime(&now);
    // FILETIME counts 100 ns units, so subtracting two of these values gives an interval in those
    // units.
    return (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

}  // namespace

void EnableStartupTraceForTesting(const std::wstring& path) {
    g_trace = std::make_unique<StartupTrace>();
    g_trace->path = path;
    FILETIME created, exited, kernel, user;
    if (GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user))
        g_trace->last = (static_cast<ULONGLONG>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
    else
        g_trace->last = Now();
}

void StartupStep(const char* name) {
    if (!g_trace) return;
    const ULONGLONG now = Now();
    char line[160];
    // Dividing 100 ns units by 1e4 gives milliseconds: 25000 units is written as "2.500"; a name
    // too long for the 160-character buffer is cut off by snprintf.
    std::snprintf(line, sizeof line, "%s\t%.3f\n", name, static_cast<double>(now - g_trace->last) / 1e4);
    g_trace->lines += line;
    g_trace->last = now;
}

void FinishStartupTrace() {
    if (!g_trace) return;
    // Opened for appending, so repeated runs add to one file; if it cannot be opened, the run's
    // lines are lost.
    if (FILE* f = _wfopen(g_trace->path.c_str(), L"ab")) {
        std::fputs(g_trace->lines.c_str(), f);
        std::fputs("end\n", f);
        std::fclose(f);
    }
    // Turning tracing off means later steps and a second finish do nothing.
    g_trace.reset();
}
