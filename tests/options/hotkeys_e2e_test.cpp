// Global hotkeys in the real corvanta.exe under Wine: the bindings come from
// the settings file at start, and WM_HOTKEY with a binding's id runs its
// action through the ordinary dispatch.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/shell.h"
#include "tests/support/e2e.h"

namespace {

std::string IniValue(const std::wstring& ini, const wchar_t* section, const wchar_t* key) {
    wchar_t value[256] = {};
    GetPrivateProfileStringW(section, key, L"<missing>", value, 256, ini.c_str());
    return E2eToUtf8(value);
}

// The id under which this test registers a combination itself.
constexpr int kTestHotkeyId = 77;

// The settings file with hotkeys on or off is started; the malformed first
// line takes no id, so Ctrl+Shift+P (Toggle Shuffle, row 34) is binding 1.
void RunHotkeys(const wchar_t* enabled) {
    E2eSandbox box;
    ASSERT_TRUE(box.CopyProgram(E2eProgramPath()));
    ASSERT_TRUE(box.AddSpeechRecorder());
    std::wstring ini = box.Path(L"Corvanta.ini");
    ASSERT_TRUE(box.WriteFile(L"Corvanta.ini", E2eUtf16File(std::wstring(L"[Hotkeys]\r\nEnabled=") + enabled +
                                                            L"\r\nCount=2\r\nHotkey0=5,65\r\nHotkey1=6,80,34\r\n")));
    E2eProcess app;
    ASSERT_TRUE(app.Start(box.ProgramPath()));
    HWND window = app.WaitForWindow(WindowClassName);
    ASSERT_NE(window, nullptr);

    ASSERT_TRUE(E2ePost(window, WM_HOTKEY, 1, MAKELPARAM(MOD_CONTROL | MOD_SHIFT, 'P')));
    ASSERT_TRUE(box.WaitForSpeechLine("SPEAK Shuffle on"));
    EXPECT_EQ(IniValue(ini, L"Playback", L"Shuffle"), "1");

    // The combination is the program's while hotkeys are on, and free for
    // another program (this test) while they are off.
    const bool on = std::wstring(enabled) != L"0";
    const bool taken = !RegisterHotKey(nullptr, kTestHotkeyId, MOD_CONTROL | MOD_SHIFT, 'P');
    if (!taken) UnregisterHotKey(nullptr, kTestHotkeyId);
    EXPECT_EQ(taken, on);

    // Ids no binding has: nothing is spoken and the setting stays. The
    // binding's own id, posted after them, shows they were all handled.
    ASSERT_TRUE(E2ePost(window, WM_HOTKEY, 2, 0));
    ASSERT_TRUE(E2ePost(window, WM_HOTKEY, 0, 0));
    ASSERT_TRUE(E2ePost(window, WM_HOTKEY, static_cast<WPARAM>(-1), 0));
    ASSERT_TRUE(E2ePost(window, WM_HOTKEY, 1, 0));
    ASSERT_TRUE(box.WaitForSpeechLine("SPEAK Shuffle off"));
    EXPECT_EQ(box.SpokenTexts(), (std::vector<std::string>{"Shuffle on", "Shuffle off"}));

    E2ePostClose(window);
    DWORD code = 1;
    ASSERT_TRUE(app.WaitForExit(kE2eTimeoutMs, &code));
    EXPECT_EQ(code, 0u);
    // The general settings save leaves the section as it was.
    EXPECT_EQ(IniValue(ini, L"Hotkeys", L"Enabled"), E2eToUtf8(enabled));
    EXPECT_EQ(IniValue(ini, L"Hotkeys", L"Count"), "2");
    EXPECT_EQ(IniValue(ini, L"Hotkeys", L"Hotkey0"), "5,65");
    EXPECT_EQ(IniValue(ini, L"Hotkeys", L"Hotkey1"), "6,80,34");
    // The exit gave the combination back.
    EXPECT_TRUE(RegisterHotKey(nullptr, kTestHotkeyId, MOD_CONTROL | MOD_SHIFT, 'P'));
    UnregisterHotKey(nullptr, kTestHotkeyId);
}

TEST(HotkeysE2e, BindingIdRunsItsActionAndUnknownIdsDoNothing) { RunHotkeys(L"1"); }

// Switched off, nothing is registered (the combination stays free), yet the
// bindings are kept and a WM_HOTKEY that arrives still finds its binding.
TEST(HotkeysE2e, SwitchedOffKeepsTheBindings) { RunHotkeys(L"0"); }

}  // namespace
