#include "core/text_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct DurationCase {
    double seconds;
    const wchar_t* text;
};

TEST(TextUtils, FormatDurationTable) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const DurationCase cases[] = {
        {0.0, L"0:00"},
        {59.9, L"0:59"},
        {61.0, L"1:01"},
        {3599.0, L"59:59"},
        {3599.999, L"59:59"},
        {3600.0, L"1:00:00"},
        {3725.4, L"1:02:05"},
        {360000.0, L"100:00:00"},
        {-4.0, L"0:00"},
        {-0.5, L"0:00"},
        {nan, L"0:00"},
        {-inf, L"0:00"},
        // Values past the largest 32-bit second count clamp to it.
        {1e300, L"596523:14:07"},
        {inf, L"596523:14:07"},
        {2147483647.0, L"596523:14:07"},
    };
    for (const DurationCase& c : cases) {
        EXPECT_EQ(FormatDuration(c.seconds), c.text) << "seconds " << c.seconds;
    }
}

TEST(TextUtils, GetFileNameFromPathTable) {
    const struct {
        const wchar_t* path;
        const wchar_t* name;
    } cases[] = {
        {L"C:\\Music\\a.mp3", L"a.mp3"},
        {L"http://example.test/live/stream.mp3", L"stream.mp3"},
        {L"song.ogg", L"song.ogg"},
        {L"C:\\Music\\", L""},
        {L"C:/Music\\Rock/x.flac", L"x.flac"},
        {L"", L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetFileNameFromPath(c.path), c.name) << "path " << testing::PrintToString(std::wstring(c.path));
    }
}

TEST(TextUtils, Utf8ToWide) {
    EXPECT_EQ(Utf8ToWide(""), L"");
    // "Caf" and the two bytes of e-acute: four wide characters.
    std::wstring cafe = Utf8ToWide("Caf\xC3\xA9");
    ASSERT_EQ(cafe.size(), 4u);
    EXPECT_EQ(cafe, L"Caf\u00E9");
    // A lone continuation byte becomes one replacement character.
    EXPECT_EQ(Utf8ToWide("\x80"), L"\uFFFD");
    // Cyrillic and a character outside the Basic Multilingual Plane.
    EXPECT_EQ(Utf8ToWide("\xD0\x9C\xD0\xB8\xD1\x80"), L"\u041C\u0438\u0440");
    EXPECT_EQ(Utf8ToWide("\xF0\x9F\x8E\xB5"), L"\xD83C\xDFB5");
    // Read only up to the first zero byte.
    EXPECT_EQ(Utf8ToWide(std::string("ab\0cd", 5)), L"ab");
}

TEST(TextUtils, WideToUtf8) {
    EXPECT_EQ(WideToUtf8(L""), "");
    EXPECT_EQ(WideToUtf8(L"Caf\u00E9"), "Caf\xC3\xA9");
    // A surrogate pair becomes its four-byte form.
    EXPECT_EQ(WideToUtf8(L"\xD83C\xDFB5"), "\xF0\x9F\x8E\xB5");
    EXPECT_EQ(WideToUtf8(std::wstring(L"ab\0cd", 5)), "ab");
    // Round trip of a mixed text.
    const std::wstring mixed = L"\u041C\u0438\u0440 - Caf\u00E9 \xD83C\xDFB5";
    EXPECT_EQ(Utf8ToWide(WideToUtf8(mixed)), mixed);
}

TEST(TextUtils, CountedAndAnsiConversions) {
    // Counted buffers keep every byte, zeros included, and read no further.
    EXPECT_EQ(BytesToWide(CP_UTF8, "a\0b\xC3\xA9tail", 5), std::wstring(L"a\0b\u00E9", 4));
    EXPECT_EQ(BytesToWide(CP_UTF8, "abc", 0), L"");
    EXPECT_EQ(BytesToWide(CP_UTF8, nullptr, 4), L"");
    EXPECT_EQ(WideToBytes(CP_UTF8, L"x\0\u00E9rest", 3), std::string("x\0\xC3\xA9", 4));
    // ANSI: plain ASCII passes through both ways; null and empty give empty.
    EXPECT_EQ(AnsiToWide("Speakers (Null Output)"), L"Speakers (Null Output)");
    EXPECT_EQ(WideToAnsi(L"Speakers"), "Speakers");
    EXPECT_EQ(AnsiToWide(nullptr), L"");
    EXPECT_EQ(WideToAnsi(nullptr), "");
    EXPECT_EQ(AnsiToWide(""), L"");
}

TEST(TextUtils, ProgramPathAndFolder) {
    std::wstring program = ModulePath(nullptr);
    ASSERT_GT(program.size(), 4u);
    EXPECT_EQ(program.substr(program.size() - 4), L".exe");
    std::wstring folder = ProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), L'\\');
    EXPECT_EQ(program.compare(0, folder.size(), folder), 0);
    EXPECT_EQ(program.find_first_of(L"\\/", folder.size()), std::wstring::npos);
    EXPECT_EQ(FolderOfPath(L"C:/Music\\Rock/x.flac"), L"C:/Music\\Rock/");
    EXPECT_EQ(FolderOfPath(L"song.ogg"), L"");
}

TEST(TextUtils, IsUrl) {
    EXPECT_TRUE(IsUrl(L"http://example.test/a.mp3"));
    EXPECT_TRUE(IsUrl(L"HTTPS://example.test/"));
    EXPECT_TRUE(IsUrl(L"Ftp://example.test/x"));
    EXPECT_FALSE(IsUrl(L"C:\\Music\\http.mp3"));
    EXPECT_FALSE(IsUrl(L"http:/broken"));
    EXPECT_FALSE(IsUrl(L"rtsp://example.test/"));
    EXPECT_FALSE(IsUrl(L""));
}

}  // namespace
