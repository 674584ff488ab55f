// The main window procedure in-process, with the program's own menu: the
// shuffle command's check mark, speech and saved setting, and the shutdown.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "core/commands.h"
#include "app/main_window.h"
#include "app/shell.h"
#include "settings/settings.h"
#include "tests/support/e2e.h"

namespace {

// Fixture that runs MainWndProc inside the test process. SetUp registers a window class for it,
// and the menu comes from the built program's own resources. The settings file lives in the
// sandbox, while g_Settings, g_Shell and g_Speech are process-wide state shared across tests.
class MainWindowTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(box_.Ok());
        ini_ = box_.Path(L"Corvanta.ini");
        // Loaded only as a data and resource image, so LoadMenuW can read the program's menu
        // without any of its code being run.
        program_ = LoadLibraryExW(E2eProgramPath().c_str(), nullptr,
                                  LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(program_, nullptr);
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = MainWndProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"MainWindowTestClass";
        // Not checked: in a later test the class name is already registered in this process with
        // the same procedure, so a failure here is harmless.
        RegisterClassExW(&windowClass);
    }
    void TearDown() override {
        // A test may leave its window open; destroying it can post WM_QUIT, which DrainQuit then
        // removes so the next test starts with an empty queue.
        if (window_ != nullptr && IsWindow(window_)) DestroyWindow(window_);
        DrainQuit();
        if (program_ != nullptr) FreeLibrary(program_);
    }

    bool Create() {
        // The menu is handed to CreateWindowExW, so the window owns it and destroys it along with
        // itself.
        HMENU menu = LoadMenuW(program_, MAKEINTRESOURCEW(IDR_MAIN_MENU));
        window_ = CreateWindowExW(0, L"MainWindowTestClass", AppTitle, WS_OVERLAPPEDWINDOW, 0, 0, 500, 150, nullptr,
                                  menu, GetModuleHandleW(nullptr), nullptr);
        return window_ != nullptr;
    }

    bool ShuffleChecked() { return (GetMenuState(GetMenu(window_), CMD_SHUFFLE, MF_BYCOMMAND) & MF_CHECKED) != 0; }

    // Reads the file itself rather than g_Settings, so it shows what was actually written; the
    // "<missing>" default tells an absent key apart from a written value.
    std::wstring IniShuffle() {
        wchar_t value[32] = {};
        GetPrivateProfileStringW(L"Playback", L"Shuffle", L"<missing>", value, 32, ini_.c_str());
        return value;
    }

    // Whether a WM_QUIT was waiting; removes it.
    bool DrainQuit() {
        MSG message;
        bool quit = false;
        // Every waiting message is removed and none is dispatched.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) quit = true;
        }
        return quit;
    }

    E2eSandbox box_;
    std::wstring ini_;
    HMODULE program_ = nullptr;
    HWND window_ = nullptr;
};

// Shuffle=1 in the file must reach g_Settings and then the menu check mark at creation; each
// toggle after that must change memory, menu, speech and file together.
TEST_F(MainWindowTest, ShuffleTogglesCheckSpeechAndSetting) {
    ASSERT_TRUE(WritePrivateProfileStringW(L"Playback", L"Shuffle", L"1", ini_.c_str()));
    LoadSettingsFromFile(ini_);
    ASSERT_TRUE(g_Settings.Shuffle);
    ASSERT_TRUE(Create());
    EXPECT_EQ(g_Shell.MainWindow, window_);
    EXPECT_TRUE(g_Speech.active);
    EXPECT_TRUE(ShuffleChecked());

    // High word 0, as a menu click sends it.
    SendMessageW(window_, WM_COMMAND, CMD_SHUFFLE, 0);
    EXPECT_FALSE(g_Settings.Shuffle);
    EXPECT_FALSE(ShuffleChecked());
    EXPECT_EQ(g_Speech.text, "Shuffle off");
    EXPECT_EQ(IniShuffle(), L"0");

    // Menu, accelerator and hotkey commands arrive alike; only the low word
    // of wParam counts.
    SendMessageW(window_, WM_COMMAND, MAKEWPARAM(CMD_SHUFFLE, 1), 12345);
    EXPECT_TRUE(g_Settings.Shuffle);
    EXPECT_TRUE(ShuffleChecked());
    EXPECT_EQ(g_Speech.text, "Shuffle on");
    EXPECT_EQ(IniShuffle(), L"1");
    // The announcement is also queued to the window as WM_USER_SPEAK; PM_NOREMOVE leaves it there
    // for TearDown to drop.
    MSG message;
    EXPECT_TRUE(PeekMessageW(&message, window_, WM_USER_SPEAK, WM_USER_SPEAK, PM_NOREMOVE));
}

TEST_F(MainWindowTest, DestroySavesStopsSpeechAndQuits) {
    // No file has been written, so the defaults apply and shuffle starts off.
    LoadSettingsFromFile(ini_);
    ASSERT_TRUE(Create());
    EXPECT_FALSE(ShuffleChecked());
    g_Settings.Shuffle = true;  // changed in memory only
    // Clears earlier messages, so the WM_QUIT found afterwards can only come from the destroy.
    DrainQuit();
    ASSERT_TRUE(DestroyWindow(window_));
    // Cleared so that TearDown does not destroy the window a second time.
    window_ = nullptr;
    EXPECT_EQ(IniShuffle(), L"1");
    EXPECT_FALSE(g_Speech.active);
    EXPECT_EQ(g_Shell.MainWindow, nullptr);
    EXPECT_TRUE(DrainQuit());
    // After the shutdown nothing more is said.
    SpeakText("after the end");
    EXPECT_TRUE(g_Speech.text.empty());
}

}  // namespace
