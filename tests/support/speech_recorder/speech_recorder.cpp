// A stand-in screen-reader client for tests: it records what it is asked to
// say in "speech-log.txt" beside this library, one UTF-8 line per call:
//   SPEAK <text>   (a line feed or carriage return inside the text is
//                   written as the two characters \n or \r)
//   CANCEL
// Every call opens, appends and closes the file, so a test can read it while
// the program still runs. When a file "reader-off.txt" lies beside the
// library, the reader reports that it is not running: testIfRunning and the
// other calls fail, but calls are still recorded, so a test sees a caller
// that speaks to a reader it was told is not there.
#include <windows.h>

#include <string>

#include "tests/support/log_file.h"

namespace {

const unsigned long kNotRunning = 1717;  // RPC_S_UNKNOWN_IF, what a missing reader gives

CRITICAL_SECTION s_LogLock;

// The folder of this library, not of the program that loaded it.
std::wstring LibraryFolder() {
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&LibraryFolder), &self);
    return FolderOfPath(ModulePath(self));
}

bool ReaderSwitchedOff() {
    return GetFileAttributesW((LibraryFolder() + L"reader-off.txt").c_str()) != INVALID_FILE_ATTRIBUTES;
}

unsigned long AppendLine(const std::string& line) {
    EnterCriticalSection(&s_LogLock);
    const bool written = AppendToFile(LibraryFolder() + L"speech-log.txt", line + "\n");
    LeaveCriticalSection(&s_LogLock);
    return written ? 0 : ERROR_WRITE_FAULT;
}

}  // namespace

extern "C" {

unsigned long __stdcall nvdaController_testIfRunning() { return ReaderSwitchedOff() ? kNotRunning : 0; }

unsigned long __stdcall nvdaController_speakText(const wchar_t* text) {
    unsigned long status = AppendLine("SPEAK " + EscapedLogText(text));
    return ReaderSwitchedOff() ? kNotRunning : status;
}

unsigned long __stdcall nvdaController_cancelSpeech() {
    unsigned long status = AppendLine("CANCEL");
    return ReaderSwitchedOff() ? kNotRunning : status;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) InitializeCriticalSection(&s_LogLock);
    if (reason == DLL_PROCESS_DETACH) DeleteCriticalSection(&s_LogLock);
    return TRUE;
}

}  // extern "C"
