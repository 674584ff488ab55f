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

namespace {

const unsigned long kNotRunning = 1717;  // RPC_S_UNKNOWN_IF, what a missing reader gives

CRITICAL_SECTION s_LogLock;

std::wstring LibraryFolder() {
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&LibraryFolder), &self);
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetModuleFileNameW(self, &path[0], static_cast<DWORD>(path.size()));
        if (length == 0) return std::wstring();
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

bool ReaderSwitchedOff() {
    return GetFileAttributesW((LibraryFolder() + L"reader-off.txt").c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string ToUtf8(const std::wstring& text) {
    if (text.empty()) return std::string();
    int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], size, nullptr, nullptr);
    return out;
}

unsigned long AppendLine(const std::string& line) {
    std::wstring path = LibraryFolder() + L"speech-log.txt";
    std::string data = line + "\n";
    EnterCriticalSection(&s_LogLock);
    HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    bool written = false;
    if (file != INVALID_HANDLE_VALUE) {
        DWORD done = 0;
        written = WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &done, nullptr) && done == data.size();
        FlushFileBuffers(file);
        CloseHandle(file);
    }
    LeaveCriticalSection(&s_LogLock);
    return written ? 0 : ERROR_WRITE_FAULT;
}

}  // namespace

extern "C" {

unsigned long __stdcall nvdaController_testIfRunning() { return ReaderSwitchedOff() ? kNotRunning : 0; }

unsigned long __stdcall nvdaController_speakText(const wchar_t* text) {
    std::wstring escaped;
    for (const wchar_t* c = text ? text : L""; *c; ++c) {
        if (*c == L'\n') {
            escaped += L"\\n";
        } else if (*c == L'\r') {
            escaped += L"\\r";
        } else {
            escaped += *c;
        }
    }
    unsigned long status = AppendLine("SPEAK " + ToUtf8(escaped));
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
