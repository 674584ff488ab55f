// Audio start-up as the user meets it in the real program: the Loaded
// Plugins command's report, and a start without any output device, which
// ends the program after its two error boxes and leaves the settings file
// untouched.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "tests/support/e2e.h"

namespace {

constexpr WORD kLoadedPluginsCommand = 109;

// Takes Wine's audio drivers away from one program name while the object
// lives, so a program started under that name finds no output device at
// all, as on a computer whose sound card is gone.
class NoAudioDriversFor {
  public:
    explicit NoAudioDriversFor(const std::wstring& exeName) : key_(L"Software\\Wine\\AppDefaults\\" + exeName) {
        HKEY overrides = nullptr;
        std::wstring path = key_ + L"\\DllOverrides";
        if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &overrides,
                            nullptr) != ERROR_SUCCESS)
            return;
        ok_ = true;
        for (const wchar_t* driver : {L"winepulse.drv", L"winealsa.drv", L"wineoss.drv", L"winecoreaudio.drv"})
            ok_ = ok_ && RegSetValueExW(overrides, driver, 0, REG_SZ, reinterpret_cast<const BYTE*>(L""),
                                        sizeof(wchar_t)) == ERROR_SUCCESS;
        RegCloseKey(overrides);
    }
    ~NoAudioDriversFor() { RegDeleteTreeW(HKEY_CURRENT_USER, key_.c_str()); }
    bool Ok() const { return ok_; }

  private:
    std::wstring key_;
    bool ok_ = false;
};

TEST(AudioStartupE2e, LoadedPluginsCommandShowsTheReport) {
    E2eSandbox box;
    ASSERT_TRUE(box.Ok());
    ASSERT_TRUE(box.CopyProgram(E2eProgramPath()));
    ASSERT_TRUE(box.AddSpeechRecorder());
    E2eProcess app;
    ASSERT_TRUE(app.Start(box.ProgramPath()));
    HWND window = app.WaitForWindow(L"CorvantaWindow");
    ASSERT_NE(window, nullptr);

    ASSERT_TRUE(E2ePostCommand(window, kLoadedPluginsCommand));
    E2eMessageBox report;
    ASSERT_TRUE(E2eWaitForMessageBox(app.Id(), &report, L"Loaded: "));
    EXPECT_EQ(report.caption, L"Loaded Plugins");
    EXPECT_EQ(report.text,
              L"Loaded: bassflac.dll, bassopus.dll, basswma.dll, basswv.dll, bassape.dll, bassalac.dll, "
              L"bassmidi.dll, bassdsd.dll, basshls.dll, bass_aac.dll\n"
              L"Failed: basscd.dll, bassmix.dll");
    EXPECT_TRUE(E2ePressButton(report.window, IDOK));
    EXPECT_TRUE(E2eWaitForWindowGone(report.window));

    ASSERT_TRUE(E2ePostClose(window));
    DWORD code = 1;
    EXPECT_TRUE(app.WaitForExit(kE2eTimeoutMs, &code));
    EXPECT_EQ(code, 0u);
}

TEST(AudioStartupE2e, NoOutputDeviceEndsTheStartWithoutTouchingTheSettings) {
    E2eSandbox box;
    ASSERT_TRUE(box.Ok());
    ASSERT_TRUE(box.CopyProgram(E2eProgramPath()));
    ASSERT_TRUE(box.AddSpeechRecorder());
    // UTF-16LE with its byte-order mark, the form the program keeps the file
    // in, so any change of a byte would be the program's doing.
    const std::string settings = E2eUtf16File(L"[Playback]\r\nVolume=0.5\r\nDeviceName=Speakers\r\n");
    ASSERT_TRUE(box.WriteFile(L"Corvanta.ini", settings));

    // The program under a name of this test's own, whose audio drivers are
    // taken away.
    std::wstring exeName = L"CorvantaNoSound" + std::to_wstring(GetCurrentProcessId()) + L".exe";
    ASSERT_TRUE(box.CopyIn(E2eProgramPath(), exeName));
    NoAudioDriversFor noAudio(exeName);
    ASSERT_TRUE(noAudio.Ok());
    E2eProcess app;
    ASSERT_TRUE(app.Start(box.Path(exeName)));
    E2eMessageBox audioBox;
    ASSERT_TRUE(E2eWaitForMessageBox(app.Id(), &audioBox, L"audio"));
    EXPECT_EQ(audioBox.text, L"Failed to initialize BASS audio library.");
    EXPECT_EQ(audioBox.caption, L"Corvanta");
    // The window being created is never shown.
    for (HWND window : E2eTopLevelWindows(app.Id(), L"CorvantaWindow")) EXPECT_FALSE(IsWindowVisible(window));
    ASSERT_TRUE(E2ePressButton(audioBox.window, IDOK));

    E2eMessageBox windowBox;
    ASSERT_TRUE(E2eWaitForMessageBox(app.Id(), &windowBox, L"window"));
    EXPECT_EQ(windowBox.text, L"Failed to create window.");
    ASSERT_TRUE(E2ePressButton(windowBox.window, IDOK));

    DWORD code = 0;
    ASSERT_TRUE(app.WaitForExit(kE2eTimeoutMs, &code));
    EXPECT_EQ(code, 1u);
    EXPECT_EQ(box.ReadFile(L"Corvanta.ini"), settings);
}

}  // namespace
