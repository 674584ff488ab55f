// yt-dlp runs through the stand-in (tests/support/ytdlp_standin): which
// file may run, how the outside argument arrives, what the output gives,
// and a run that hangs or never stops printing.
#include <gtest/gtest.h>

#include <winsock2.h>

#include <windows.h>

#include "platform/system/system.h"

#include "settings/settings.h"
#include "tests/support/scratch_folder.h"
#include "tests/youtube/ytdlp_standin_copy.h"
#include "youtube/youtube.h"
#include "youtube/youtube_test.h"

namespace {

class YtDlpRunnerTest : public testing::Test {
  protected:
    void SetUp() override {
        // The counter gives ytdlp-1, ytdlp-2 and so on for each test in one process.
        // CreateDirectoryW fails when the folder already exists, so a reused name would stop the
        // test at the assertion below.
        static int count = 0;
        folder_ = (TestScratchFolder() / (L"ytdlp-" + std::to_wstring(++count))).wstring();
        ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr));
        ASSERT_TRUE(standin_.Install(folder_));
        // The path is set last, so every test starts with the copy as the configured yt-dlp. A
        // test that changes it needs no cleanup of its own.
        g_Settings.YtdlpPath = standin_.Exe();
    }
    void TearDown() override {
        g_Settings.YtdlpPath.clear();
        YouTubeTestSetRunLimits(YtDlpRunLimits());
        YouTubeTestFailJobAssignment(false);
    }
    std::wstring folder_;
    YtDlpStandinCopy standin_;
};

// Each refused path must give empty output from RunYtDlp, leave the url untouched and log no run.
// If cmd.exe ever ran one of the batch files, it would write marker.txt next to them.
TEST_F(YtDlpRunnerTest, OnlyAnExistingExeByItsFullPathRuns) {
    // A batch file would run through cmd.exe: it must never start.
    const std::string batch = "@echo off\r\necho ran> \"%~dp0marker.txt\"\r\necho https://media/x\r\n";
    ASSERT_TRUE(E2eWriteFile(standin_.Path(L"yt-dlp.bat"), batch));
    ASSERT_TRUE(E2eWriteFile(standin_.Path(L"yt-dlp.cmd"), batch));
    // A folder whose name ends in .exe checks that the path must name a file, not only carry the
    // extension.
    ASSERT_TRUE(CreateDirectoryW(standin_.Path(L"folder.exe").c_str(), nullptr));
    ASSERT_TRUE(standin_.Answer(nullptr, "https://media/x\n"));
    // The last two entries are built from the full path. Dropping the drive gives a path rooted on
    // the current drive, and keeping only the drive gives "C:yt-dlp.exe", which is relative to
    // that drive's current folder.
    const std::wstring refused[] = {
        L"",
        standin_.Path(L"missing.exe"),
        standin_.Path(L"yt-dlp.bat"),
        standin_.Path(L"yt-dlp.cmd"),
        standin_.Path(L"yt-dlp"),
        standin_.Path(L"folder.exe"),
        // Paths that hang on a current folder.
        standin_.Exe().substr(2),
        standin_.Exe().substr(0, 2) + L"yt-dlp.exe",
    };
    for (const std::wstring& path : refused) {
        g_Settings.YtdlpPath = path;
        EXPECT_EQ(RunYtDlp({L"--dump-json", L"x"}), L"") << E2eToUtf8(path);
        std::wstring url = L"untouched";
        EXPECT_FALSE(GetYouTubeStreamUrl(L"vid1", url)) << E2eToUtf8(path);
        EXPECT_EQ(url, L"untouched");
    }
    EXPECT_FALSE(E2eFileExists(standin_.Path(L"marker.txt")));
    EXPECT_TRUE(standin_.Runs().empty());

    // The extension in any case.
    g_Settings.YtdlpPath = standin_.Path(L"yt-dlp.EXE");
    // On the case-insensitive Windows file system "yt-dlp.EXE" names the copy, so it runs exactly
    // once and prints the default answer.
    EXPECT_EQ(RunYtDlp({L"--dump-json", L"x"}), L"https://media/x\n");
    EXPECT_EQ(standin_.Runs().size(), 1u);
}

