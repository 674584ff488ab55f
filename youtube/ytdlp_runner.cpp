// The one place that starts yt-dlp. It runs hidden in a job object, so a
// run that hangs, and anything it started, can be ended as a whole.
#include <windows.h>

#include <shlwapi.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/system/system.h"
#include "settings/settings.h"
#include "youtube/youtube.h"
#include "youtube/youtube_test.h"

namespace {

YtDlpRunLimits s_Limits;
bool s_FailJobAssignment = false;  // a test's stand-in for a job that refuses the process

constexpr DWORD kReadBlock = 4095;

bool EndsWithExe(const std::wstring& path) {
    if (path.size() < 4) return false;
    std::wstring tail = path.substr(path.size() - 4);
    for (wchar_t& c : tail) c = static_cast<wchar_t>(towlower(c));
    return tail == L".exe";
}

bool IsDriveLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }
bool IsSlash(wchar_t c) { return c == L'\\' || c == L'/'; }

// "C:\..." or "\\server\..."; a path that depends on a current folder
// ("\tools\x.exe", "C:x.exe") is neither.
bool IsFullPath(const std::wstring& path) {
    if (path.size() >= 3 && IsDriveLetter(path[0]) && path[1] == L':' && IsSlash(path[2])) return true;
    return path.size() >= 2 && IsSlash(path[0]) && IsSlash(path[1]);
}

// Ends the run: the process and everything it started.
void EndRun(HANDLE job) { TerminateJobObject(job, 1); }

// Handles of one run, closed on every way out.
struct Run {
    HANDLE readEnd = nullptr, writeEnd = nullptr, job = nullptr;
    PROCESS_INFORMATION process{};
    std::vector<char> attributeBytes;  // the child's attribute list
    LPPROC_THREAD_ATTRIBUTE_LIST attributes = nullptr;
    ~Run() {
        if (attributes) DeleteProcThreadAttributeList(attributes);
        for (HANDLE h : {readEnd, writeEnd, job, process.hThread, process.hProcess})
            if (h) CloseHandle(h);
    }
};

// An attribute list that lets the child inherit the output pipe alone, not
// every inheritable handle of the program (its sockets above all).
bool InheritOnly(Run& run, HANDLE* handle) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    if (size == 0) return false;
    run.attributeBytes.resize(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(run.attributeBytes.data());
    if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) return false;
    run.attributes = list;
    return UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handle, sizeof(*handle), nullptr,
                                     nullptr) != FALSE;
}

}  // namespace

void YouTubeTestSetRunLimits(const YtDlpRunLimits& limits) { s_Limits = limits; }
void YouTubeTestFailJobAssignment(bool fail) { s_FailJobAssignment = fail; }

std::wstring YtDlpExecutable() {
    const std::wstring& configured = g_Settings.YtdlpPath;
    // Only an .exe runs: a batch file would go through cmd.exe, whose
    // parsing lets a quote and "&" in a search text run commands.
    if (configured.empty() || !EndsWithExe(configured) || configured.find(L'"') != std::wstring::npos)
        return std::wstring();
    std::wstring path;
    if (IsFullPath(configured)) {
        path = configured;
    } else if (IsSlash(configured[0]) || configured.find(L':') != std::wstring::npos) {
        return std::wstring();
    } else {
        // A portable install keeps yt-dlp beside the program; never the
        // current folder or the search path.
        const std::wstring folder = ProgramFolder();
        if (folder.empty()) return std::wstring();
        path = folder + configured;
    }
    return PathFileExistsW(path.c_str()) ? path : std::wstring();
}

