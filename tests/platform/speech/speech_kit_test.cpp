// The speech kit run end to end: a probe program (or the real program)
// speaks through it with recording stand-ins for each output beside or
// registered for it, and their logs show which output a text reached:
//   speech-log.txt      the controller client beside the program
//   automation-log.txt  the COM-driven reader's automation object
//   sapi-log.txt        the SAPI 5 voice
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "core/commands.h"
#include "app/shell.h"
#include "tests/support/com_classes.h"
#include "tests/support/e2e.h"
#include "tests/support/reader_standins/standins.h"

namespace {

using Lines = std::vector<std::string>;

// Which screen readers a run finds.
struct Readers {
    bool client = false;             // the controller client beside the program
    bool clientRunning = true;       // ... and its reader says it runs
    bool automationObject = false;   // the automation object's ProgID is registered
    bool automationProcess = false;  // a process of the reader's name runs
    bool recordingSapi = true;       // the system voice is the recording stand-in
};

// The stand-ins of one run: registered and started here, gone with the object.
struct ReaderStandins {
    std::unique_ptr<E2eComClass> sapi;
    std::unique_ptr<E2eComClass> automation;
    E2eProcess readerProcess;

    bool Set(E2eSandbox& box, const Readers& readers) {
        const std::wstring library = E2eSupportPath(L"speech_standins.dll");
        if (readers.recordingSapi) {
            sapi = std::make_unique<E2eComClass>(kSapiVoiceClsid, library);
            if (!sapi->Ok()) return false;
        }
        if (readers.automationObject) {
            automation = std::make_unique<E2eComClass>(kAutomationStandinClsid, library, kAutomationStandinProgId);
            if (!automation->Ok()) return false;
        }
        if (readers.automationProcess && !readerProcess.Start(E2eSupportPath(L"jfw.exe"))) return false;
        if (readers.client && !box.AddSpeechRecorder()) return false;
        if (readers.client && !readers.clientRunning && !box.WriteFile(L"reader-off.txt", "")) return false;
        return true;
    }
};

// Runs the probe in a fresh sandbox with the given steps (see
// speech_probe.cpp). Returns the probe's result lines.
struct ProbeRun {
    E2eSandbox box;
    ReaderStandins standins;
    DWORD exitCode = 0xFFFFFFFF;

