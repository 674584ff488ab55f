// End-to-end test harness: sandbox folders, child processes, their windows,
// message boxes, files and the recorded speech log.
#include "tests/support/e2e.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cwctype>
#include <cstdio>
#include <cstdlib>

#include "platform/system/system.h"
#include "tests/support/scratch_folder.h"

namespace {

// Pause between checks in E2eWaitFor; a 1000 ms timeout thus gives about 66 checks plus a final
// one.
const DWORD kPollMs = 15;
// How long Kill waits for a terminated process to become signalled.
const DWORD kKillWaitMs = 10000;
// Start calls CreateProcessW at most this many times, retrying only after ERROR_INTERNAL_ERROR and
// pausing kStartRetryPauseMs between tries.
const int kStartAttempts = 3;
const DWORD kStartRetryPauseMs = 500;

// Folder part of a path, without the trailing separator.
std::wstring ParentOf(const std::wstring& path) {
    size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

// Returns the part after the last slash or backslash, or the whole path when there is none; for
// example, "a\\b.exe" gives "b.exe".
std::wstring FileNameOf(const std::wstring& path) {
    size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

bool IsFolder(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Creates path and every missing parent, parents first. An empty path or an existing folder counts
// as success, and a folder made at the same moment elsewhere is accepted through
// ERROR_ALREADY_EXISTS.
bool MakeFolders(const std::wstring& path) {
    if (path.empty() || IsFolder(path)) return true;
    std::wstring parent = ParentOf(path);
    // Stop at a drive root such as "C:".
    if (!parent.empty() && parent != path && !(parent.size() == 2 && parent[1] == L':')) {
        if (!MakeFolders(parent)) return false;
    }
    return CreateDirectoryW(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

// Calls visit(name, isFolder) for each entry of a folder but "." and "..".
template <typename Visit>
bool ForEachEntry(const std::wstring& folder, Visit visit) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(E2eJoinPath(folder, L"*").c_str(), &found);
    // No match at all means an empty folder, not a failure; any other error, such as a missing
    // folder, returns false.
    if (search == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
    bool ok = true;
    do {
        std::wstring name = found.cFileName;
        // continue jumps to the loop condition, so FindNextFileW still advances past these
        // entries.
        if (name == L"." || name == L"..") continue;
        // A failed visit is remembered but does not stop the walk, so the remaining entries are
        // still tried.
        if (!visit(name, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)) ok = false;
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return ok;
}

// Empties the folder depth first, then removes the folder itself. Read-only files are made normal
// first because DeleteFileW refuses them. Returns false if anything was left.
bool RemoveTree(const std::wstring& folder) {
    bool ok = ForEachEntry(folder, [&](const std::wstring& name, bool isFolder) {
        std::wstring path = E2eJoinPath(folder, name);
        if (isFolder) return RemoveTree(path);
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        return DeleteFileW(path.c_str()) != 0;
    });
    // The folder removal is tried even when some entry failed.
    return RemoveDirectoryW(folder.c_str()) != 0 && ok;
}

// A null className matches any window; otherwise the comparison ignores case.
bool SameClass(HWND window, const wchar_t* className) {
    return !className || lstrcmpiW(E2eWindowClass(window).c_str(), className) == 0;
}

struct WindowSearch {
    DWORD processId;
    const wchar_t* className;
    std::vector<HWND> found;
};

// EnumWindows callback that keeps windows owned by the wanted process and of the wanted class;
// returning TRUE lets enumeration cover all top-level windows.
BOOL CALLBACK CollectTopLevel(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<WindowSearch*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == search->processId && SameClass(window, search->className)) search->found.push_back(window);
    return TRUE;
}

// EnumChildWindows also reaches grandchildren, not only direct children; processId is not
// consulted here.
BOOL CALLBACK CollectChild(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<WindowSearch*>(param);
    if (SameClass(window, search->className)) search->found.push_back(window);
    return TRUE;
}

// Drops single ampersands so labels compare as shown: "&Yes" becomes "Yes" and "&&" becomes "&". A
// lone trailing "&" is kept.
std::wstring WithoutAmpersands(const std::wstring& text) {
    std::wstring out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'&' && i + 1 < text.size()) ++i;  // "&&" stands for one "&"
        out += text[i];
    }
    return out;
}

// Builds a message box view from the dialog's children. Static controls with text are joined by
// newlines into text, and Button controls give the labels in enumeration order; other classes are
// ignored.
E2eMessageBox DescribeBox(HWND dialog) {
    E2eMessageBox box;
    box.window = dialog;
    box.caption = E2eWindowText(dialog);
    for (HWND child : E2eChildWindows(dialog)) {
        std::wstring cls = E2eWindowClass(child);
        std::wstring text = E2eWindowText(child);
        if (lstrcmpiW(cls.c_str(), L"Static") == 0) {
            if (text.empty()) continue;  // the icon
            if (!box.text.empty()) box.text += L"\n";
            box.text += text;
        } else if (lstrcmpiW(cls.c_str(), L"Button") == 0) {
            box.buttons.push_back(text);
        }
    }
    return box;
}

}  // namespace

// ---- Build locations.

std::wstring E2eBuildDir() { return ParentOf(ParentOf(ModulePath(nullptr))); }
std::wstring E2eProgramPath() { return E2eBuildDir() + L"\\out\\corvanta.exe"; }
std::wstring E2eTestBuildPath() { return E2eSupportPath(L"corvanta_testbuild.exe"); }
std::wstring E2eProgramLibDir() { return E2eBuildDir() + L"\\out\\lib"; }
std::wstring E2eSupportDir() { return E2eBuildDir() + L"\\tests\\support"; }
std::wstring E2eSupportPath(const std::wstring& name) { return E2eJoinPath(E2eSupportDir(), name); }
std::wstring E2eSpeechRecorderPath() { return E2eSupportPath(L"nvdaControllerClient64.dll"); }

// ---- Text and paths.

std::string E2eToUtf8(const std::wstring& text) {
    // Empty input returns early because a zero length makes the sizing call fail. The first call
    // measures and the second fills; explicit lengths mean no terminator is written.
    if (text.empty()) return std::string();
    int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], size, nullptr, nullptr);
    return out;
}

std::wstring E2eFromUtf8(const std::string& text) {
    if (text.empty()) return std::wstring();
    int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(size, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], size);
    return out;
}

