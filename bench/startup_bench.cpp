// Start-up to a visible main window: starts a program, waits for a visible
// top-level window of its process, ends it, and prints each run's wall
// milliseconds and their median, then the DLLs the program had loaded when
// its window was first seen shown (in the last run), one "dll <name>" line
// each.
//   startup_bench.exe <runs> <program.exe> [arguments...]
// The clock starts before CreateProcessW and stops at the first poll that
// finds the window shown; the poll sleeps between looks, so on one pinned
// core it takes no time from the program it waits for.
#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_support.h"

namespace {

struct Search {
    DWORD processId;
    bool shown;
};

BOOL CALLBACK FindShown(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<Search*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == search->processId && IsWindowVisible(window) && GetWindow(window, GW_OWNER) == nullptr) {
        search->shown = true;
        return FALSE;
    }
    return TRUE;
}

std::wstring Quoted(const std::wstring& argument) {
    std::wstring out = L"\"";
    for (wchar_t c : argument) {
        if (c == L'"') out += L'\\';
        out += c;
    }
    return out + L"\"";
}

// The base names of the modules a process has loaded.
std::vector<std::wstring> LoadedModules(HANDLE process) {
    std::vector<HMODULE> modules(512);
    DWORD bytes = 0;
    if (!EnumProcessModulesEx(process, modules.data(), static_cast<DWORD>(modules.size() * sizeof(HMODULE)), &bytes,
                              LIST_MODULES_ALL))
        return {};
    modules.resize(std::min<size_t>(modules.size(), bytes / sizeof(HMODULE)));
    std::vector<std::wstring> names;
    for (HMODULE module : modules) {
        wchar_t name[MAX_PATH];
        if (GetModuleBaseNameW(process, module, name, MAX_PATH)) names.push_back(name);
    }
    return names;
}

// Milliseconds to the shown window; a negative figure when the program
// ended or showed nothing within 30 s. The modules loaded by then go to
// *modules.
double TimeOneStart(const std::wstring& commandLine, const std::wstring& folder,
                    std::vector<std::wstring>* modules = nullptr) {
    std::wstring line = commandLine;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    const double start = NowMs();
    if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup, &info))
        return -1;
    double shownAt = -1;
    while (NowMs() - start < 30000) {
        Search search{info.dwProcessId, false};
        EnumWindows(FindShown, reinterpret_cast<LPARAM>(&search));
        if (search.shown) {
            shownAt = NowMs() - start;
            if (modules) *modules = LoadedModules(info.hProcess);
            break;
        }
        if (WaitForSingleObject(info.hProcess, 1) == WAIT_OBJECT_0) break;
    }
    TerminateProcess(info.hProcess, 0);
    WaitForSingleObject(info.hProcess, 10000);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return shownAt;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: startup_bench <runs> <program.exe> [arguments...]\n");
        return 2;
    }
    const int runs = std::max(1, _wtoi(argv[1]));
    const std::wstring program = argv[2];
    std::wstring commandLine = Quoted(program);
    for (int i = 3; i < argc; ++i) commandLine += L" " + Quoted(argv[i]);
    const size_t separator = program.find_last_of(L"\\/");
    const std::wstring folder = separator == std::wstring::npos ? L"." : program.substr(0, separator);

    // One start first, untimed: the file cache and the prefix's first-use
    // work are then the same for every timed start.
    if (TimeOneStart(commandLine, folder) < 0) {
        std::fprintf(stderr, "startup_bench: no window shown\n");
        return 1;
    }
    std::vector<double> times;
    std::vector<std::wstring> modules;
    for (int i = 0; i < runs; ++i) {
        const double ms = TimeOneStart(commandLine, folder, &modules);
        if (ms < 0) {
            std::fprintf(stderr, "startup_bench: no window shown\n");
            return 1;
        }
        times.push_back(ms);
        std::printf("run %d %.1f ms\n", i + 1, ms);
    }
    std::sort(times.begin(), times.end());
    const size_t n = times.size();
    const double median = n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
    std::printf("median %.1f ms\n", median);
    for (const std::wstring& name : modules) std::printf("dll %ls\n", name.c_str());
    return 0;
}
