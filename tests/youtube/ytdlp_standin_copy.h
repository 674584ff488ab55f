// A copy of the yt-dlp stand-in in a folder of the test's own, with what
// it should print and what it logged (tests/support/ytdlp_standin).
#pragma once

#include <string>
#include <vector>

#include "tests/support/e2e.h"
#include "tests/support/ytdlp_standin/ytdlp_standin.h"

class YtDlpStandinCopy {
  public:
    // Copies yt-dlp.exe into folder; Exe() is the copy.
    bool Install(const std::wstring& folder) {
        folder_ = folder;
        return E2eCopyFile(E2eSupportPath(L"yt-dlp.exe"), Exe());
    }
    std::wstring Exe() const { return E2eJoinPath(folder_, L"yt-dlp.exe"); }
    std::wstring Path(const std::wstring& name) const { return E2eJoinPath(folder_, name); }

    // What it prints when its last argument is lastArgument, or for any
    // other when lastArgument is null.
    bool Answer(const wchar_t* lastArgument, const std::string& output) const {
        return E2eWriteFile(Path(lastArgument ? YtDlpAnswerName(lastArgument) : kYtDlpDefaultAnswerName), output);
    }
    bool HangAfterPrinting() const { return E2eWriteFile(Path(kYtDlpHangName), "hang"); }
    bool LingerAfterPrinting() const { return E2eWriteFile(Path(kYtDlpLingerName), "linger"); }

    // Each run's arguments as logged, in order ("SPLIT-MISMATCH" kept as a
    // line of its own so a test sees it).
    std::vector<std::vector<std::string>> Runs() const {
        std::vector<std::vector<std::string>> runs;
        for (const std::string& line : E2eReadLines(Path(kYtDlpLogName))) {
            if (line == "RUN") {
                runs.emplace_back();
            } else if (line.rfind("FOLDER ", 0) == 0 || line.rfind("HANDLE ", 0) == 0) {
                continue;  // read by Folders and Handles
            } else if (!runs.empty()) {
                runs.back().push_back(line.rfind("ARG ", 0) == 0 ? line.substr(4) : line);
            }
        }
        return runs;
    }
    // Each run's current folder, in order.
    std::vector<std::string> Folders() const { return LinesAfter("FOLDER "); }
    // What each run found of the handles asked about (AskAboutHandles):
    // "file open", "socket closed" and so on, runs one after another.
    std::vector<std::string> Handles() const { return LinesAfter("HANDLE "); }
    // The next runs look for these: "file <handle value> <path>" and
    // "socket <handle value> <port>" lines.
    bool AskAboutHandles(const std::string& lines) const { return E2eWriteFile(Path(kYtDlpHandlesName), lines); }

    // The logged texts of every run, joined, to look for a text anywhere.
    std::string LogText() const { return E2eReadTextFile(Path(kYtDlpLogName)).value_or(std::string()); }

  private:
    std::vector<std::string> LinesAfter(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const std::string& line : E2eReadLines(Path(kYtDlpLogName)))
            if (line.rfind(prefix, 0) == 0) found.push_back(line.substr(prefix.size()));
        return found;
    }

    std::wstring folder_;
};

// yt-dlp's --dump-json line for one flat search result.
inline std::string YtDlpResultLine(const std::string& id, const std::string& title, const std::string& channel,
                                   const std::string& duration) {
    return "{\"_type\": \"url\", \"ie_key\": \"Youtube\", \"id\": \"" + id + "\", \"url\": \"https://x/watch?v=" + id +
           "\", \"title\": \"" + title + "\", \"channel\": \"" + channel + "\", \"duration\": 61.0, " +
           "\"duration_string\": \"" + duration + "\"}\n";
}
