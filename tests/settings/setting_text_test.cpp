// The number texts of the settings file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "settings/setting_text.h"

namespace {

// Leading blanks and a sign are taken, and digits may stand on either side of the point. An
// exponent counts only with digits after it, so "1e" and "1e+" give 1. Reading stops at the first
// other character: "0x10" gives 0, "1,5" gives 1. Text with no digits fails, and so do nan and
// infinity words, overflow as in "1e999", and a blank after the sign.
TEST(SettingText, DecimalPrefix) {
    struct {
        const wchar_t* text;
        bool converts;
        double value;
    } cases[] = {
        {L"12.5", true, 12.5},    {L"  -3", true, -3},  {L"+7.25", true, 7.25}, {L"1.5abc", true, 1.5},
        {L"2.", true, 2},         {L".5", true, 0.5},   {L"-.5", true, -0.5},   {L"1e3", true, 1000},
        {L"1e", true, 1},         {L"1e+", true, 1},    {L"2E-1", true, 0.2},   {L"0x10", true, 0},
        {L"1,5", true, 1},        {L"\t4", true, 4},    {L"", false, 0},        {L"abc", false, 0},
        {L".", false, 0},         {L"-", false, 0},     {L"nan", false, 0},     {L"inf", false, 0},
        {L"-infinity", false, 0}, {L"1e999", false, 0}, {L"- 1", false, 0},
    };
    for (const auto& c : cases) {
        // -999 is a value no row expects, so a parse that reports success without writing the
        // value would show.
        double value = -999;
        bool converts = ParseDecimalPrefix(c.text, wcslen(c.text), value);
        EXPECT_EQ(converts, c.converts) << c.text;
        if (c.converts) {
            EXPECT_DOUBLE_EQ(value, c.value) << c.text;
        }
    }
}

TEST(SettingText, DecimalPrefixReadsOnlyItsLength) {
    const wchar_t text[] = L"12345";
    double value = 0;
    // Only the first two characters are read, so "12345" gives 12; a length of 0 fails although
    // digits follow.
    ASSERT_TRUE(ParseDecimalPrefix(text, 2, value));
    EXPECT_DOUBLE_EQ(value, 12);
    EXPECT_FALSE(ParseDecimalPrefix(text, 0, value));
}

TEST(SettingText, FixedDecimals) {
    // Rounds to the given number of decimals and pads with zeros; 12000 is written in full, with
    // no exponent.
    EXPECT_EQ(FormatFixed(12.345f, 1), L"12.3");
    EXPECT_EQ(FormatFixed(2.0f, 2), L"2.00");
    EXPECT_EQ(FormatFixed(-12.0f, 1), L"-12.0");
    EXPECT_EQ(FormatFixed(0.5f, 3), L"0.500");
    EXPECT_EQ(FormatFixed(12000.0f, 1), L"12000.0");
    EXPECT_EQ(FormatFixed(1.005f, 2), L"1.00");  // 1.005f lies just below 1.005
    // Seconds of a long file keep their hundredths: a float would give .88.
    EXPECT_EQ(FormatFixed(1234567.89, 2), L"1234567.89");
    EXPECT_EQ(FormatFixed(42.5, 2), L"42.50");
}

}  // namespace

TEST(SettingText, PercentRoundsHalfUpInSinglePrecision) {
    // Four steps of 5% down from full land just below 0.8: still 80.
    float fourStepsDown = 1.0f;
    // Each subtraction rounds to float, and the four rounding errors leave the result below 0.8f;
    // PercentOf must still give 80.
    for (int i = 0; i < 4; ++i) fourStepsDown -= 0.05f;
    ASSERT_LT(fourStepsDown, 0.8f);
    const struct {
        float fraction;
        int percent;
    } cases[] = {
        {fourStepsDown, 80}, {0.555f, 56}, {0.005f, 1}, {0.004f, 0},
        {1.0f, 100},         {4.0f, 400},  {0.0f, 0},   {std::nanf(""), 0},
    };
    // Halves round up (0.555f gives 56, 0.005f gives 1), values above 1 are kept (4.0f gives 400),
    // and NaN gives 0.
    for (const auto& c : cases) EXPECT_EQ(PercentOf(c.fraction), c.percent) << c.fraction;
}