TEST_F(YtDlpRunnerTest, ASearchTextArrivesAsOneArgumentWhateverItHolds) {
    const wchar_t* texts[] = {
        L"say \"hi\"",
        L"back\\\"slash",
        L"trailing\\",
        L"two\\\\",
        L"  blanks  and\ttabs ",
        L"\u041a\u0438\u0440\u0438\u043b\u043b\u0438\u0446\u0430 \u00e9",
        L"a & b | c ^ d % e < f > g %PATH% !x!",
        L"\" & echo injected > \"%TEMP%\\x.txt",
        L"--exec calc.exe",
    };
    for (const wchar_t* text : texts) {
        std::vector<YouTubeResult> results;
        // Only the logged arguments matter here; the search itself is expected to report nothing.
        EXPECT_FALSE(SearchYouTubeYtDlp(text, results));
        const auto runs = standin_.Runs();
        ASSERT_FALSE(runs.empty());
        const std::vector<std::string> expected = {"--flat-playlist", "--dump-json", "ytsearch25:" + E2eToUtf8(text)};
        // Exactly three arguments must arrive, with the text whole after "ytsearch25:", so nothing
        // was split, unquoted or expanded.
        EXPECT_EQ(runs.back(), expected) << E2eToUtf8(text);
    }
    // One run per text shows that no text was refused or started more than one run.
    EXPECT_EQ(standin_.Runs().size(), std::size(texts));
}

// The first answer surrounds the URL with WARNING lines, CRLF endings and blanks, and the result
// must be the trimmed URL line alone. The second answer shows that an ERROR line comes back in url
// while the call returns false. The third shows that blank output leaves url as it was.
TEST_F(YtDlpRunnerTest, TheStreamUrlIsTheUrlLineAroundWarnings) {
    const std::wstring watch = L"https://www.youtube.com/watch?v=vid-1_A";
    ASSERT_TRUE(standin_.Answer(watch.c_str(),
                                "WARNING: [youtube] nsig extraction failed\r\n"
                                "  https://media.example/audio?id=1&x=2 \r\n"
                                "WARNING: second\n"));
    std::wstring url;
    EXPECT_TRUE(GetYouTubeStreamUrl(L"vid-1_A", url));
    EXPECT_EQ(url, L"https://media.example/audio?id=1&x=2");
    ASSERT_EQ(standin_.Runs().size(), 1u);
    // The command ends with the full watch URL built from the id, which is why the first answer
    // was keyed on watch.
    EXPECT_EQ(standin_.Runs()[0], (std::vector<std::string>{"-f", "bestaudio", "--get-url", E2eToUtf8(watch)}));

    ASSERT_TRUE(standin_.Answer(nullptr, "ERROR: [youtube] gone: Video unavailable\n"));
    url = L"untouched";
    EXPECT_FALSE(GetYouTubeStreamUrl(L"gone", url));
    EXPECT_EQ(url, L"ERROR: [youtube] gone: Video unavailable");

    ASSERT_TRUE(standin_.Answer(nullptr, " \r\n\t"));
    url = L"untouched";
    EXPECT_FALSE(GetYouTubeStreamUrl(L"blank", url));
    EXPECT_EQ(url, L"untouched");

    // An id that is not one never reaches a command line.
    const size_t runs = standin_.Runs().size();
    // Empty ids, blanks, quotes with ampersands and path parts are rejected before anything
    // starts, so the run count does not move.
    for (const wchar_t* id : {L"", L"a b", L"x\"&calc", L"../x"}) EXPECT_FALSE(GetYouTubeStreamUrl(id, url));
    EXPECT_EQ(standin_.Runs().size(), runs);
}

