// Stands in for yt-dlp in the tests: logs how its arguments arrived and
// prints the answer the test wrote (ytdlp_standin.h). Nothing here reaches
// the network.
#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

#include "tests/support/log_file.h"
#include "tests/support/ytdlp_standin/ytdlp_standin.h"

namespace {

std::wstring Beside(const std::wstring& name) { return FolderOfPath(ModulePath(nullptr)) + name; }

void LogArguments(int argc, wchar_t** argv) {
    std::string log = "RUN\n";
    for (int i = 1; i < argc; ++i) log += "ARG " + EscapedLogText(argv[i]) + "\n";
    int count = 0;
    wchar_t** split = CommandLineToArgvW(GetCommandLineW(), &count);
    bool same = split != nullptr && count == argc;
    for (int i = 1; same && i < argc; ++i) same = std::wstring(split[i]) == argv[i];
    if (split) LocalFree(split);
    if (!same) log += "SPLIT-MISMATCH\n";
    AppendToFile(Beside(kYtDlpLogName), log);
}

bool ReadWhole(const std::wstring& path, std::string& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    char block[65536];
    DWORD n = 0;
    while (ReadFile(file, block, sizeof(block), &n, nullptr) && n > 0) bytes.append(block, n);
    CloseHandle(file);
    return true;
}

void Print(const std::string& answer) {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    size_t start = 0;
    while (start <= answer.size()) {
        size_t pause = answer.find(kYtDlpPause, start);
        const size_t end = pause == std::string::npos ? answer.size() : pause;
        DWORD written = 0;
        if (end > start) WriteFile(out, answer.data() + start, static_cast<DWORD>(end - start), &written, nullptr);
        if (pause == std::string::npos) break;
        FlushFileBuffers(out);
        Sleep(300);
        start = pause + 1;
    }
}

void WriteProcessId(const char* who) {
    AppendToFile(Beside(kYtDlpProcessIdsName), std::string(who) + " " + std::to_string(GetCurrentProcessId()) + "\n");
}

// A child that waits; with shareOutput it holds the stand-in's output too.
void StartChild(bool shareOutput) {
    std::wstring line = L"\"" + ModulePath(nullptr) + L"\" " + kYtDlpChildArgument;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    if (shareOutput) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
        startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    }
    PROCESS_INFORMATION child{};
    if (CreateProcessW(nullptr, &line[0], nullptr, nullptr, shareOutput, shareOutput ? 0 : DETACHED_PROCESS, nullptr,
                       nullptr, &startup, &child)) {
        CloseHandle(child.hThread);
        CloseHandle(child.hProcess);
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    constexpr DWORD kLongestHangMs = 10 * 60 * 1000;
    if (argc == 2 && std::wstring(argv[1]) == kYtDlpChildArgument) {
        WriteProcessId("child");
        Sleep(kLongestHangMs);
        return 0;
    }
    LogArguments(argc, argv);
    std::string answer;
    if (argc < 2 || !ReadWhole(Beside(YtDlpAnswerName(argv[argc - 1])), answer))
        ReadWhole(Beside(kYtDlpDefaultAnswerName), answer);
    Print(answer);
    if (GetFileAttributesW(Beside(kYtDlpLingerName).c_str()) != INVALID_FILE_ATTRIBUTES) {
        StartChild(false);
        // Ends only once the child runs, so the test finds what it left.
        for (int i = 0; i < 200 && GetFileAttributesW(Beside(kYtDlpProcessIdsName).c_str()) == INVALID_FILE_ATTRIBUTES;
             ++i)
            Sleep(50);
    }
    if (GetFileAttributesW(Beside(kYtDlpHangName).c_str()) != INVALID_FILE_ATTRIBUTES) {
        WriteProcessId("parent");
        StartChild(true);
        Sleep(kLongestHangMs);
    }
    return 0;
}
