// Stack traces for the test main: where a test program crashed, and where
// every thread of a hung one waits. Each frame is printed with its absolute
// address and its module and offset, so `addr2line -e <module>` names it.
#pragma once

#include <windows.h>

#include <cstdio>

// The frames of a thread from the given context, walked with the modules'
// unwind tables. Safe inside an exception filter: it allocates nothing.
void PrintStackFrom(std::FILE* out, const CONTEXT& context);

// Every other thread of this process, each suspended only while its frames
// are gathered: nothing that may take a lock a suspended thread holds (the
// heap, the C runtime's streams) runs until all of them are resumed.
void PrintAllOtherThreadStacks(std::FILE* out);
