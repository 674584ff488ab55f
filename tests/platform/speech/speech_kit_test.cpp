// The speech kit run end to end: a probe program speaks through it with the
// recording screen-reader client beside it, and the client's log shows what
// reached the reader.
#include <gtest/gtest.h>

#include "tests/support/e2e.h"

namespace {

// Runs the probe in a fresh sandbox with the given steps; with the client
// beside it unless withClient is false. Returns the probe's result lines.
struct ProbeRun {
  E2eSandbox box;
  DWORD exitCode = 0xFFFFFFFF;

  std::vector<std::string> Run(const std::vector<std::wstring>& steps, bool withClient = true,
                               bool readerOff = false) {
    EXPECT_TRUE(box.CopyProgram(E2eSupportPath(L"speech_probe.exe"), false));
    if (withClient) {
      EXPECT_TRUE(box.AddSpeechRecorder());
    }
    if (readerOff) {
      EXPECT_TRUE(box.WriteFile(L"reader-off.txt", ""));
    }
    E2eProcess probe;
    EXPECT_TRUE(probe.Start(box.ProgramPath(), steps));
    EXPECT_TRUE(probe.WaitForExit(kE2eTimeoutMs, &exitCode)) << "the probe hung";
    return box.ReadLines(L"probe-results.txt");
  }
};

TEST(SpeechKit, NonAsciiTextsReachTheReaderUnchanged) {
  ProbeRun run;
  std::vector<std::string> results = run.Run({
      L"say:Caf\u00e9",
      L"queue:\u041f\u0440\u0438\u0432\u0435\u0442",
      L"queue:\U0001F3B5 \u266B",  // a character outside the basic plane, then one inside
      L"say:first line\nsecond line",
      L"stop",
  });
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_EQ(results, (std::vector<std::string>{"1", "1", "1", "1", "1"}));
  EXPECT_EQ(run.box.SpeechLog(), (std::vector<std::string>{
                                     "CANCEL",  // interrupting cancels first
                                     "SPEAK Caf\xC3\xA9",
                                     "SPEAK \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",
                                     "SPEAK \xF0\x9F\x8E\xB5 \xE2\x99\xAB",
                                     "CANCEL",
                                     "SPEAK first line\\nsecond line",
                                     "CANCEL",  // stop
                                 }));
}

TEST(SpeechKit, SpeaksAgainAfterShutdownEvenTwice) {
  ProbeRun run;
  std::vector<std::string> results = run.Run({L"say:one", L"shutdown", L"shutdown", L"queue:two"});
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_EQ(results, (std::vector<std::string>{"1", "-", "-", "1"}));
  EXPECT_EQ(run.box.SpeechLog(), (std::vector<std::string>{"CANCEL", "SPEAK one", "SPEAK two"}));
}

// A client whose reader is not running is asked, and not spoken to; the
// kit falls back to the system voice or stays silent, without failing.
TEST(SpeechKit, ReaderThatIsNotRunningIsNotSpokenTo) {
  ProbeRun run;
  std::vector<std::string> results = run.Run({L"say:unheard", L"stop"}, true, true);
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_EQ(results.size(), 2u);
  EXPECT_TRUE(run.box.SpeechLog().empty());
}

TEST(SpeechKit, WithoutAClientItRunsQuietly) {
  ProbeRun run;
  std::vector<std::string> results = run.Run({L"say:nobody listens", L"stop", L"shutdown"}, false);
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_EQ(results.size(), 3u);
  EXPECT_FALSE(run.box.Exists(L"speech-log.txt"));
}

}  // namespace