// Adds a backslash only when folder lacks a trailing separator: ("C:\\a", "b") and ("C:\\a\\",
// "b") both give "C:\\a\\b".
std::wstring E2eJoinPath(const std::wstring& folder, const std::wstring& name) {
    if (folder.empty()) return name;
    wchar_t last = folder.back();
    return (last == L'\\' || last == L'/') ? folder + name : folder + L"\\" + name;
}

// Quotes an argument by the usual Windows command-line splitting rules. An argument is returned
// unchanged only when it is non-empty and has no space, tab, newline, vertical tab or quote. For
// example, x y followed by one backslash becomes the quoted x y followed by two backslashes.
std::wstring E2eQuoteArgument(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
    // Backslashes are literal except in a run that ends at a quote (or at the
    // closing quote we add): there each one is doubled.
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            // A run of n backslashes before a quote becomes 2n+1: the n are escaped, plus one that
            // escapes the quote itself. One backslash and a quote thus become three backslashes
            // and the quote.
            out.append(backslashes * 2 + 1, L'\\');
        } else {
            out.append(backslashes, L'\\');
        }
        backslashes = 0;
        out += c;
    }
    // Trailing backslashes are doubled so the closing quote we add stays a real quote.
    out.append(backslashes * 2, L'\\');
    out += L'"';
    return out;
}

std::wstring E2eCommandLine(const std::wstring& program, const std::vector<std::wstring>& args) {
    // The program's name is taken up to the next quote, without escapes; a
    // path cannot hold a quote, so plain quoting is right for it.
    std::wstring line = L"\"" + program + L"\"";
    for (const std::wstring& arg : args) line += L" " + E2eQuoteArgument(arg);
    return line;
}

bool E2eWaitFor(const std::function<bool()>& condition, DWORD timeoutMs) {
    // The deadline uses the 64-bit tick count, which does not wrap. The condition is checked once
    // more after the deadline, so a zero timeout still gives exactly one check.
    ULONGLONG deadline = GetTickCount64() + timeoutMs;
    while (GetTickCount64() < deadline) {
        if (condition()) return true;
        Sleep(kPollMs);
    }
    return condition();
}

// ---- Files.

