// The real corvanta.exe under Wine, started in a folder of its own with a
// prepared settings file and ended with the Exit command: the file it leaves
// holds the values the load rules give, the API key only in protected form,
// and the sections of other parts of the program as they were.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/commands.h"
#include "tests/support/e2e.h"

namespace {

const wchar_t kPlainApiKey[] = L"AIzaSyE2eExampleKey_0123456789";
const wchar_t kCyrillicFolder[] = L"D:\\\x041C\x0443\x0437\x044B\x043A\x0430";

std::wstring IniValue(const std::wstring& ini, const wchar_t* section, const wchar_t* key) {
    wchar_t value[8192] = {};
    GetPrivateProfileStringW(section, key, L"<missing>", value, 8192, ini.c_str());
    return value;
}

bool Contains(const std::string& bytes, const std::wstring& text) {
    std::string wide, narrow;
    for (wchar_t c : text) {
        wide += char(c & 0xFF);
        wide += char(c >> 8);
        narrow += char(c);
    }
    return bytes.find(wide) != std::string::npos || bytes.find(narrow) != std::string::npos;
}

// Starts the program in the sandbox and ends it with the Exit command.
void RunAndExit(E2eSandbox& box) {
    E2eProcess app;
    ASSERT_TRUE(app.Start(box.ProgramPath()));
    HWND window = app.WaitForWindow(L"CorvantaWindow");
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(E2ePostCommand(window, CMD_EXIT));
    DWORD code = 1;
    ASSERT_TRUE(app.WaitForExit(kE2eTimeoutMs, &code));
    EXPECT_EQ(code, 0u);
}

TEST(SettingsE2e, ExitWritesTheLoadedValuesAndKeepsOtherSections) {
    E2eSandbox box;
    ASSERT_TRUE(box.CopyProgram(E2eProgramPath()));
    ASSERT_TRUE(box.AddSpeechRecorder());
    ASSERT_TRUE(box.WriteFile(
        L"Corvanta.ini",
        E2eUtf16File(std::wstring(L"[Playback]\r\nAllowAmplify=1\r\nVolume=250\r\nVolumeStep=0\r\n"
                                  L"Pitch=abc\r\nTempo=12.345\r\nRate=3\r\nRememberPosMinutes=-3\r\n"
                                  L"FutureKey=stays\r\n"
                                  L"[Advanced]\r\nBufferSize=-5\r\nUpdatePeriod=1000\r\nEQMidFreq=9000\r\n"
                                  L"[Recording]\r\nPath=") +
                     kCyrillicFolder +
                     L"\r\n"
                     L"[YouTube]\r\nApiKey=" +
                     kPlainApiKey +
                     L"\r\n"
                     L"[Movement]\r\nSeek5s=0\r\nSeek30s=1\r\nChapterSeek=0\r\nCurrentSeek=10\r\n"
                     L"[Effects]\r\nCurrentEffect=2\r\nRateStepMode=5\r\n"
                     L"[Hotkeys]\r\nEnabled=0\r\nCount=1\r\nHotkey0=3,80,4\r\n"
                     L"[Custom]\r\nSomething=kept\r\n")));

    RunAndExit(box);

    const std::wstring ini = box.Path(L"Corvanta.ini");
    struct {
        const wchar_t* section;
        const wchar_t* key;
        const wchar_t* value;
    } expected[] = {
        {L"Playback", L"Volume", L"250"},       {L"Playback", L"VolumeStep", L"1"},
        {L"Playback", L"Pitch", L"0.0"},        {L"Playback", L"Tempo", L"12.3"},
        {L"Playback", L"Rate", L"2.00"},        {L"Playback", L"RememberPosMinutes", L"0"},
        {L"Advanced", L"BufferSize", L"100"},   {L"Advanced", L"UpdatePeriod", L"500"},
        {L"Advanced", L"EQMidFreq", L"5000.0"}, {L"Recording", L"Path", kCyrillicFolder},
        {L"Movement", L"CurrentSeek", L"3"},    {L"Effects", L"CurrentEffect", L"0"},
        {L"Effects", L"RateStepMode", L"0"},    {L"Speech", L"Volume", L"1"},
        {L"Playback", L"FutureKey", L"stays"},  {L"Hotkeys", L"Enabled", L"0"},
        {L"Hotkeys", L"Count", L"1"},           {L"Hotkeys", L"Hotkey0", L"3,80,4"},
        {L"Custom", L"Something", L"kept"},
    };
    for (const auto& e : expected)
        EXPECT_EQ(IniValue(ini, e.section, e.key), e.value) << "[" << e.section << "] " << e.key;

    std::optional<std::string> bytes = box.ReadFile(L"Corvanta.ini");
    ASSERT_TRUE(bytes.has_value());
    EXPECT_FALSE(Contains(*bytes, kPlainApiKey));
    EXPECT_EQ(IniValue(ini, L"YouTube", L"ApiKey").rfind(L"protected:", 0), 0u);
}

TEST(SettingsE2e, AFirstRunCreatesAUtf16FileWithEveryKey) {
    E2eSandbox box;
    ASSERT_TRUE(box.CopyProgram(E2eProgramPath()));
    ASSERT_TRUE(box.AddSpeechRecorder());

    RunAndExit(box);

    std::optional<std::string> bytes = box.ReadFile(L"Corvanta.ini");
    ASSERT_TRUE(bytes.has_value());
    ASSERT_GE(bytes->size(), 2u);
    EXPECT_EQ(bytes->substr(0, 2), "\xFF\xFE");
    const std::wstring ini = box.Path(L"Corvanta.ini");
    EXPECT_EQ(IniValue(ini, L"Playback", L"Volume"), L"100");
    EXPECT_EQ(IniValue(ini, L"Movement", L"CurrentSeek"), L"1");
    EXPECT_EQ(IniValue(ini, L"Effects", L"RateStepMode"), L"0");
    EXPECT_EQ(IniValue(ini, L"Recording", L"Template"), L"%Y-%m-%d_%H-%M-%S");
    EXPECT_EQ(IniValue(ini, L"YouTube", L"ApiKey"), L"");
}

// Logoff or shutdown: Windows may end the program right after
// WM_ENDSESSION, so what the program holds is written then, not only when
// its window is destroyed.
TEST(SettingsE2e, TheEndOfTheWindowsSessionWritesTheSettings) {
    E2eSandbox box;
    ASSERT_TRUE(box.CopyProgram(E2eProgramPath()));
    ASSERT_TRUE(box.AddSpeechRecorder());
    ASSERT_TRUE(box.WriteFile(L"Corvanta.ini", E2eUtf16File(L"[Movement]\r\nSeek10s=1\r\nCurrentSeek=1\r\n")));
    const std::wstring ini = box.Path(L"Corvanta.ini");
    E2eProcess app;
    ASSERT_TRUE(app.Start(box.ProgramPath()));
    HWND window = app.WaitForWindow(L"CorvantaWindow");
    ASSERT_NE(window, nullptr);
    // Changed while running; written only when the program's state is saved.
    // The window is found while its creation (audio, database, speech) still
    // runs, which on a loaded machine can take longer than a wait; it is
    // shown once that is over. The command is sent, so it has been handled
    // when the send returns.
    ASSERT_TRUE(E2eWaitFor([&] { return IsWindowVisible(window) != FALSE; })) << "the start-up did not end";
    ASSERT_TRUE(E2eSendCommand(window, CMD_NEXT_SEEK_AMOUNT));
    ASSERT_TRUE(box.WaitForSpeechLine("SPEAK 10 seconds"));
    EXPECT_EQ(IniValue(ini, L"Movement", L"CurrentSeek"), L"1");

    // A session that goes on (wParam FALSE) writes nothing.
    ASSERT_TRUE(E2eSend(window, WM_ENDSESSION, FALSE, 0));
    EXPECT_EQ(IniValue(ini, L"Movement", L"CurrentSeek"), L"1");

    ASSERT_TRUE(E2eSend(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF));
    EXPECT_EQ(IniValue(ini, L"Movement", L"CurrentSeek"), L"2");
    EXPECT_EQ(IniValue(ini, L"Playback", L"Volume"), L"100");  // every key, as at exit
    app.Kill();                                                // as Windows ends it
}

// Every key of a settings file with its value, section by section.
std::vector<std::pair<std::wstring, std::wstring>> KeysOf(const std::wstring& ini) {
    std::vector<std::pair<std::wstring, std::wstring>> keys;
    std::vector<wchar_t> names(65536), lines(1 << 22);
    GetPrivateProfileSectionNamesW(names.data(), static_cast<DWORD>(names.size()), ini.c_str());
    for (const wchar_t* name = names.data(); *name != L'\0'; name += wcslen(name) + 1) {
        GetPrivateProfileSectionW(name, lines.data(), static_cast<DWORD>(lines.size()), ini.c_str());
        for (const wchar_t* line = lines.data(); *line != L'\0'; line += wcslen(line) + 1) {
            const std::wstring text = line;
            const size_t equals = text.find(L'=');
            keys.emplace_back(std::wstring(name) + L"/" + text.substr(0, equals),
                              equals == std::wstring::npos ? L"" : text.substr(equals + 1));
        }
    }
    return keys;
}

// Shuffle is saved at once on every toggle. However the program is ended
// during a run of toggles, the file it leaves holds every key it held.
TEST(SettingsE2e, AKillDuringAHundredShuffleTogglesLeavesAWholeFile) {
    E2eSandbox box;
    ASSERT_TRUE(box.CopyProgram(E2eProgramPath()));
    ASSERT_TRUE(box.AddSpeechRecorder());
    // A large section of another part of the program makes every write of
    // the file take long enough that a kill lands inside one.
    std::wstring seed = L"[Hotkeys]\r\nEnabled=1\r\nCount=1\r\nHotkey0=3,80,4\r\n[Custom]\r\n";
    for (int i = 0; i < 5000; ++i)
        seed += L"Note" + std::to_wstring(i) + L"=a value of another part of the program, kept as it is\r\n";
    ASSERT_TRUE(box.WriteFile(L"Corvanta.ini", E2eUtf16File(seed)));
    RunAndExit(box);
    const std::wstring ini = box.Path(L"Corvanta.ini");
    const std::vector<std::pair<std::wstring, std::wstring>> whole = KeysOf(ini);
    ASSERT_GT(whole.size(), 5080u);
    std::optional<std::string> reference = box.ReadFile(L"Corvanta.ini");
    ASSERT_TRUE(reference.has_value());

    for (DWORD killAfterMs : {0, 30, 90, 200, 400, 700}) {
        SCOPED_TRACE(killAfterMs);
        ASSERT_TRUE(box.WriteFile(L"Corvanta.ini", *reference));
        E2eProcess app;
        ASSERT_TRUE(app.Start(box.ProgramPath()));
        HWND window = app.WaitForWindow(L"CorvantaWindow");
        ASSERT_NE(window, nullptr);
        // The first toggle is handled once the start-up is over.
        ASSERT_TRUE(E2eSendCommand(window, CMD_SHUFFLE));
        for (int i = 1; i < 100; ++i) ASSERT_TRUE(E2ePostCommand(window, CMD_SHUFFLE));
        Sleep(killAfterMs);
        app.Kill();
        ASSERT_FALSE(app.Running());

        const std::vector<std::pair<std::wstring, std::wstring>> left = KeysOf(ini);
        ASSERT_EQ(left.size(), whole.size());
        for (size_t i = 0; i < whole.size(); ++i) {
            EXPECT_EQ(left[i].first, whole[i].first);
            if (left[i].first != L"Playback/Shuffle") EXPECT_EQ(left[i].second, whole[i].second) << E2eToUtf8(left[i].first);
        }
    }
}

}  // namespace