    Lines Run(const std::vector<std::wstring>& steps, const Readers& readers) {
        EXPECT_TRUE(box.CopyProgram(E2eSupportPath(L"speech_probe.exe"), false));
        EXPECT_TRUE(standins.Set(box, readers));
        E2eProcess probe;
        EXPECT_TRUE(probe.Start(box.ProgramPath(), steps));
        EXPECT_TRUE(probe.WaitForExit(kE2eTimeoutMs, &exitCode)) << "the probe hung";
        return box.ReadLines(L"probe-results.txt");
    }
    Lines ClientLog() const { return box.SpeechLog(); }
    Lines AutomationLog() const { return box.ReadLines(L"automation-log.txt"); }
    Lines SapiLog() const { return box.ReadLines(L"sapi-log.txt"); }
};

Readers ClientOnly() {
    Readers readers;
    readers.client = true;
    return readers;
}

Readers AutomationReader() {
    Readers readers;
    readers.automationObject = true;
    readers.automationProcess = true;
    return readers;
}

TEST(SpeechKit, NonAsciiTextsReachTheClientUnchanged) {
    ProbeRun run;
    Lines results = run.Run(
        {
            L"say:Caf\u00e9",
            L"queue:\u041f\u0440\u0438\u0432\u0435\u0442",
            L"queue:\U0001F3B5 \u266B",  // a character outside the basic plane, then one inside
            L"say:first line\nsecond line",
            L"stop",
        },
        ClientOnly());
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(results, (Lines{"1", "1", "1", "1", "1"}));
    EXPECT_EQ(run.ClientLog(), (Lines{
                                   "CANCEL",  // interrupting cancels first
                                   "SPEAK Caf\xC3\xA9", "SPEAK \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",
                                   "SPEAK \xF0\x9F\x8E\xB5 \xE2\x99\xAB", "CANCEL", "SPEAK first line\\nsecond line",
                                   "CANCEL",  // stop
                               }));
    EXPECT_TRUE(run.SapiLog().empty());
}

TEST(SpeechKit, SpeaksAgainAfterShutdownEvenTwice) {
    ProbeRun run;
    Lines results = run.Run({L"say:one", L"shutdown", L"shutdown", L"queue:two"}, ClientOnly());
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(results, (Lines{"1", "-", "-", "1"}));
    EXPECT_EQ(run.ClientLog(), (Lines{"CANCEL", "SPEAK one", "SPEAK two"}));
}

// With no reader and the system's own voice (which cannot speak under
// Wine) the kit neither fails nor leaves anything behind.
TEST(SpeechKit, WithNothingToSpeakThroughItRunsQuietly) {
    ProbeRun run;
    Readers nothing;
    nothing.recordingSapi = false;
    Lines results = run.Run({L"say:nobody listens", L"stop", L"shutdown"}, nothing);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(results.size(), 3u);
    EXPECT_FALSE(run.box.Exists(L"speech-log.txt"));
    EXPECT_FALSE(run.box.Exists(L"sapi-log.txt"));
}

TEST(SpeechKit, AutomationReaderTakesTextsWithFlushAndStop) {
    ProbeRun run;
    Lines results = run.Run(
        {
            L"say:Caf\u00e9 \u041f\u0435\u0441\u043d\u044f",
            L"queue:\U0001F3B5 next",
            L"say:two\nlines",
            L"stop",
            L"shutdown",
            L"queue:after a new start",
        },
        AutomationReader());
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(results, (Lines{"1", "1", "1", "1", "-", "1"}));
    EXPECT_EQ(run.AutomationLog(), (Lines{
                                       "SAY 1 Caf\xC3\xA9 \xD0\x9F\xD0\xB5\xD1\x81\xD0\xBD\xD1\x8F",
                                       "SAY 0 \xF0\x9F\x8E\xB5 next",
                                       "SAY 1 two\\nlines",
                                       "STOP",
                                       "SAY 0 after a new start",
                                   }));
    // Nobody hears a second voice over the reader.
    EXPECT_TRUE(run.SapiLog().empty());
}

// Which output takes a text for each combination of readers present.
struct OrderCase {
    const char* name;
    Readers readers;
    const char* expectedOutput;  // "client", "automation" or "sapi"
};

class SpeechKitOrder : public testing::TestWithParam<OrderCase> {};

TEST_P(SpeechKitOrder, TextGoesToTheFirstReaderThatRuns) {
    const OrderCase& c = GetParam();
    ProbeRun run;
    Lines results = run.Run({L"say:hello", L"stop"}, c.readers);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(results, (Lines{"1", "1"}));
    const std::string output = c.expectedOutput;
    EXPECT_EQ(run.ClientLog(), output == "client" ? (Lines{"CANCEL", "SPEAK hello", "CANCEL"}) : Lines());
    Lines automation = run.AutomationLog();
    if (output == "automation") {
        EXPECT_EQ(automation, (Lines{"SAY 1 hello", "STOP"}));
    } else {
        // A reader that is found but not spoken to may still be told to stop.
        for (const std::string& line : automation) EXPECT_EQ(line, "STOP");
    }
    EXPECT_EQ(run.SapiLog(), output == "sapi" ? (Lines{"SPEAK hello", "PURGE"}) : Lines());
}

Readers Make(bool client, bool clientRunning, bool object, bool process) {
    Readers readers;
    readers.client = client;
    readers.clientRunning = clientRunning;
    readers.automationObject = object;
    readers.automationProcess = process;
    return readers;
}

INSTANTIATE_TEST_SUITE_P(
    Readers, SpeechKitOrder,
    testing::Values(OrderCase{"NoReader", Make(false, false, false, false), "sapi"},
                    OrderCase{"ClientWinsOverAutomation", Make(true, true, true, true), "client"},
                    OrderCase{"ClientWhoseReaderIsOff", Make(true, false, true, true), "automation"},
                    OrderCase{"ObjectWithoutReaderProcess", Make(false, false, true, false), "sapi"},
                    OrderCase{"ReaderProcessWithoutObject", Make(false, false, false, true), "sapi"}),
    [](const testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

// The real program with the automation reader running: the track's
// non-ASCII name and a command's confirmation reach the reader, and when
// the reader goes away mid-run the next texts go to the system voice, with
// no error shown.
TEST(SpeechKitProgram, SpeaksThroughTheAutomationReaderAndFallsBackWhenItGoes) {
    E2eSandbox box;
    ReaderStandins standins;
    ASSERT_TRUE(box.CopyProgram(E2eProgramPath()));
    ASSERT_TRUE(standins.Set(box, AutomationReader()));
    // Track changes are spoken, so the file's name is heard when it starts.
    ASSERT_TRUE(box.WriteFile(L"Corvanta.ini", E2eUtf16File(L"[Speech]\r\nTrackChange=1\r\n")));
    const std::wstring name = L"Caf\u00e9 \u041f\u0435\u0441\u043d\u044f.wav";
    ASSERT_TRUE(box.WriteFile(name, E2eSilentWav(30)));

    E2eProcess app;
    ASSERT_TRUE(app.Start(box.ProgramPath(), {box.Path(name)}));
    HWND window = app.WaitForWindow(WindowClassName);
    ASSERT_NE(window, nullptr);
    auto automationHas = [&](const std::string& line) {
        return E2eWaitFor([&] {
            Lines log = box.ReadLines(L"automation-log.txt");
            return std::find(log.begin(), log.end(), line) != log.end();
        });
    };
    auto sapiHas = [&](const std::string& line) {
        return E2eWaitFor([&] {
            Lines log = box.ReadLines(L"sapi-log.txt");
            return std::find(log.begin(), log.end(), line) != log.end();
        });
    };
    EXPECT_TRUE(automationHas("SAY 1 Caf\xC3\xA9 \xD0\x9F\xD0\xB5\xD1\x81\xD0\xBD\xD1\x8F.wav"));
    ASSERT_TRUE(E2ePostCommand(window, CMD_SHUFFLE));
    EXPECT_TRUE(automationHas("SAY 1 Shuffle on"));
    EXPECT_TRUE(box.ReadLines(L"sapi-log.txt").empty());

    standins.automation->Unregister();
    ASSERT_TRUE(E2ePostCommand(window, CMD_SHUFFLE));
    EXPECT_TRUE(sapiHas("SPEAK Shuffle off"));
    ASSERT_TRUE(E2ePostCommand(window, CMD_SHUFFLE));
    EXPECT_TRUE(sapiHas("SPEAK Shuffle on"));
    Lines automation = box.ReadLines(L"automation-log.txt");
    EXPECT_EQ(std::count(automation.begin(), automation.end(), "SAY 1 Shuffle off"), 0);
    EXPECT_TRUE(E2eMessageBoxes(app.Id()).empty());

    E2ePostClose(window);
    DWORD code = 1;
    EXPECT_TRUE(app.WaitForExit(kE2eTimeoutMs, &code));
    EXPECT_EQ(code, 0u);
}

}  // namespace