std::optional<std::string> E2eReadFile(const std::wstring& path) {
    // Sharing write and delete lets a file be read while the program under test still has it open.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    std::string bytes;
    char buffer[65536];
    DWORD got = 0;
    bool ok = true;
    for (;;) {
        if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
            ok = false;
            break;
        }
        // A successful read of zero bytes marks the end of the file.
        if (got == 0) break;
        bytes.append(buffer, got);
    }
    CloseHandle(file);
    if (!ok) return std::nullopt;
    return bytes;
}

std::optional<std::string> E2eReadTextFile(const std::wstring& path) {
    std::optional<std::string> text = E2eReadFile(path);
    if (text && text->compare(0, 3, "\xEF\xBB\xBF") == 0) text->erase(0, 3);
    return text;
}

// Splits on "\n" and strips one "\r" per line. A final newline adds no empty last line: "a\r\nb\n"
// gives {"a", "b"}. A missing file gives no lines.
std::vector<std::string> E2eReadLines(const std::wstring& path) {
    std::vector<std::string> lines;
    std::optional<std::string> text = E2eReadTextFile(path);
    if (!text) return lines;
    size_t start = 0;
    while (start < text->size()) {
        size_t end = text->find('\n', start);
        if (end == std::string::npos) end = text->size();
        std::string line = text->substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

bool E2eWriteFile(const std::wstring& path, const std::string& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD done = 0;
    // An empty write is skipped, since CREATE_ALWAYS has already truncated the file to zero
    // length.
    bool ok = bytes.empty() ||
              (WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) && done == bytes.size());
    CloseHandle(file);
    return ok;
}

bool E2eFileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Returns 0 both for an empty file and for one whose attributes cannot be read.
uint64_t E2eFileSize(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Collects names only, without folders, in the order FindNextFileW yields them. A missing folder
// gives an empty list.
std::vector<std::wstring> E2eFilesIn(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(data.cFileName);
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return names;
}

bool E2eWaitForFile(const std::wstring& path, DWORD timeoutMs) {
    return E2eWaitFor([&] { return E2eFileExists(path); }, timeoutMs);
}

bool E2eCopyFile(const std::wstring& source, const std::wstring& target) {
    return CopyFileW(source.c_str(), target.c_str(), FALSE) != 0;
}

// Copies recursively and overwrites existing files. The walk goes on past a failed entry, and the
// result is false if any entry failed.
bool E2eCopyFolder(const std::wstring& source, const std::wstring& target) {
    if (!IsFolder(source) || !MakeFolders(target)) return false;
    return ForEachEntry(source, [&](const std::wstring& name, bool isFolder) {
        std::wstring from = E2eJoinPath(source, name);
        std::wstring to = E2eJoinPath(target, name);
        return isFolder ? E2eCopyFolder(from, to) : E2eCopyFile(from, to);
    });
}

bool E2eRemoveFolder(const std::wstring& folder) {
    // A path that is not a folder counts as removed only when nothing exists there at all.
    if (!IsFolder(folder)) return !E2eFileExists(folder);
    // A process that just ended may still hold files for a moment.
    return E2eWaitFor([&] { return RemoveTree(folder) || !IsFolder(folder); }, 5000);
}

// ---- Speech log.

std::vector<std::string> E2eSpeechLog(const std::wstring& folder) {
    // Lines are split only on "\n", so any "\r" before it stays part of the line.
    std::optional<std::string> text = E2eReadTextFile(E2eJoinPath(folder, L"speech-log.txt"));
    std::vector<std::string> lines;
    if (!text) return lines;
    // Only whole lines: a line still being written has no ending yet.
    size_t start = 0;
    for (size_t end; (end = text->find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text->substr(start, end - start));
    }
    return lines;
}

std::vector<std::string> E2eSpokenTexts(const std::wstring& folder) {
    std::vector<std::string> texts;
    for (const std::string& line : E2eSpeechLog(folder)) {
        // Only lines starting with "SPEAK " count, and the prefix is cut: "SPEAK Hello" gives
        // "Hello".
        if (line.compare(0, 6, "SPEAK ") == 0) texts.push_back(line.substr(6));
    }
    return texts;
}

// Rereads the whole log on each poll and needs an exact match with one complete line.
bool E2eWaitForSpeechLine(const std::wstring& folder, const std::string& line, DWORD timeoutMs) {
    return E2eWaitFor(
        [&] {
            for (const std::string& logged : E2eSpeechLog(folder)) {
                if (logged == line) return true;
            }
            return false;
        },
        timeoutMs);
}

// ---- Sandbox.

E2eSandbox::E2eSandbox() : dir_(MakeFreshTempFolder(L"corvanta-e2e")) {}

E2eSandbox::~E2eSandbox() {
    if (dir_.empty()) return;
    // Setting CORVANTA_E2E_KEEP to exactly "1" keeps every sandbox. keep_, or a failure already
    // recorded in the running test, also keeps it.
    const char* keepAll = std::getenv("CORVANTA_E2E_KEEP");
    bool keep = keep_ || (keepAll && std::string(keepAll) == "1") || ::testing::Test::HasFailure();
    if (keep) {
        std::fprintf(stderr, "e2e sandbox kept: %s\n", E2eToUtf8(dir_).c_str());
        return;
    }
    // Removal retries for up to five seconds inside E2eRemoveFolder; a leftover folder is only
    // reported.
    if (!E2eRemoveFolder(dir_)) std::fprintf(stderr, "e2e sandbox not removed: %s\n", E2eToUtf8(dir_).c_str());
}

std::wstring E2eSandbox::Path(const std::wstring& relative) const { return E2eJoinPath(dir_, relative); }

// Copies the executable into the sandbox root. When withLib is set and a lib folder sits beside
// it, that folder is copied too; a missing lib folder is not an error. program_ changes only after
// every copy has succeeded.
bool E2eSandbox::CopyProgram(const std::wstring& exePath, bool withLib) {
    if (dir_.empty()) return false;
    std::wstring target = Path(FileNameOf(exePath));
    if (!E2eCopyFile(exePath, target)) return false;
    std::wstring lib = E2eJoinPath(ParentOf(exePath), L"lib");
    if (withLib && IsFolder(lib) && !E2eCopyFolder(lib, Path(L"lib"))) return false;
    program_ = target;
    return true;
}

bool E2eSandbox::AddSpeechRecorder() {
    return !dir_.empty() && E2eCopyFile(E2eSpeechRecorderPath(), Path(L"nvdaControllerClient64.dll"));
}

bool E2eSandbox::CopyIn(const std::wstring& source, const std::wstring& relative) {
    if (dir_.empty()) return false;
    std::wstring target = Path(relative);
    if (IsFolder(source)) return E2eCopyFolder(source, target);
    // For a file, its parent folders inside the sandbox are made first; a folder source is copied
    // whole to relative.
    return MakeFolders(ParentOf(target)) && E2eCopyFile(source, target);
}

bool E2eSandbox::MakeFolder(const std::wstring& relative) { return !dir_.empty() && MakeFolders(Path(relative)); }

bool E2eSandbox::WriteFile(const std::wstring& relative, const std::string& bytes) {
    if (dir_.empty()) return false;
    std::wstring target = Path(relative);
    return MakeFolders(ParentOf(target)) && E2eWriteFile(target, bytes);
}

std::optional<std::string> E2eSandbox::ReadFile(const std::wstring& relative) const {
    return E2eReadFile(Path(relative));
}

std::optional<std::string> E2eSandbox::ReadTextFile(const std::wstring& relative) const {
    return E2eReadTextFile(Path(relative));
}

std::vector<std::string> E2eSandbox::ReadLines(const std::wstring& relative) const {
    return E2eReadLines(Path(relative));
}

bool E2eSandbox::Exists(const std::wstring& relative) const { return E2eFileExists(Path(relative)); }

// ---- Process.

E2eProcess::~E2eProcess() {
    // A process still running when the object goes is terminated before its handle is closed.
    if (!process_) return;
    if (Running()) Kill();
    CloseHandle(process_);
}

namespace {

// The test's own environment with variables set over it, as the block
// CreateProcessW takes: "name=value" strings, each zero-terminated, then one
// zero more.
std::vector<wchar_t> EnvironmentBlock(const E2eVariables& variables) {
    // Matches "NAME=..." against name, ignoring case as Windows variable names do. The '=' check
    // keeps "PATH" from matching "PATHEXT=...".
    auto sameName = [](const std::wstring& entry, const std::wstring& name) {
        return entry.size() > name.size() && entry[name.size()] == L'=' &&
               CompareStringOrdinal(entry.c_str(), static_cast<int>(name.size()), name.c_str(),
                                    static_cast<int>(name.size()), TRUE) == CSTR_EQUAL;
    };
    std::vector<std::wstring> entries;
    if (wchar_t* own = GetEnvironmentStringsW()) {
        // The block ends with an empty string, which is where p lands after the last entry's
        // terminator.
        for (const wchar_t* p = own; *p; p += wcslen(p) + 1) {
            std::wstring entry = p;
            bool replaced = false;
            // Inherited variables that a given one overrides are dropped, so the given value
            // replaces them.
            for (const auto& v : variables) replaced = replaced || sameName(entry, v.first);
            if (!replaced) entries.push_back(entry);
        }
        FreeEnvironmentStringsW(own);
    }
    for (const auto& v : variables) entries.push_back(v.first + L"=" + v.second);
    std::vector<wchar_t> block;
    for (const std::wstring& entry : entries) {
        block.insert(block.end(), entry.begin(), entry.end());
        block.push_back(L'\0');
    }
    // This extra zero after the last entry's own zero ends the block.
    block.push_back(L'\0');
    return block;
}

}  // namespace

bool E2eProcess::Start(const std::wstring& exe, const std::vector<std::wstring>& args, const std::wstring& workDir,
                       const E2eVariables& variables) {
    // A second Start ends and releases any earlier process first, so one object tracks one process
    // at a time.
    if (process_) {
        if (Running()) Kill();
        CloseHandle(process_);
        process_ = nullptr;
        id_ = 0;
    }
    std::wstring line = E2eCommandLine(exe, args);
    // Without workDir, the child starts in the executable's folder. A bare name with no folder
    // leaves the directory choice to CreateProcessW.
    std::wstring dir = workDir.empty() ? ParentOf(exe) : workDir;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    std::vector<wchar_t> environment;
    // No variables leaves the environment empty, so a null pointer is passed and the child
    // inherits this process's environment. CREATE_UNICODE_ENVIRONMENT matches the wide block built
    // otherwise.
    if (!variables.empty()) environment = EnvironmentBlock(variables);
    // Under heavy load Wine now and then fails a start with ERROR_INTERNAL_ERROR
    // when the new process does not report in before its own deadline; that
    // is the machine, not the program, so such a start is tried again.
    DWORD error = 0;
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        // CreateProcessW may write into the command line, so a mutable buffer is passed; handles
        // are not inherited.
        if (CreateProcessW(exe.c_str(), &line[0], nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                           environment.empty() ? nullptr : environment.data(), dir.empty() ? nullptr : dir.c_str(),
                           &startup, &info)) {
            error = 0;
            break;
        }
        error = GetLastError();
        // Any other error ends the loop at once. After kStartAttempts internal errors, error stays
        // set and Start fails.
        if (error != ERROR_INTERNAL_ERROR) break;
        Sleep(kStartRetryPauseMs);
    }
    if (error) {
        std::fprintf(stderr, "cannot start %s: error %lu\n", E2eToUtf8(exe).c_str(), error);
        return false;
    }
    // Only the process handle is kept; the thread handle is closed at once.
    CloseHandle(info.hThread);
    process_ = info.hProcess;
    id_ = info.dwProcessId;
    return true;
}

// A zero wait only polls: the process counts as running while its handle is not yet signalled.
bool E2eProcess::Running() const { return process_ && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT; }

// Returns the first matching top-level window of this process. It returns null on timeout, or as
// soon as the process has ended, so a crash does not cost the full timeout.
HWND E2eProcess::WaitForWindow(const wchar_t* className, DWORD timeoutMs) const {
    if (!process_) return nullptr;
    HWND window = nullptr;
    E2eWaitFor(
        [&] {
            std::vector<HWND> found = E2eTopLevelWindows(id_, className);
            if (!found.empty()) window = found.front();
            return window != nullptr || !Running();
        },
        timeoutMs);
    return window;
}

bool E2eProcess::WaitForExit(DWORD timeoutMs, DWORD* exitCode) {
    if (!process_) return false;
    // A timeout or a failed wait kills the process and returns false; exitCode is left untouched
    // then.
    if (WaitForSingleObject(process_, timeoutMs) != WAIT_OBJECT_0) {
        Kill();
        return false;
    }
    DWORD code = 0;
    if (!GetExitCodeProcess(process_, &code)) return false;
    if (exitCode) *exitCode = code;
    return true;
}

void E2eProcess::Kill() {
    if (!process_) return;
    TerminateProcess(process_, 0xDEAD);
    // Waiting here lets callers rely on the process being gone, within kKillWaitMs, once Kill
    // returns.
    WaitForSingleObject(process_, kKillWaitMs);
}

// ---- Windows.

std::vector<HWND> E2eTopLevelWindows(DWORD processId, const wchar_t* className) {
    WindowSearch search{processId, className, {}};
    EnumWindows(CollectTopLevel, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::vector<HWND> E2eChildWindows(HWND parent, const wchar_t* className) {
    WindowSearch search{0, className, {}};
    EnumChildWindows(parent, CollectChild, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::wstring E2eWindowClass(HWND window) {
    wchar_t name[256];
    // length counts the characters copied without the terminator; a failure gives 0 and thus an
    // empty string.
    int length = GetClassNameW(window, name, 256);
    return std::wstring(name, length > 0 ? length : 0);
}

std::wstring E2eWindowText(HWND window) {
    DWORD_PTR length = 0;
    // A hung or failing window falls back to GetWindowTextW with a 1024-character buffer, so
    // longer text is cut.
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length)) {
        wchar_t buffer[1024];
        int got = GetWindowTextW(window, buffer, 1024);
        return std::wstring(buffer, got > 0 ? got : 0);
    }
    // One more character holds the terminator WM_GETTEXT writes. The copied count is clamped to
    // the buffer size minus that terminator.
    std::wstring text(length + 1, L'\0');
    DWORD_PTR got = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(&text[0]), SMTO_ABORTIFHUNG,
                             5000, &got)) {
        return std::wstring();
    }
    text.resize(got < text.size() ? got : text.size() - 1);
    return text;
}

bool E2eWaitForWindowText(HWND window, const std::wstring& text, DWORD timeoutMs) {
    return E2eWaitFor([&] { return E2eWindowText(window) == text; }, timeoutMs);
}

namespace {

// Sends a message whose lParam is a buffer of bytes the control writes: the
// buffer is allocated in the control's own process and read back from there.
bool SendForRemoteBytes(HWND control, UINT message, WPARAM wParam, void* out, SIZE_T bytes) {
    DWORD processId = 0;
    GetWindowThreadProcessId(control, &processId);
    // If the process cannot be opened with these memory rights, nothing is sent and false is
    // returned.
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId);
    if (process == nullptr) return false;
    bool read = false;
    void* remote = VirtualAllocEx(process, nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (remote != nullptr) {
        DWORD_PTR answer = 0;
        SIZE_T got = 0;
        // The control writes into the remote buffer during the send. The bytes are copied back
        // only if the send succeeded and all of them could be read, and the buffer is freed either
        // way.
        read = SendMessageTimeoutW(control, message, wParam, reinterpret_cast<LPARAM>(remote), SMTO_ABORTIFHUNG, 5000,
                                   &answer) &&
               ReadProcessMemory(process, remote, out, bytes, &got) && got == bytes;
        VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    }
    CloseHandle(process);
    return read;
}

}  // namespace

std::wstring E2eStatusBarText(HWND statusBar, int part) {
    DWORD_PTR answer = 0;
    // The low word is the length in characters; no memory is needed for it.
    if (!SendMessageTimeoutW(statusBar, SB_GETTEXTLENGTHW, static_cast<WPARAM>(part), 0, SMTO_ABORTIFHUNG, 5000,
                             &answer)) {
        return std::wstring();
    }
    // The high word carries other information and is dropped. For example, a part showing "Ready"
    // answers 5 in the low word, so six characters are fetched.
    const size_t length = LOWORD(answer);
    std::wstring buffer(length + 1, L'\0');
    if (!SendForRemoteBytes(statusBar, SB_GETTEXTW, static_cast<WPARAM>(part), &buffer[0],
                            (length + 1) * sizeof(wchar_t))) {
        return std::wstring();
    }
    buffer.back() = L'\0';  // never past what was allocated
    return std::wstring(buffer.c_str());
}

// The first send, without a buffer, returns the part count; the second fetches one right edge per
// part. A count of 0 or above 256 gives an empty list.
std::vector<int> E2eStatusBarParts(HWND statusBar) {
    DWORD_PTR count = 0;
    if (!SendMessageTimeoutW(statusBar, SB_GETPARTS, 0, 0, SMTO_ABORTIFHUNG, 5000, &count) || count == 0 ||
        count > 256) {
        return {};
    }
    std::vector<int> edges(count);
    if (!SendForRemoteBytes(statusBar, SB_GETPARTS, count, edges.data(), count * sizeof(int))) return {};
    return edges;
}

bool E2eWaitForStatusBarText(HWND statusBar, int part, const std::wstring& text, DWORD timeoutMs) {
    return E2eWaitFor([&] { return E2eStatusBarText(statusBar, part) == text; }, timeoutMs);
}

// IsWindow turns false once the handle is destroyed.
bool E2eWaitForWindowGone(HWND window, DWORD timeoutMs) {
    return E2eWaitFor([&] { return !IsWindow(window); }, timeoutMs);
}

// ---- Messages.

bool E2ePost(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return PostMessageW(window, message, wParam, lParam) != 0;
}

// SMTO_NORMAL waits out the whole timeout even on a hung window, unlike the readers above. result
// receives the handler's return value only on success.
bool E2eSend(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result, DWORD timeoutMs) {
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL, timeoutMs, &answer)) return false;
    if (result) *result = static_cast<LRESULT>(answer);
    return true;
}

