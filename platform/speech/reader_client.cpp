// Speaking through a running screen reader's controller client library.
//
// The library is looked for in the program's own folder only, by full path,
// so no other folder on the search path can supply it.
#include "platform/speech/speech_outputs.h"
#include "platform/system/system.h"

#include <windows.h>

#include <string>

namespace {

// The client's exports all return 0 on success.
typedef unsigned long(__stdcall* ReaderTestFn)();
typedef unsigned long(__stdcall* ReaderSpeakFn)(const wchar_t*);
typedef unsigned long(__stdcall* ReaderCancelFn)();

const wchar_t kClientFileName[] = L"nvdaControllerClient64.dll";

struct ReaderClient {
    bool tried = false;  // loading was attempted since the last unload
    HMODULE module = nullptr;
    ReaderTestFn testIfRunning = nullptr;
    ReaderSpeakFn speakText = nullptr;
    ReaderCancelFn cancelSpeech = nullptr;
};

ReaderClient s_Client;

void LoadClient() {
    s_Client.tried = true;
    std::wstring folder = ProgramFolder();
    if (folder.empty()) return;
    std::wstring path = folder + kClientFileName;
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return;

    // A broken library must not bring up a system error box.
    DWORD oldMode = 0;
    SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &oldMode);
    HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    SetThreadErrorMode(oldMode, nullptr);
    if (!module) return;

    auto test =
        reinterpret_cast<ReaderTestFn>(reinterpret_cast<void*>(GetProcAddress(module, "nvdaController_testIfRunning")));
    auto speak =
        reinterpret_cast<ReaderSpeakFn>(reinterpret_cast<void*>(GetProcAddress(module, "nvdaController_speakText")));
    auto cancel = reinterpret_cast<ReaderCancelFn>(
        reinterpret_cast<void*>(GetProcAddress(module, "nvdaController_cancelSpeech")));
    if (!test || !speak || !cancel) {
        FreeLibrary(module);
        return;
    }
    s_Client.module = module;
    s_Client.testIfRunning = test;
    s_Client.speakText = speak;
    s_Client.cancelSpeech = cancel;
}

}  // namespace

bool ReaderClientRunning() {
    if (!s_Client.tried) LoadClient();
    // Asked every time: the reader may have been started or quit meanwhile.
    return s_Client.module && s_Client.testIfRunning() == 0;
}

bool ReaderClientSpeak(const wchar_t* text) { return s_Client.module && s_Client.speakText(text) == 0; }

bool ReaderClientCancel() { return s_Client.module && s_Client.cancelSpeech() == 0; }

void ReaderClientUnload() {
    if (s_Client.module) FreeLibrary(s_Client.module);
    s_Client = ReaderClient();
}
