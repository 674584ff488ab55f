// The real program started from a folder whose path is longer than 260
// characters: the settings file, the format plug-ins in "lib" and the screen
// reader's client beside it are all still found, and the settings are
// written back to that same file.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/commands.h"
#include "tests/support/e2e.h"

namespace {

TEST(LongProgramPath, SettingsPluginsAndSpeechAreFoundBesideTheProgram) {
    E2eSandbox box;
    ASSERT_TRUE(box.Ok());
    std::wstring relative;
    for (int level = 0; E2eJoinPath(box.Dir(), relative).size() <= 300; ++level) {
        if (!relative.empty()) relative += L"\\";
        relative += L"a folder with a rather long name, level " + std::to_wstring(level);
    }
    ASSERT_TRUE(box.MakeFolder(relative));
    const std::wstring folder = box.Path(relative);
    ASSERT_GT(folder.size(), 260u);
    ASSERT_TRUE(box.CopyIn(E2eProgramPath(), relative + L"\\corvanta.exe"));
    ASSERT_TRUE(box.CopyIn(E2eProgramLibDir(), relative + L"\\lib"));
    ASSERT_TRUE(box.CopyIn(E2eSpeechRecorderPath(), relative + L"\\nvdaControllerClient64.dll"));
    // Shuffle on in the file: toggling it then says "Shuffle off", which a
    // program that missed the file (and took the default, off) never says.
    ASSERT_TRUE(box.WriteFile(relative + L"\\Corvanta.ini", E2eUtf16File(L"[Playback]\r\nShuffle=1\r\n")));

    // Started by a path relative to a folder halfway down, as a path this
    // long cannot be handed to CreateProcessW whole; the child's working
    // folder is one of ordinary length.
    size_t half = relative.find(L"\\", relative.size() / 2);
    ASSERT_NE(half, std::wstring::npos);
    wchar_t previous[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryW(box.Path(relative.substr(0, half)).c_str()));
    E2eProcess app;
    bool started = app.Start(relative.substr(half + 1) + L"\\corvanta.exe", {}, box.Dir());
    DWORD error = GetLastError();
    SetCurrentDirectoryW(previous);
    ASSERT_TRUE(started) << "error " << error;
    HWND window = app.WaitForWindow(L"CorvantaWindow");
    ASSERT_NE(window, nullptr);

    ASSERT_TRUE(E2ePostCommand(window, CMD_SHUFFLE));
    EXPECT_TRUE(E2eWaitForSpeechLine(folder, "SPEAK Shuffle off"));

    ASSERT_TRUE(E2ePostCommand(window, CMD_LOADED_PLUGINS));
    E2eMessageBox report;
    ASSERT_TRUE(E2eWaitForMessageBox(app.Id(), &report, L"Loaded: "));
    EXPECT_EQ(report.text.rfind(L"Loaded: bassflac.dll, ", 0), 0u) << E2eToUtf8(report.text);
    EXPECT_TRUE(E2ePressButton(report.window, IDOK));
    EXPECT_TRUE(E2eWaitForWindowGone(report.window));

    ASSERT_TRUE(E2ePostClose(window));
    DWORD code = 1;
    EXPECT_TRUE(app.WaitForExit(kE2eTimeoutMs, &code));
    EXPECT_EQ(code, 0u);
    // Written back to the same file, with the shuffle now off.
    std::optional<std::string> saved = box.ReadFile(relative + L"\\Corvanta.ini");
    ASSERT_TRUE(saved.has_value());
    EXPECT_NE(saved->find(E2eUtf16File(L"Shuffle=0").substr(2)), std::string::npos);
}

}  // namespace
