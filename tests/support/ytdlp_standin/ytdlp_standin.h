// What the yt-dlp stand-in (yt-dlp.exe) reads and writes, all in its own
// folder, so each test runs a copy of its own:
// - the log: for each run a line "RUN", then "FOLDER <its current folder>",
//   then for each line "file <handle value> <path>" or "socket <handle
//   value> <port>" of the handles file a line "HANDLE file open" (or
//   "closed", and so for "socket"): whether it holds that very file or
//   socket, bound to that port on 127.0.0.1, under that value; then "ARG <text>" for each argument
//   as the C runtime split them (tests/support/log_file.h escapes), and
//   "SPLIT-MISMATCH" when CommandLineToArgvW split them otherwise;
// - the answer it prints: the file named for its last argument, else the
//   default answer, else nothing. Every kYtDlpPause byte in an answer is not
//   printed: the stand-in flushes there and waits a moment, so the reader
//   sees the output in separate reads;
// - when the hang file exists, after printing it starts a child that
//   inherits its output, and both write "parent <id>" and "child <id>" to
//   the process-id file and wait (for ten minutes at most);
// - when the linger file exists, after printing it starts a child that does
//   not share its output and waits as long, writing "child <id>", and ends.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/system/system.h"

constexpr const wchar_t* kYtDlpLogName = L"ytdlp-log.txt";
constexpr const wchar_t* kYtDlpDefaultAnswerName = L"ytdlp-answer-default.bin";
constexpr const wchar_t* kYtDlpHangName = L"ytdlp-hang";
constexpr const wchar_t* kYtDlpLingerName = L"ytdlp-linger";
constexpr const wchar_t* kYtDlpProcessIdsName = L"ytdlp-pids.txt";
constexpr const wchar_t* kYtDlpHandlesName = L"ytdlp-handles.txt";
constexpr char kYtDlpPause = '\x1E';
constexpr const wchar_t* kYtDlpChildArgument = L"--standin-child";

// The answer file for a last argument: named by the FNV-1a hash of its
// UTF-8 form, since the argument may hold anything.
inline std::wstring YtDlpAnswerName(const std::wstring& lastArgument) {
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : WideToUtf8(lastArgument)) hash = (hash ^ c) * 1099511628211ull;
    char name[64];
    std::snprintf(name, sizeof(name), "ytdlp-answer-%016llx.bin", static_cast<unsigned long long>(hash));
    return Utf8ToWide(name);
}
