// Timestamps of the start-up steps, for the start-up benchmark. Off unless
// the test build of the program turns it on (corvanta.exe never does), and
// then each step's wall time, from the end of the step before it (the first
// from the creation of the process), is kept in memory until the window is
// shown and then appended to the trace file as "<step>\t<milliseconds>"
// lines, one run ending with a line "end".
#pragma once

#include <string>

// Marks the end of a start-up step; nothing when tracing is off.
void StartupStep(const char* name);
// Once the window is shown: the run's steps go to the trace file.
void FinishStartupTrace();

// The test build's switch.
void EnableStartupTraceForTesting(const std::wstring& path);
