// End-to-end test harness: runs one of our Windows programs as a child
// process in a sandbox folder of its own, drives it with window messages and
// reads back what it left: window texts, message boxes, files, spoken texts.
//
// Typical use:
//   E2eSandbox box;                                // fresh folder under %TEMP%
//   ASSERT_TRUE(box.CopyProgram(E2eProgramPath()));  // corvanta.exe and its lib folder
//   ASSERT_TRUE(box.AddSpeechRecorder());
//   E2eProcess app;
//   ASSERT_TRUE(app.Start(box.ProgramPath(), {L"song.mp3"}));
//   HWND window = app.WaitForWindow(L"CorvantaWindow");
//   E2ePostCommand(window, CMD_SHUFFLE);            // core/commands.h
//   EXPECT_TRUE(box.WaitForSpeechLine("SPEAK Shuffle on"));
//   E2ePostClose(window);
//   DWORD code = 0;
//   EXPECT_TRUE(app.WaitForExit(kE2eTimeoutMs, &code));
//
// Declare the sandbox before the process, so the process is ended before
// its folder is removed. All waits poll with a time limit in milliseconds.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/file_bytes.h"

// Default time limit of every wait, generous for a loaded machine under Wine.
constexpr DWORD kE2eTimeoutMs = 20000;

// ---- Where the build put things (found from the running test's own exe,
// which CTest runs from <build>/tests).

std::wstring E2eBuildDir();                             // <build>
std::wstring E2eProgramPath();                          // <build>\out\corvanta.exe
std::wstring E2eTestBuildPath();                        // <build>\tests\support\corvanta_testbuild.exe
std::wstring E2eProgramLibDir();                        // <build>\out\lib
std::wstring E2eSupportDir();                           // <build>\tests\support (helper programs)
std::wstring E2eSupportPath(const std::wstring& name);  // E2eSupportDir() + "\" + name
std::wstring E2eSpeechRecorderPath();                   // <build>\tests\support\nvdaControllerClient64.dll

// ---- Text and path helpers.

std::string E2eToUtf8(const std::wstring& text);
std::wstring E2eFromUtf8(const std::string& text);
std::wstring E2eJoinPath(const std::wstring& folder, const std::wstring& name);

// One argument quoted so that CommandLineToArgvW and the C runtime give it
// back unchanged; plain arguments stay as they are.
std::wstring E2eQuoteArgument(const std::wstring& argument);
// "program" arg1 arg2 ..., each part quoted as above.
std::wstring E2eCommandLine(const std::wstring& program, const std::vector<std::wstring>& args);

// Polls condition every few milliseconds until it holds (true) or the time
// limit passes (false). The condition is tried once more at the end.
bool E2eWaitFor(const std::function<bool()>& condition, DWORD timeoutMs = kE2eTimeoutMs);

// ---- Files.

// Whole file as bytes; nullopt when it cannot be opened. Opens with full
// sharing, so files the program still holds open can be read.
std::optional<std::string> E2eReadFile(const std::wstring& path);
// Whole file as UTF-8 text without a leading byte-order mark.
std::optional<std::string> E2eReadTextFile(const std::wstring& path);
// Lines of a UTF-8 text file without their "\n" or "\r\n"; a last line
// without an ending counts too. Empty when the file is missing.
std::vector<std::string> E2eReadLines(const std::wstring& path);
bool E2eWriteFile(const std::wstring& path, const std::string& bytes);
bool E2eFileExists(const std::wstring& path);
// Size in bytes; 0 when the file is missing.
uint64_t E2eFileSize(const std::wstring& path);
// Names of the files (not folders) directly in a folder.
std::vector<std::wstring> E2eFilesIn(const std::wstring& folder);
bool E2eWaitForFile(const std::wstring& path, DWORD timeoutMs = kE2eTimeoutMs);
bool E2eCopyFile(const std::wstring& source, const std::wstring& target);
bool E2eCopyFolder(const std::wstring& source, const std::wstring& target);  // recursive
bool E2eRemoveFolder(const std::wstring& folder);                            // recursive

// ---- Fixture files.

// E2eUtf16File, E2eWavFile and E2eSilentWav: tests/support/file_bytes.h.

