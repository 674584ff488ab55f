// Recording file names from the template with a fixed clock, and the
// numbered names that keep a recording from overwriting a file.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "playback/recording.h"
#include "tests/support/scratch_folder.h"

namespace {

// 14:05:09 on Monday 3 March 2025.
std::tm FixedTime() {
    std::tm t{};
    t.tm_year = 125;
    t.tm_mon = 2;
    t.tm_mday = 3;
    t.tm_hour = 14;
    t.tm_min = 5;
    t.tm_sec = 9;
    t.tm_wday = 1;
    t.tm_yday = 61;
    return t;
}

std::wstring Repeat(const std::wstring& s, int n) {
    std::wstring out;
    while (n--) out += s;
    return out;
}

TEST(RecordingFileName, TemplatesExpandSafelyIntoNamesAFileCanHave) {
    const struct {
        const wchar_t* pattern;
        int format;
        std::wstring name;
    } cases[] = {
        {L"%Y-%m-%d_%H-%M-%S", 1, L"2025-03-03_14-05-09.mp3"},
        {L"", 0, L".wav"},
        {L"", 2, L".ogg"},
        {L"rec", 3, L"rec.flac"},
        {L"rec", 9, L"rec.wav"},
        // Unknown conversions and a lone final '%' stay as they are.
        {L"%Q", 0, L"%Q.wav"},
        {L"abc%", 0, L"abc%.wav"},
        {L"%#Q%", 0, L"%#Q%.wav"},
        {L"100%%", 0, L"100%.wav"},
        {L"%#d", 0, L"3.wav"},
        // The time and date texts hold ':' and '/', which become '-'.
        {L"%X", 0, L"14-05-09.wav"},
        {L"%x", 0, L"03-03-25.wav"},
        {L"a\\b/c:d*e?f\"g<h>i|j\tk", 0, L"a-b-c-d-e-f-g-h-i-j-k.wav"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(MakeRecordingFileNameAt(c.pattern, FixedTime(), c.format), c.name);
    }
}

TEST(RecordingFileName, ANameWindowsTakesForADeviceGetsADashBeforeIt) {
    const struct {
        const wchar_t* pattern;
        int format;
        std::wstring name;
    } cases[] = {
        {L"NUL", 0, L"-NUL.wav"},
        {L"COM1", 1, L"-COM1.mp3"},
        {L"CON.wav", 0, L"-CON.wav.wav"},
        {L"aux", 2, L"-aux.ogg"},
        {L"LPT9 .", 3, L"-LPT9 ..flac"},
        {L"CONOUT$", 0, L"-CONOUT$.wav"},
        // Names that only begin like a device are files.
        {L"COM0", 0, L"COM0.wav"},
        {L"NULL", 0, L"NULL.wav"},
        {L"CONSOLE", 0, L"CONSOLE.wav"},
        {L"my NUL", 0, L"my NUL.wav"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(MakeRecordingFileNameAt(c.pattern, FixedTime(), c.format), c.name);
    }
}

TEST(RecordingFileName, ALongExpansionIsCutTo255CharactersWithItsExtension) {
    // Sixty "Monday"s: 360 characters, more than the first buffer holds.
    std::wstring name = MakeRecordingFileNameAt(Repeat(L"%A", 60), FixedTime(), 3);
    ASSERT_EQ(name.size(), 255u);
    EXPECT_EQ(name.substr(250), L".flac");
    EXPECT_EQ(name.substr(0, 12), L"MondayMonday");
}

TEST(RecordingFileName, ATakenNameGetsANumberBeforeItsExtension) {
    const std::wstring folder = (TestScratchFolder() / L"recording-names").wstring() + L"\\";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    auto make = [](const std::wstring& path) {
        HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        CloseHandle(h);
    };
    const std::wstring name = MakeRecordingFileNameAt(L"%Y-%m-%d_%H-%M-%S", FixedTime(), 0);
    EXPECT_EQ(FreeRecordingPath(folder, name), folder + name);
    make(folder + name);
    // A second start in the same second.
    EXPECT_EQ(FreeRecordingPath(folder, name), folder + L"2025-03-03_14-05-09 (2).wav");
    make(folder + L"2025-03-03_14-05-09 (2).wav");
    EXPECT_EQ(FreeRecordingPath(folder, name), folder + L"2025-03-03_14-05-09 (3).wav");

    // A name at the length limit keeps its number and extension within it.
    const std::wstring longest = MakeRecordingFileNameAt(Repeat(L"x", 300), FixedTime(), 0);
    make(folder + longest);
    const std::wstring next = FreeRecordingPath(folder, longest);
    EXPECT_EQ(next.size() - folder.size(), 255u);
    EXPECT_EQ(next.substr(next.size() - 8), L" (2).wav");
}

}  // namespace
