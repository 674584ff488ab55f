// Stands in for yt-dlp in the tests: logs how its arguments arrived and
// prints the answer the test wrote (ytdlp_standin.h). Nothing here reaches
// the network.
#include <winsock2.h>

#include <windows.h>

#include <shellapi.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/log_file.h"
#include "tests/support/ytdlp_standin/ytdlp_standin.h"

namespace {

std::wstring Beside(const std::wstring& name) { return FolderOfPath(ModulePath(nullptr)) + name; }

bool ReadWhole(const std::wstring& path, std::string& bytes);

// Compares the volume serial and file index, which identify the file itself rather than its path.
// The check holds even when the tested handle already has the file open, because it asks for no
// access and allows all sharing. A value that is not a file handle in this process fails the first
// call and gives false.
bool SameFile(HANDLE handle, const std::wstring& path) {
    BY_HANDLE_FILE_INFORMATION held{}, named{};
    if (!GetFileInformationByHandle(handle, &held)) return false;
    HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool ok = GetFileInformationByHandle(file, &named) != FALSE;
    CloseHandle(file);
    return ok && held.dwVolumeSerialNumber == named.dwVolumeSerialNumber &&
           held.nFileIndexHigh == named.nFileIndexHigh && held.nFileIndexLow == named.nFileIndexLow;
}

// Winsock must be started before getsockname. That call fails on a value that is not a socket
// here, so only a bound IPv4 socket on that port counts.
bool SameSocket(SOCKET socket, int port) {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    sockaddr_in address{};
    int length = sizeof(address);
    return getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0 && address.sin_family == AF_INET &&
           ntohs(address.sin_port) == port;
}

// The handles the test asked about, each "HANDLE <kind> open" when this
// process holds that very file or socket under the test's handle value.
std::string HandleLines() {
    std::string asked, lines;
    if (!ReadWhole(Beside(kYtDlpHandlesName), asked)) return lines;
    size_t start = 0;
    while (start < asked.size()) {
        size_t end = asked.find('\n', start);
        if (end == std::string::npos) end = asked.size();
        const std::string line = asked.substr(start, end - start);
        start = end + 1;
        // A line needs two spaces, as in "kind value rest", and lines without them are skipped.
        // The rest may itself hold spaces, and any kind other than "file" is checked as a socket.
        const size_t space = line.find(' '), second = line.find(' ', space + 1);
        if (second == std::string::npos) continue;
        const std::string kind = line.substr(0, space);
        // The handle value is decimal: "file 332 C:\a b.txt" gives value 332 and the path "C:\a
        // b.txt".
        const uintptr_t value = std::strtoull(line.c_str() + space + 1, nullptr, 10);
        const std::string what = line.substr(second + 1);
        const bool open = kind == "file" ? SameFile(reinterpret_cast<HANDLE>(value), Utf8ToWide(what))
                                         : SameSocket(static_cast<SOCKET>(value), std::atoi(what.c_str()));
        lines += "HANDLE " + kind + (open ? " open\n" : " closed\n");
    }
    return lines;
}

void LogArguments(int argc, wchar_t** argv) {
    std::string log = "RUN\n";
    wchar_t folder[MAX_PATH * 4];
    const DWORD length = GetCurrentDirectoryW(MAX_PATH * 4, folder);
    // GetCurrentDirectoryW returns 0 on failure, or the needed size when the buffer is too small;
    // both give "?".
    log += "FOLDER " + EscapedLogText(length > 0 && length < MAX_PATH * 4 ? folder : L"?") + "\n";
    log += HandleLines();
    for (int i = 1; i < argc; ++i) log += "ARG " + EscapedLogText(argv[i]) + "\n";
    int count = 0;
    // argv came from the C runtime's parser. Splitting the raw command line again and comparing
    // the two lets a test see quoting that the parsers read differently.
    wchar_t** split = CommandLineToArgvW(GetCommandLineW(), &count);
    bool same = split != nullptr && count == argc;
    for (int i = 1; same && i < argc; ++i) same = std::wstring(split[i]) == argv[i];
    if (split) LocalFree(split);
    if (!same) log += "SPLIT-MISMATCH\n";
    AppendToFile(Beside(kYtDlpLogName), log);
}

// Reads until ReadFile fails or returns no bytes, appending to whatever bytes already holds. The
// result is true once the file opens, even if a later read fails.
bool ReadWhole(const std::wstring& path, std::string& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    char block[65536];
    DWORD n = 0;
    while (ReadFile(file, block, sizeof(block), &n, nullptr) && n > 0) bytes.append(block, n);
    CloseHandle(file);
    return true;
}

// Writes the pieces between kYtDlpPause bytes and drops those bytes. After each piece it flushes
// and sleeps 300 ms: "ab<pause>cd" writes "ab", waits, then writes "cd". A pause at the very end
// leaves an empty last piece, which the <= bound still reaches.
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

// main also polls for this file to exist in the linger case, so the append doubles as a signal
// that the child started.
void WriteProcessId(const char* who) {
    AppendToFile(Beside(kYtDlpProcessIdsName), std::string(who) + " " + std::to_string(GetCurrentProcessId()) + "\n");
}

// A child that waits; with shareOutput it holds the stand-in's output too.
void StartChild(bool shareOutput) {
    // The child is this same executable run with kYtDlpChildArgument, which wmain checks before
    // anything else.
    std::wstring line = L"\"" + ModulePath(nullptr) + L"\" " + kYtDlpChildArgument;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    if (shareOutput) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
        startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    }
    PROCESS_INFORMATION child{};
    // Handles are inherited only when output is shared; otherwise DETACHED_PROCESS gives the child
    // no console. Closing the returned handles does not stop the child, and a failed start is
    // ignored.
    if (CreateProcessW(nullptr, &line[0], nullptr, nullptr, shareOutput, shareOutput ? 0 : DETACHED_PROCESS, nullptr,
                       nullptr, &startup, &child)) {
        CloseHandle(child.hThread);
        CloseHandle(child.hProcess);
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    constexpr DWORD kLongestHangMs = 10 * 60 * 1000;
    // A child run only records its id and waits, so it adds no RUN entry to the log.
    if (argc == 2 && std::wstring(argv[1]) == kYtDlpChildArgument) {
        WriteProcessId("child");
        Sleep(kLongestHangMs);
        return 0;
    }
    LogArguments(argc, argv);
    std::string answer;
    // With no arguments, or no answer file for the last one, the default answer is read. If that
    // is missing too, answer stays empty and nothing is printed.
    if (argc < 2 || !ReadWhole(Beside(YtDlpAnswerName(argv[argc - 1])), answer))
        ReadWhole(Beside(kYtDlpDefaultAnswerName), answer);
    Print(answer);
    // Waits at most 200 × 50 ms = 10 s for the child's id file.
    if (GetFileAttributesW(Beside(kYtDlpLingerName).c_str()) != INVALID_FILE_ATTRIBUTES) {
        StartChild(false);
        // Ends only once the child runs, so the test finds what it left.
        for (int i = 0; i < 200 && GetFileAttributesW(Beside(kYtDlpProcessIdsName).c_str()) == INVALID_FILE_ATTRIBUTES;
             ++i)
            Sleep(50);
    }
    // The parent records its id before starting the child. Both then sleep up to ten minutes,
    // keeping the shared output open until the test ends them.
    if (GetFileAttributesW(Beside(kYtDlpHangName).c_str()) != INVALID_FILE_ATTRIBUTES) {
        WriteProcessId("parent");
        StartChild(true);
        Sleep(kLongestHangMs);
    }
    return 0;
}