std::wstring RunYtDlp(const std::vector<std::wstring>& arguments) {
    const std::wstring program = YtDlpExecutable();
    if (program.empty() || arguments.empty()) return std::wstring();
    // A zero character would end the command line early.
    for (const std::wstring& a : arguments)
        if (a.find(L'\0') != std::wstring::npos) return std::wstring();
    std::wstring commandLine = BuildYtDlpCommandLine(program, arguments);

    Run run;
    SECURITY_ATTRIBUTES attributes{sizeof(attributes), nullptr, TRUE};
    if (!CreatePipe(&run.readEnd, &run.writeEnd, &attributes, 0)) return std::wstring();
    SetHandleInformation(run.readEnd, HANDLE_FLAG_INHERIT, 0);

    run.job = CreateJobObjectW(nullptr, nullptr);
    if (!run.job) return std::wstring();
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limit{};
    limit.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(run.job, JobObjectExtendedLimitInformation, &limit, sizeof(limit)))
        return std::wstring();

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof(startup);
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    startup.StartupInfo.hStdOutput = run.writeEnd;
    startup.StartupInfo.hStdError = run.writeEnd;
    startup.StartupInfo.wShowWindow = SW_HIDE;
    HANDLE inherited = run.writeEnd;
    if (!InheritOnly(run, &inherited)) return std::wstring();
    startup.lpAttributeList = run.attributes;
    // yt-dlp reads a configuration from its current folder: it runs in its
    // own folder, where a portable install keeps its configuration, never in
    // whatever folder the program was started from (that of a file opened
    // from a download, say).
    const std::wstring folder = FolderOfPath(program);
    // The full path is also the application name, so the file tested is
    // the file started. It starts suspended, to be in the job before it
    // can start anything.
    if (folder.empty() || !CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, TRUE,
                                          CREATE_NO_WINDOW | CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT, nullptr,
                                          folder.c_str(), &startup.StartupInfo, &run.process))
        return std::wstring();
    // Outside the job neither the time limit nor the end of what it starts
    // would hold: such a run does not go on.
    if (s_FailJobAssignment || !AssignProcessToJobObject(run.job, run.process.hProcess)) {
        TerminateProcess(run.process.hProcess, 1);
        WaitForSingleObject(run.process.hProcess, s_Limits.exitWaitMs);
        return std::wstring();
    }
    ResumeThread(run.process.hThread);
    // Our copy of the write end goes, so the read ends when yt-dlp and what
    // it started have closed theirs.
    CloseHandle(run.writeEnd);
    run.writeEnd = nullptr;

    // At the run's time limit everything is ended, which ends the read too.
    const ULONGLONG deadline = GetTickCount64() + s_Limits.runMs;
    HANDLE readDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!readDone) {
        EndRun(run.job);
        return std::wstring();
    }
    std::thread watch([&] {
        if (WaitForSingleObject(readDone, s_Limits.runMs) == WAIT_TIMEOUT) EndRun(run.job);
    });

    std::string bytes;
    char buffer[kReadBlock + 1];
    DWORD count = 0;
    while (bytes.size() < s_Limits.maxOutputBytes && ReadFile(run.readEnd, buffer, kReadBlock, &count, nullptr) &&
           count != 0) {
        // A zero byte ends what this read gave.
        const size_t length = strnlen(buffer, count);
        bytes.append(buffer, std::min(length, s_Limits.maxOutputBytes - bytes.size()));
    }
    CloseHandle(run.readEnd);
    run.readEnd = nullptr;

    const ULONGLONG now = GetTickCount64();
    const ULONGLONG left = now < deadline ? deadline - now : 0;
    WaitForSingleObject(run.process.hProcess, static_cast<DWORD>(std::min<ULONGLONG>(s_Limits.exitWaitMs, left)));
    // Whatever still runs after the wait is ended.
    EndRun(run.job);
    SetEvent(readDone);
    watch.join();
    CloseHandle(readDone);
    return Utf8ToWide(bytes);
}

bool GetYouTubeStreamUrl(const std::wstring& videoId, std::wstring& url) {
    if (YtDlpExecutable().empty() || !IsYouTubeId(videoId)) return false;
    const std::wstring output = RunYtDlp({L"-f", L"bestaudio", L"--get-url", YouTubeWatchUrl(videoId)});
    return PickStreamUrl(output, url);
}
