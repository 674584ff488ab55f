// The real corvanta.exe in a sandbox of its own, with the recording speech
// client beside it, the test audio files copied in and a prepared settings
// file; driven by the commands a user's keys produce, and read through what
// it speaks.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/e2e.h"
#include "tests/support/heard.h"

// Folder of the generated audio files (make_fixtures.sh).
std::wstring E2eAudioFixtureDir();

// "m:ss" or "h:mm:ss" as seconds; -1 for anything else.
int ClockSeconds(const std::string& text);

// Which build of the program a Player runs: corvanta.exe, or the test build
// (corvanta_testbuild.exe, with corvanta.exe's lib folder), which takes the
// web directories' addresses and a certificate to trust from its
// environment (tests/support/testbuild_start.cpp; set Player::variables).
enum class PlayerBuild { Program, TestBuild };

class Player {
  public:
    // Copies the program, the speech client and the named fixture files
    // (found in E2eAudioFixtureDir) into a fresh sandbox, and writes the
    // settings file (ANSI text) when ini is not empty.
    bool Prepare(const std::vector<std::wstring>& fixtures = {}, const std::string& ini = std::string(),
                 PlayerBuild build = PlayerBuild::Program);
    // Starts the program with these sandbox files (relative names) on its
    // command line and waits for its window.
    bool Start(const std::vector<std::wstring>& files = {});
    // Starts it with these command-line arguments as they stand, in workDir
    // (the test's own working folder when empty), and waits for its window.
    bool StartWith(const std::vector<std::wstring>& args, const std::wstring& workDir = std::wstring());
    // Waits until the start-up is over and the message loop runs (the
    // window exists, and may answer sent messages, before that).
    bool WaitUntilRunning();
    // Ends it through its window; the exit code, or -1.
    long Close();

    std::wstring Path(const std::wstring& name) const { return box.Path(name); }
    // The settings file beside the program.
    std::wstring Ini() const { return box.Path(L"Corvanta.ini"); }

    // How many texts have been spoken so far; a mark for the waits below.
    size_t Mark() const { return box.SpokenTexts().size(); }
    // The texts spoken after a mark.
    std::vector<std::string> SpokenSince(size_t mark) const;
    // Waits until a text after mark equals text.
    bool WaitSpoken(size_t mark, const std::string& text, DWORD timeoutMs = kE2eTimeoutMs) const;
    // Posts a command and gives the first text spoken after it (empty when
    // nothing was spoken in time).
    std::string Ask(WORD command, DWORD timeoutMs = kE2eTimeoutMs);
    // Sends a command and returns once the program has handled it. What it
    // speaks is spoken after that: an Ask that follows gets that text first.
    bool Do(WORD command);

    // The playlist's entries and current index, through the program's
    // playlist queries; a query left unanswered fails the test.
    std::vector<std::wstring> Entries();
    // Waits until the entries are expected; on failure says what they were.
    bool WaitForEntries(const std::vector<std::wstring>& expected);
    int CurrentIndex();
    // Posts a playlist query and waits for its answer: messages posted to
    // the program before it (keys to a dialog, say) have then been handled.
    bool WaitForQueue();
    // The program's playlist, in order, through its test query
    // (WM_USER_QUERY_PLAYLIST); empty when it does not answer.
    std::vector<std::wstring> Playlist();

    // The peaks of what the program's output mixed over the next windowMs
    // (WM_USER_QUERY_OUTPUT_PEAKS); zeros when it does not answer.
    MixedPeaks MixedOver(DWORD windowMs);
    // Waits until a measuring window of what the program plays shows heard.
    testing::AssertionResult Hears(const char* what, const std::function<bool(const MixedPeaks&)>& heard,
                                   MixedPeaks* measured = nullptr);

    // The main window's one status bar; null when none comes. The window is
    // found as soon as it exists, while its creation is still making the
    // bar, so this waits for the bar to join it.
    HWND StatusBar();

    // The elapsed time readout, "0:05".
    std::string Elapsed();
    // The location readout, "Filename: a.wav".
    std::string Location();

    E2eSandbox box;
    E2eProcess app;
    // Set in the program's environment alone at each start.
    E2eVariables variables;
    HWND window = nullptr;
};