// ---- Spoken texts recorded by the stand-in screen reader client.
// Its log "speech-log.txt" lies beside the client (the program's folder):
// one line per call, "SPEAK <text>" (line breaks in the text written as \n
// and \r) or "CANCEL".

std::vector<std::string> E2eSpeechLog(const std::wstring& folder);
// The texts of the SPEAK lines alone, in order.
std::vector<std::string> E2eSpokenTexts(const std::wstring& folder);
// Waits until the log holds exactly this line (for example "SPEAK Paused").
bool E2eWaitForSpeechLine(const std::wstring& folder, const std::string& line, DWORD timeoutMs = kE2eTimeoutMs);

// ---- A sandbox folder, made fresh under %TEMP% and removed with the object.
// When the running GoogleTest test has failed, the folder is kept and its
// path printed, so what the program left can be looked at; the environment
// variable CORVANTA_E2E_KEEP=1 keeps every sandbox.
class E2eSandbox {
  public:
    E2eSandbox();
    ~E2eSandbox();
    E2eSandbox(const E2eSandbox&) = delete;
    E2eSandbox& operator=(const E2eSandbox&) = delete;

    bool Ok() const { return !dir_.empty(); }  // false when no folder could be made
    const std::wstring& Dir() const { return dir_; }
    std::wstring Path(const std::wstring& relative) const;  // Dir() + "\" + relative

    // Copies a program into Dir(); with withLib also the "lib" folder beside
    // it, when there is one. ProgramPath() is then the copy.
    bool CopyProgram(const std::wstring& exePath, bool withLib = true);
    const std::wstring& ProgramPath() const { return program_; }
    // Copies the recording screen-reader client into Dir(), beside the program.
    bool AddSpeechRecorder();
    // Copies a file or a whole folder to Dir()\relative (folders made as needed).
    bool CopyIn(const std::wstring& source, const std::wstring& relative);
    bool MakeFolder(const std::wstring& relative);  // with its parents
    bool WriteFile(const std::wstring& relative, const std::string& bytes);
    std::optional<std::string> ReadFile(const std::wstring& relative) const;
    std::optional<std::string> ReadTextFile(const std::wstring& relative) const;
    std::vector<std::string> ReadLines(const std::wstring& relative) const;
    bool Exists(const std::wstring& relative) const;

    std::vector<std::string> SpeechLog() const { return E2eSpeechLog(dir_); }
    std::vector<std::string> SpokenTexts() const { return E2eSpokenTexts(dir_); }
    bool WaitForSpeechLine(const std::string& line, DWORD timeoutMs = kE2eTimeoutMs) const {
        return E2eWaitForSpeechLine(dir_, line, timeoutMs);
    }

    void Keep() { keep_ = true; }  // leave the folder behind in any case

  private:
    std::wstring dir_;
    std::wstring program_;
    bool keep_ = false;
};

// Environment variables for a child process: name and value.
using E2eVariables = std::vector<std::pair<std::wstring, std::wstring>>;

// ---- A started program. Ended (killed) with the object when still running.
class E2eProcess {
  public:
    E2eProcess() = default;
    ~E2eProcess();
    E2eProcess(const E2eProcess&) = delete;
    E2eProcess& operator=(const E2eProcess&) = delete;

    // Starts exe with args (quoted by E2eCommandLine); workDir empty means the
    // exe's own folder. variables are set (or replaced) in the child's
    // environment alone, beside what the test's own environment holds.
    // False when the process could not be made.
    bool Start(const std::wstring& exe, const std::vector<std::wstring>& args = {},
               const std::wstring& workDir = std::wstring(), const E2eVariables& variables = {});
    DWORD Id() const { return id_; }
    HANDLE Handle() const { return process_; }
    bool Running() const;

    // First top-level window of this process with this class; null when none
    // appeared in time (or the process ended first).
    HWND WaitForWindow(const wchar_t* className, DWORD timeoutMs = kE2eTimeoutMs) const;

    // Waits for the process to end and gives its exit code. When it is still
    // running after the time limit it is killed and false is returned.
    bool WaitForExit(DWORD timeoutMs = kE2eTimeoutMs, DWORD* exitCode = nullptr);
    void Kill();