// The bytes before kYtDlpPause are 4094 'a' bytes followed by the lead byte 0xC3, and its
// continuation byte 0xA9 follows after. The runner must join them into U+00E9 rather than giving
// two replacement characters. The 3000 two-byte letters add 6000 more bytes, so the output takes
// several further reads.
TEST_F(YtDlpRunnerTest, LongOutputArrivesWholeWithACharacterSplitAcrossReads) {
    // The first read takes 4095 bytes, the first half of "é" last.
    std::string output(4094, 'a');
    output += "\xC3";
    output += kYtDlpPause;
    output += "\xA9";
    std::wstring expected = std::wstring(4094, L'a') + L"\u00e9";
    for (int i = 0; i < 3000; ++i) {
        output += "\xD0\xB6";  // ж
        expected += L'\u0436';
    }
    output += "\n";
    expected += L"\n";
    ASSERT_TRUE(standin_.Answer(nullptr, output));
    EXPECT_EQ(RunYtDlp({L"--dump-json", L"x"}), expected);
}

// A folder as GetCurrentDirectory gives it, to compare: no final
// backslash, any case.
std::string FolderKey(std::string folder) {
    while (folder.size() > 3 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
    // tolower gets the byte as unsigned char, which keeps bytes above 0x7F defined. The loop above
    // stops at three characters, so a drive root such as "c:\" keeps its backslash.
    for (char& c : folder) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return folder;
}

// A yt-dlp.conf in the folder the program was started from must not reach
// yt-dlp: it runs in its own folder, from the program's folder or any other.
TEST_F(YtDlpRunnerTest, YtDlpRunsInItsOwnFolderWhateverTheCurrentOne) {
    const std::wstring downloads = folder_ + L"\\downloads";
    ASSERT_TRUE(CreateDirectoryW(downloads.c_str(), nullptr));
    ASSERT_TRUE(E2eWriteFile(E2eJoinPath(downloads, L"yt-dlp.conf"), "--exec calc.exe\n--proxy http://127.0.0.1:9\n"));
    ASSERT_TRUE(standin_.Answer(nullptr, "https://media/x\n"));
    wchar_t before[MAX_PATH * 4];
    ASSERT_GT(GetCurrentDirectoryW(MAX_PATH * 4, before), 0u);
    for (const std::wstring& current : {ProgramFolder(), downloads}) {
        ASSERT_TRUE(SetCurrentDirectoryW(current.c_str()));
        std::vector<YouTubeResult> results;
        SearchYouTubeYtDlp(L"x", results);
        std::wstring url;
        EXPECT_TRUE(GetYouTubeStreamUrl(L"vid1", url));
    }
    // The process-wide current folder is put back so that later tests run as before. The logged
    // folders are compared through FolderKey because case and a trailing backslash may differ.
    SetCurrentDirectoryW(before);
    const std::vector<std::string> folders = standin_.Folders();
    ASSERT_EQ(folders.size(), 4u);
    for (const std::string& folder : folders) EXPECT_EQ(FolderKey(folder), FolderKey(E2eToUtf8(folder_)));
}

// The child gets its output pipe and nothing else the program holds open,
// inheritable or not: neither a socket nor a file.
TEST_F(YtDlpRunnerTest, TheChildInheritsNoHandleButItsOutput) {
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    ASSERT_NE(listener, INVALID_SOCKET);
    ASSERT_TRUE(SetHandleInformation(reinterpret_cast<HANDLE>(listener), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    int length = sizeof(address);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::wstring held = standin_.Path(L"held.txt");
    ASSERT_TRUE(E2eWriteFile(held, "held"));
    SECURITY_ATTRIBUTES inheritable{sizeof(inheritable), nullptr, TRUE};
    HANDLE file = CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(standin_.AskAboutHandles("file " + std::to_string(reinterpret_cast<uintptr_t>(file)) + " " +
                                         E2eToUtf8(held) + "\nsocket " + std::to_string(listener) + " " +
                                         std::to_string(ntohs(address.sin_port)) + "\n"));
    ASSERT_TRUE(standin_.Answer(nullptr, "https://media/x\n"));
    EXPECT_EQ(RunYtDlp({L"--dump-json", L"x"}), L"https://media/x\n") << "the output pipe still reaches us";
    // One run checked both handles, so the log holds exactly these two results in the order they
    // were asked.
    EXPECT_EQ(standin_.Handles(), (std::vector<std::string>{"file closed", "socket closed"}));
    CloseHandle(file);
    closesocket(listener);
}

// Without the job neither the time limit nor the end of what it starts
// would hold: nothing runs.
TEST_F(YtDlpRunnerTest, ARunTheJobRefusesRunsNothing) {
    ASSERT_TRUE(standin_.Answer(nullptr, "https://media/x\n"));
    YouTubeTestFailJobAssignment(true);
    std::wstring url = L"untouched";
    const bool played = GetYouTubeStreamUrl(L"vid1", url);
    const std::wstring output = RunYtDlp({L"--dump-json", L"x"});
    YouTubeTestFailJobAssignment(false);
    EXPECT_FALSE(played);
    EXPECT_EQ(url, L"untouched");
    EXPECT_EQ(output, L"");
    EXPECT_TRUE(standin_.Runs().empty());
    EXPECT_EQ(RunYtDlp({L"--dump-json", L"x"}), L"https://media/x\n");
}

// A zero byte ends the text of the read it came in; the next read goes on.
TEST_F(YtDlpRunnerTest, AZeroByteEndsWhatItsReadGave) {
    // The explicit length of 21 keeps the embedded zero, which the C-string constructor would cut
    // off. The zero ends that read's text, so the URL is the 15 bytes before it.
    ASSERT_TRUE(standin_.Answer(nullptr, std::string("https://media/a\0junk\n", 21)));
    std::wstring url;
    EXPECT_TRUE(GetYouTubeStreamUrl(L"vid1", url));
    EXPECT_EQ(url, L"https://media/a");
    // "one\0junk" is 8 bytes. The "\ntwo\n" after the pause comes in a later read and is kept
    // whole, giving "one\ntwo\n".
    ASSERT_TRUE(standin_.Answer(nullptr, std::string("one\0junk", 8) + kYtDlpPause + "\ntwo\n"));
    EXPECT_EQ(RunYtDlp({L"--dump-json", L"x"}), L"one\ntwo\n");
}

// True when the process is gone or ends within 10 s. A failed OpenProcess is counted as the
// process already being gone.
bool ProcessEnds(DWORD id) {
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
    if (!process) return true;  // already gone
    const bool ended = WaitForSingleObject(process, 10000) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

TEST_F(YtDlpRunnerTest, AHangingRunAndItsChildEndAtTheLimitWithTheOutputSoFar) {
    YtDlpRunLimits limits;
    limits.runMs = 3000;
    YouTubeTestSetRunLimits(limits);
    ASSERT_TRUE(standin_.Answer(nullptr, "https://media/partial\n"));
    ASSERT_TRUE(standin_.HangAfterPrinting());
    const ULONGLONG start = GetTickCount64();
    std::wstring url;
    EXPECT_TRUE(GetYouTubeStreamUrl(L"vid1", url));
    const ULONGLONG took = GetTickCount64() - start;
    EXPECT_EQ(url, L"https://media/partial");
    // The 2500 ms floor leaves a margin below the 3000 ms limit for timing slack.
    EXPECT_GE(took, 2500u);
    EXPECT_LT(took, 60000u);

    std::vector<std::string> ids = E2eReadLines(standin_.Path(kYtDlpProcessIdsName));
    ASSERT_EQ(ids.size(), 2u) << "the stand-in and its child both started";
    for (const std::string& line : ids) {
        const DWORD id = static_cast<DWORD>(std::stoul(line.substr(line.find(' ') + 1)));
        EXPECT_TRUE(ProcessEnds(id)) << line;
    }
}

TEST_F(YtDlpRunnerTest, WhatARunLeavesRunningIsEndedWithIt) {
    ASSERT_TRUE(standin_.Answer(nullptr, "https://media/done\n"));
    ASSERT_TRUE(standin_.LingerAfterPrinting());
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(RunYtDlp({L"--dump-json", L"x"}), L"https://media/done\n");
    EXPECT_LT(GetTickCount64() - start, 30000u) << "the output ended with the stand-in";
    ASSERT_TRUE(E2eWaitFor([&] { return !E2eReadLines(standin_.Path(kYtDlpProcessIdsName)).empty(); }));
    const std::string line = E2eReadLines(standin_.Path(kYtDlpProcessIdsName))[0];
    EXPECT_TRUE(ProcessEnds(static_cast<DWORD>(std::stoul(line.substr(line.find(' ') + 1))))) << line;
}

// The output is cut to exactly the first 10000 of the 200000 bytes printed. Since they are
// single-byte characters, that is 10000 wide characters.
TEST_F(YtDlpRunnerTest, OutputStopsAtTheCap) {
    YtDlpRunLimits limits;
    limits.maxOutputBytes = 10000;
    YouTubeTestSetRunLimits(limits);
    ASSERT_TRUE(standin_.Answer(nullptr, std::string(200000, 'b')));
    EXPECT_EQ(RunYtDlp({L"--dump-json", L"x"}), std::wstring(10000, L'b'));
}

TEST_F(YtDlpRunnerTest, SearchAndPlaylistReadTheResultLines) {
    ASSERT_TRUE(standin_.Answer(L"ytsearch25:lofi", "WARNING: [youtube] a warning\n" +
                                                        YtDlpResultLine("vid1", "One \\u00e9", "Chan", "3:25") +
                                                        YtDlpResultLine("vid2", "Two", "", "1:02:03")));
    std::vector<YouTubeResult> results;
    ASSERT_TRUE(SearchYouTubeYtDlp(L"lofi", results));
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].title, L"One \u00e9");
    EXPECT_EQ(results[0].duration, L"3:25");
    EXPECT_EQ(results[1].videoId, L"vid2");
    EXPECT_EQ(results[1].channel, L"");

    const std::wstring playlist = L"https://www.youtube.com/playlist?list=PL-1_x";
    ASSERT_TRUE(standin_.Answer(playlist.c_str(), YtDlpResultLine("vid3", "Three", "C", "0:10")));
    std::wstring token = L"stale";
    // The playlist id becomes the full playlist URL. The old results are dropped and the stale
    // page token is cleared.
    ASSERT_TRUE(ListYouTubePlaylist(L"PL-1_x", results, token));
    ASSERT_EQ(results.size(), 1u) << "the list was emptied first";
    EXPECT_EQ(results[0].videoId, L"vid3");
    EXPECT_EQ(token, L"");
    EXPECT_EQ(standin_.Runs().back(),
              (std::vector<std::string>{"--flat-playlist", "--dump-json", E2eToUtf8(playlist)}));

    // A refused id, or no yt-dlp: emptied all the same, and nothing runs.
    const size_t runs = standin_.Runs().size();
    token = L"stale";
    EXPECT_FALSE(ListYouTubePlaylist(L"PL&calc", results, token));
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(token, L"");
    // A seeded result shows that the list is emptied even when yt-dlp is unset and nothing runs.
    results.push_back({L"a", L"b", L"", L""});
    token = L"stale";
    g_Settings.YtdlpPath.clear();
    EXPECT_FALSE(ListYouTubePlaylist(L"PL1", results, token));
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(token, L"");
    EXPECT_FALSE(SearchYouTubeYtDlp(L"lofi", results));
    EXPECT_EQ(standin_.Runs().size(), runs);
}

}  // namespace
