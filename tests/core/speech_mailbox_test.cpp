// The speech mailbox over a stand-in speech kit that records each call.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/commands.h"
#include "core/core.h"
#include "core/speech.h"

// The stand-in kit: every call, in order ("STOP", "SAY <text>" or
// "SAY! <text>" when it interrupts).
static std::vector<std::wstring> g_KitCalls;

void SpeechKitStart() {}  // finding a reader is the kit's own business, not the mailbox's
// Records each say with a prefix that marks interrupting calls, and returns true so the mailbox
// sees every request succeed.
bool SpeechKitSay(const wchar_t* text, bool interrupt) {
    g_KitCalls.push_back(std::wstring(interrupt ? L"SAY! " : L"SAY ") + text);
    return true;
}
// The tests expect a recorded STOP just before each interrupting say and as the first call of a
// shutdown.
bool SpeechKitStop() {
    g_KitCalls.push_back(L"STOP");
    return true;
}
// ShutdownSpeech records SHUTDOWN after STOP, so ShutdownStopsSpeech checks only the front of the
// log.
void SpeechKitShutdown() { g_KitCalls.push_back(L"SHUTDOWN"); }

namespace {

// Handles the message that the speak functions post to the main window: SpeakPendingText takes
// whatever text is waiting in g_Speech and hands it to the kit.
LRESULT CALLBACK SpeakerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_USER_SPEAK) {
        SpeakPendingText();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

class SpeechMailboxTest : public testing::Test {
  protected:
    void SetUp() override {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = SpeakerProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"SpeechMailboxTestWindow";
        RegisterClassW(&windowClass);
        // A message-only window is never shown, but it still receives the posted WM_USER_SPEAK
        // messages that HandleSpeakMessages reads by its handle.
        window_ = CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  windowClass.hInstance, nullptr);
        ASSERT_NE(window_, nullptr);
        // SpeakText posts to g_Shell.MainWindow; with no window there, the text is dropped.
        g_Shell.MainWindow = window_;
        // A default mailbox is inactive, so nothing posts until InitSpeech; clearing the log means
        // each test sees only its own kit calls.
        g_Speech = SpeechMailbox();
        g_KitCalls.clear();
    }
    void TearDown() override {
        // Shut speech down while the window still exists; tests that already shut down call it
        // again, which records nothing.
        ShutdownSpeech();
        g_Shell.MainWindow = nullptr;
        DestroyWindow(window_);
    }

    // Number of WM_USER_SPEAK messages waiting, each one handled.
    int HandleSpeakMessages() {
        int count = 0;
        MSG message;
        // PM_REMOVE takes each message off the queue, so a second call counts only new requests,
        // including ones that find no text.
        while (PeekMessageW(&message, window_, WM_USER_SPEAK, WM_USER_SPEAK, PM_REMOVE)) {
            DispatchMessageW(&message);
            ++count;
        }
        return count;
    }

    HWND window_ = nullptr;
};

TEST_F(SpeechMailboxTest, NothingBeforeInitSpeechOrAfterShutdown) {
    SpeakText("too early");
    SpeakString(std::string("also too early"));
    EXPECT_EQ(HandleSpeakMessages(), 0);
    EXPECT_TRUE(g_Speech.text.empty());

    // InitSpeech makes the mailbox active.
    ASSERT_TRUE(InitSpeech(window_));
    SpeakText("now");
    EXPECT_EQ(HandleSpeakMessages(), 1);
    ShutdownSpeech();
    EXPECT_FALSE(g_Speech.active);

    g_KitCalls.clear();
    SpeakText("too late");
    EXPECT_EQ(HandleSpeakMessages(), 0);
    EXPECT_TRUE(g_Speech.text.empty());
    // A second shutdown stops nothing.
    ShutdownSpeech();
    EXPECT_TRUE(g_KitCalls.empty());
}

TEST_F(SpeechMailboxTest, ShutdownStopsSpeech) {
    ASSERT_TRUE(InitSpeech(window_));
    ShutdownSpeech();
    ASSERT_FALSE(g_KitCalls.empty());
    EXPECT_EQ(g_KitCalls.front(), L"STOP");
}

TEST_F(SpeechMailboxTest, NoMainWindowDropsTheText) {
    ASSERT_TRUE(InitSpeech(window_));
    g_Shell.MainWindow = nullptr;
    SpeakText("nowhere to go");
    EXPECT_TRUE(g_Speech.text.empty());
    EXPECT_EQ(HandleSpeakMessages(), 0);
}

TEST_F(SpeechMailboxTest, BurstEndsInTheLastText) {
    ASSERT_TRUE(InitSpeech(window_));
    SpeakText("A");
    SpeakText("B");
    SpeakString(std::string("C"));
    // One message per request; the first speaks, the others find nothing.
    EXPECT_EQ(HandleSpeakMessages(), 3);
    // Later requests overwrite the pending text, so only the last one is spoken, and a single STOP
    // comes before the interrupting say.
    EXPECT_EQ(g_KitCalls, (std::vector<std::wstring>{L"STOP", L"SAY! C"}));
    EXPECT_TRUE(g_Speech.text.empty());
}

TEST_F(SpeechMailboxTest, LaterTextInterruptsTheEarlierOne) {
    ASSERT_TRUE(InitSpeech(window_));
    SpeakText("first");
    HandleSpeakMessages();
    SpeakText("second");
    HandleSpeakMessages();
    EXPECT_EQ(g_KitCalls, (std::vector<std::wstring>{L"STOP", L"SAY! first", L"STOP", L"SAY! second"}));
}

TEST_F(SpeechMailboxTest, NonAsciiArrivesUnchanged) {
    ASSERT_TRUE(InitSpeech(window_));
    // The UTF-8 bytes reach the kit as UTF-16, with the last character as a surrogate pair.
    SpeakText("Caf\xC3\xA9 \xD0\x9F\xD0\xB5\xD1\x81\xD0\xBD\xD1\x8F \xF0\x9F\x8E\xB5");
    HandleSpeakMessages();
    EXPECT_EQ(g_KitCalls,
              (std::vector<std::wstring>{L"STOP", L"SAY! Caf\u00e9 \u041f\u0435\u0441\u043d\u044f \xD83C\xDFB5"}));
}

TEST_F(SpeechMailboxTest, EmptyTextInterruptsNothing) {
    ASSERT_TRUE(InitSpeech(window_));
    SpeakText("");
    EXPECT_EQ(HandleSpeakMessages(), 1);
    // The text is read only up to its first zero byte, so this request counts as empty: it is
    // still posted, but neither stops nor speaks.
    SpeakString(std::string("\0hidden", 7));
    EXPECT_EQ(HandleSpeakMessages(), 1);
    EXPECT_TRUE(g_KitCalls.empty());
}

TEST_F(SpeechMailboxTest, InterruptFlagTravelsWithTheText) {
    ASSERT_TRUE(InitSpeech(window_));
    // A non-interrupting request speaks without a STOP first.
    SpeakText("gentle", false);
    HandleSpeakMessages();
    EXPECT_EQ(g_KitCalls, (std::vector<std::wstring>{L"SAY gentle"}));
    // The flag keeps its value after speaking; the next request sets it anew.
    EXPECT_FALSE(g_Speech.interrupt);
}

}  // namespace