// Notification code 0 and a null lParam make it look like a menu command.
bool E2ePostCommand(HWND window, WORD id) { return E2ePost(window, WM_COMMAND, MAKEWPARAM(id, 0), 0); }

bool E2eSendCommand(HWND window, WORD id, LRESULT* result, DWORD timeoutMs) {
    return E2eSend(window, WM_COMMAND, MAKEWPARAM(id, 0), 0, result, timeoutMs);
}

bool E2ePostClose(HWND window) { return E2ePost(window, WM_CLOSE); }

// The text is sent with its terminating zero, so "abc" sends 8 bytes.
bool E2eSendCopyData(HWND window, ULONG_PTR tag, const std::wstring& text, LRESULT* result, DWORD timeoutMs) {
    return E2eSendCopyDataBytes(window, tag, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)),
                                result, timeoutMs);
}

bool E2eSendCopyDataBytes(HWND window, ULONG_PTR tag, const void* data, DWORD size, LRESULT* result, DWORD timeoutMs) {
    // WM_COPYDATA must be sent, not posted, because the data is copied only during the call.
    COPYDATASTRUCT copy = {};
    copy.dwData = tag;
    copy.cbData = size;
    copy.lpData = const_cast<void*>(data);
    return E2eSend(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy), result, timeoutMs);
}

