// The text rules behind the small dialogs: what the clipboard offers the
// Open URL field, the Jump to Time patterns at their limits, and the line
// breaks of the information viewer.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/shell_dialogs.h"

namespace {

TEST(ClipboardAddress, FirstLineOfAnHttpTextWithinItsBlock) {
    struct Case {
        std::wstring block;  // the clipboard block, zeros included
        size_t units;        // its size in characters
        const wchar_t* address;
    };
    const Case cases[] = {
        {L"HTTPS://Example.org/a", 21, L"HTTPS://Example.org/a"},
        {L"http://a/b\r\nhttp://c/d", 22, L"http://a/b"},
        {L"http://a/b\nmore", 15, L"http://a/b"},
        {L"http://a/b\rmore", 15, L"http://a/b"},
        {L"ftp://a/b", 9, L""},
        {L" http://a/b", 11, L""},
        {L"http:/", 6, L""},
        {std::wstring(L"http://a/b\0http://c", 19), 19, L"http://a/b"},
        // No terminating zero: the block ends the text.
        {L"http://a/bXYZ", 10, L"http://a/b"},
        {L"http://", 7, L"http://"},
        {L"", 0, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.block));
        EXPECT_EQ(ClipboardAddress(c.block.data(), c.units), c.address);
    }
    EXPECT_EQ(ClipboardAddress(nullptr, 10), L"");
}

// The patterns' ordinary cases are played end to end; here are the limits.
TEST(JumpTime, NumbersNeverWrapAndTheTextEndsAtItsLength) {
    EXPECT_DOUBLE_EQ(ParseJumpTime(L"1193047:0:0", 11), 1193047.0 * 3600.0);
    EXPECT_DOUBLE_EQ(ParseJumpTime(L"0:4294967296", 12), 4294967296.0);
    EXPECT_DOUBLE_EQ(ParseJumpTime(L"99999999999", 11), 99999999999.0);
    // Read only within its length: "1:30" of "1:305".
    EXPECT_DOUBLE_EQ(ParseJumpTime(L"1:305", 4), 90.0);
    EXPECT_DOUBLE_EQ(ParseJumpTime(L"12", 1), 1.0);
    EXPECT_EQ(ParseJumpTime(L"inf", 3), -1.0);
    EXPECT_EQ(ParseJumpTime(L"nan", 3), -1.0);
    EXPECT_EQ(ParseJumpTime(nullptr, 4), -1.0);
}

// Blanks before a number are skipped, as formatted input skips them; one
// before a colon ends the pattern, and trailing text is ignored.
TEST(JumpTime, BlanksBeforeNumbersAreSkipped) {
    const struct {
        const wchar_t* text;
        double seconds;
    } cases[] = {
        {L"1: 30", 90.0},   {L" 1:30", 90.0}, {L"1:30 ", 90.0},    {L" 1: 02: 03", 3723.0},
        {L"\t1:\t30", 90.0}, {L"1 :30", 1.0},  {L" 2.5 s", 2.5},    {L"1: -30", 30.0},
        {L"   ", -1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        EXPECT_DOUBLE_EQ(ParseJumpTime(c.text, wcslen(c.text)), c.seconds);
    }
}

TEST(TagViewerText, EveryLineBreakBecomesCrLf) {
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"one\ntwo", L"one\r\ntwo"}, {L"one\rtwo", L"one\r\ntwo"}, {L"one\r\ntwo", L"one\r\ntwo"},
        {L"a\n\nb", L"a\r\n\r\nb"},   {L"a\r\rb", L"a\r\n\r\nb"},   {L"a\n\rb", L"a\r\n\r\nb"},
        {L"end\n", L"end\r\n"},       {L"plain", L"plain"},         {L"", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.first));
        EXPECT_EQ(WithCrLfLineBreaks(c.first), c.second);
    }
}

}  // namespace