  private:
    HANDLE process_ = nullptr;
    DWORD id_ = 0;
};

// ---- Windows of another process.

// Top-level windows of a process, optionally only those of one class.
std::vector<HWND> E2eTopLevelWindows(DWORD processId, const wchar_t* className = nullptr);
// Direct and deeper children of a window, optionally only of one class.
std::vector<HWND> E2eChildWindows(HWND parent, const wchar_t* className = nullptr);
std::wstring E2eWindowClass(HWND window);
// The window's text through WM_GETTEXT (for a status bar, its first part).
std::wstring E2eWindowText(HWND window);
// The key of a control text: the letter after a single "&", upper case
// ("&&" is a plain ampersand); 0 when it has none.
wchar_t E2eMnemonic(const std::wstring& text);
// Waits until the window's text equals text; false on timeout.
bool E2eWaitForWindowText(HWND window, const std::wstring& text, DWORD timeoutMs = kE2eTimeoutMs);
// The text of one part of a status bar in another process. WM_GETTEXT gives
// only part 0, and SB_GETTEXTW writes into the caller's memory, so the text
// is fetched into memory allocated in the bar's own process and read back
// from there. Empty when the bar or its process cannot be reached.
std::wstring E2eStatusBarText(HWND statusBar, int part);
// The right edges of a status bar's parts in client pixels (-1 for one that
// runs to the border), read the same way; empty when it cannot be reached.
std::vector<int> E2eStatusBarParts(HWND statusBar);
// Waits until that part reads text; false on timeout.
bool E2eWaitForStatusBarText(HWND statusBar, int part, const std::wstring& text, DWORD timeoutMs = kE2eTimeoutMs);

// ---- Messages. Post* return whether the message was queued; Send* wait
// for the answer up to the time limit and give it in result.

bool E2ePost(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
bool E2eSend(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0, LRESULT* result = nullptr,
             DWORD timeoutMs = kE2eTimeoutMs);
bool E2ePostCommand(HWND window, WORD id);  // WM_COMMAND as from a menu
bool E2eSendCommand(HWND window, WORD id, LRESULT* result = nullptr, DWORD timeoutMs = kE2eTimeoutMs);
bool E2ePostClose(HWND window);  // WM_CLOSE
// WM_COPYDATA (wParam 0) with dwData = tag and the UTF-16 text with its
// terminating zero, cbData = (length + 1) * 2.
bool E2eSendCopyData(HWND window, ULONG_PTR tag, const std::wstring& text, LRESULT* result = nullptr,
                     DWORD timeoutMs = kE2eTimeoutMs);
// WM_COPYDATA with raw bytes, for malformed hand-overs (no terminator,
// empty data: null data with size 0).
bool E2eSendCopyDataBytes(HWND window, ULONG_PTR tag, const void* data, DWORD size, LRESULT* result = nullptr,
                          DWORD timeoutMs = kE2eTimeoutMs);

// ---- Message boxes ("#32770" dialogs) a process shows.
struct E2eMessageBox {
    HWND window = nullptr;
    std::wstring caption;               // the box's title
    std::wstring text;                  // its static texts, joined with "\n"
    std::vector<std::wstring> buttons;  // button texts, in window order
};

std::vector<E2eMessageBox> E2eMessageBoxes(DWORD processId);
// Waits for a box of the process; with textPart given, for one whose text
// contains it. Fills box and returns true when found in time.
bool E2eWaitForMessageBox(DWORD processId, E2eMessageBox* box, const std::wstring& textPart = std::wstring(),
                          DWORD timeoutMs = kE2eTimeoutMs);
// Presses a button of a dialog by its id (IDOK, IDYES, IDNO, ...), as a
// click would: the dialog gets WM_COMMAND with BN_CLICKED from that button.
bool E2ePressButton(HWND dialog, int buttonId);
// Presses the button whose text, without "&", equals text (such as "OK").
bool E2ePressButtonByText(HWND dialog, const std::wstring& text);
// Waits until the window no longer exists.
bool E2eWaitForWindowGone(HWND window, DWORD timeoutMs = kE2eTimeoutMs);