// ---- Message boxes.

std::vector<E2eMessageBox> E2eMessageBoxes(DWORD processId) {
    std::vector<E2eMessageBox> boxes;
    // Collects every top-level dialog of this class in the process, each one described by
    // DescribeBox.
    for (HWND dialog : E2eTopLevelWindows(processId, L"#32770")) boxes.push_back(DescribeBox(dialog));
    return boxes;
}

bool E2eWaitForMessageBox(DWORD processId, E2eMessageBox* box, const std::wstring& textPart, DWORD timeoutMs) {
    return E2eWaitFor(
        [&] {
            for (E2eMessageBox& found : E2eMessageBoxes(processId)) {
                // The caption and the text are set after the box is made: wait
                // until both are there.
                if (found.caption.empty() || (found.text.empty() && found.buttons.empty())) continue;
                // An empty textPart accepts the first ready box. Otherwise text must contain
                // textPart as a case-sensitive substring.
                if (!textPart.empty() && found.text.find(textPart) == std::wstring::npos) continue;
                if (box) *box = found;
                return true;
            }
            return false;
        },
        timeoutMs);
}

// Posts the same WM_COMMAND a click sends, with the button's handle, so the dialog runs its
// handler after this returns.
bool E2ePressButton(HWND dialog, int buttonId) {
    HWND button = GetDlgItem(dialog, buttonId);
    if (!button) return false;
    return E2ePost(dialog, WM_COMMAND, MAKEWPARAM(buttonId, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

bool E2ePressButtonByText(HWND dialog, const std::wstring& text) {
    for (HWND button : E2eChildWindows(dialog, L"Button")) {
        // Labels are compared without their mnemonic marks, so "&Yes" matches "Yes"; the first
        // match is pressed.
        if (WithoutAmpersands(E2eWindowText(button)) == text) return E2ePressButton(dialog, GetDlgCtrlID(button));
    }
    return false;
}

// Returns the upper-case letter after the first single '&', skipping "&&" pairs: "Save &As" gives
// 'A', while "A&&B" gives 0.
wchar_t E2eMnemonic(const std::wstring& text) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != L'&') continue;
        if (text[i + 1] != L'&') return static_cast<wchar_t>(std::towupper(text[i + 1]));
        ++i;
    }
    return 0;
}
