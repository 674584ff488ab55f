// What the harness's fixture program answers to; shared by the program and
// the harness's own test.
#pragma once

#define FIXTURE_WINDOW_CLASS L"CorvantaTestWindow"
#define FIXTURE_TITLE L"Fixture"

// WM_COMMAND ids.
enum FixtureCommand {
    kFixtureTitleAlpha = 101,    // title becomes "Alpha"
    kFixtureTitleUnicode = 102,  // title becomes FIXTURE_UNICODE_TITLE
    kFixtureWriteFile = 103,     // writes "command.txt" ("written\n") in the working folder
    kFixtureShowError = 104,     // error box FIXTURE_ERROR_TEXT; its answer appended to "boxes.txt"
    kFixtureAskQuestion = 105,   // Yes/No box FIXTURE_QUESTION_TEXT; answer appended to "boxes.txt"
    kFixtureSetStatus = 106,     // status bar text becomes "Status changed"
};

#define FIXTURE_UNICODE_TITLE L"Caf\u00e9 \u041f\u0440\u0438\u0432\u0435\u0442"
#define FIXTURE_ERROR_CAPTION L"Fixture error"
#define FIXTURE_ERROR_TEXT L"Could not open \u201cmissing.mp3\u201d."
#define FIXTURE_QUESTION_CAPTION L"Fixture question"
#define FIXTURE_QUESTION_TEXT L"Keep going?"

// WM_COPYDATA returns dwData + kFixtureCopyDataAnswer and appends
// "<dwData> <text>\n" to "copydata.txt" in the working folder (text is the
// UTF-16 payload up to its terminator, as UTF-8), or
// "<dwData> unterminated <cbData>\n" when the payload holds no terminator.
enum { kFixtureCopyDataAnswer = 100 };

// Command-line options:
//   --exit-code N     exit code after WM_CLOSE (default 0)
//   --delay-window MS wait before making the window
//   --ignore-close    WM_CLOSE does nothing
//   --no-window       exit at once with code 3
// At start every argument (after the program name, as CommandLineToArgvW
// splits them) is written to "args.txt" in the working folder, UTF-8, each
// followed by a zero byte.
enum { kFixtureNoWindowExitCode = 3 };
