// Drives the speech kit from its command line, one step per argument:
//   say:<text>    SpeechKitSay(text, interrupt = true)
//   queue:<text>  SpeechKitSay(text, interrupt = false)
//   stop          SpeechKitStop()
//   shutdown      SpeechKitShutdown()
// and writes each step's result ("1" or "0"; "-" for shutdown) as one line
// of "probe-results.txt" beside the program. The kit looks for the screen
// reader's client beside this program, so tests copy both into a sandbox.
#include <windows.h>

#include <string>

#include "platform/speech/speech_kit.h"

namespace {

std::wstring ResultsPath() {
    wchar_t path[MAX_PATH * 4];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
    std::wstring exe(path, length);
    return exe.substr(0, exe.find_last_of(L"\\/") + 1) + L"probe-results.txt";
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::string results;
    for (int i = 1; i < argc; ++i) {
        std::wstring step = argv[i];
        if (step.compare(0, 4, L"say:") == 0) {
            results += SpeechKitSay(step.c_str() + 4, true) ? "1\n" : "0\n";
        } else if (step.compare(0, 6, L"queue:") == 0) {
            results += SpeechKitSay(step.c_str() + 6, false) ? "1\n" : "0\n";
        } else if (step == L"stop") {
            results += SpeechKitStop() ? "1\n" : "0\n";
        } else if (step == L"shutdown") {
            SpeechKitShutdown();
            results += "-\n";
        } else {
            return 2;
        }
    }
    SpeechKitShutdown();
    HANDLE file =
        CreateFileW(ResultsPath().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 3;
    DWORD done = 0;
    WriteFile(file, results.data(), static_cast<DWORD>(results.size()), &done, nullptr);
    CloseHandle(file);
    return 0;
}
