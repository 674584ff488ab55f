// Reads answered from a section read once give what the private-profile
// functions give for the same file, key by key: quotes, blanks, cut values,
// duplicates, keys without "=", numbers in every form; and a write made
// while the copies are held is seen by the next read.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/settings.h"
#include "settings/settings_reader.h"
#include "settings/settings_writer.h"
#include "tests/settings/settings_sandbox.h"

namespace {

// No answer here is hard-coded: each key is compared with what GetPrivateProfileStringW or
// GetPrivateProfileIntW gives for this same text. The lines include a duplicate key differing only
// in case ("volume"), a bare "NoEquals" followed by "noequals=later", and a second "[playback]"
// section whose name differs only in case.
const wchar_t kFile[] =
    L"; a comment\r\n"
    L"[Playback]\r\n"
    L"Volume=80\r\n"
    L"  Spaced  =   padded value   \r\n"
    L"Quoted=\"a b\"\r\n"
    L"Single='x y'\r\n"
    L"Unbalanced=\"open\r\n"
    L"OnlyQuote=\"\r\n"
    L"Mixed=\"a'\r\n"
    L"Empty=\r\n"
    L"NoEquals\r\n"
    L"noequals=later\r\n"
    L"Equals=a=b=c\r\n"
    L"volume=99\r\n"
    L"CASE=upper\r\n"
    L"Long=0123456789abcdefghij\r\n"
    L"LongQuoted=\"0123456789\"\r\n"
    L";Commented=1\r\n"
    L"Negative= -42\r\n"
    L"Plus=+7\r\n"
    L"Hex=0x1F\r\n"
    L"Binary=0b101\r\n"
    L"Octal=0o17\r\n"
    L"Trailing=12abc\r\n"
    L"Word=abc\r\n"
    L"Huge=99999999999\r\n"
    L"Minus=-\r\n"
    L"[Other]\r\n"
    L"Volume=5\r\n"
    L"[playback]\r\n"
    L"Second=only in the second section\r\n"
    L"[Empty Section]\r\n";

// One read, with a default and a buffer size in characters that includes room for the terminator.
struct StringCase {
    const wchar_t* section;
    const wchar_t* key;
    const wchar_t* byDefault;
    DWORD chars;
};

// The small sizes probe cuts: Quoted at 4, 3 and 2 and LongQuoted at 12, 11 and 6 cut around the
// quotes, and Long at 1 leaves room only for the terminator; the defaults with trailing or only
// blanks test how the default is trimmed.
const StringCase kStringCases[] = {
    {L"Playback", L"Volume", L"", 64},     {L"PLAYBACK", L"VOLUME", L"", 64},    {L"Playback", L"Spaced", L"", 64},
    {L"Playback", L"Quoted", L"", 64},     {L"Playback", L"Quoted", L"", 4},     {L"Playback", L"Quoted", L"", 3},
    {L"Playback", L"Quoted", L"", 2},      {L"Playback", L"Single", L"", 64},    {L"Playback", L"Unbalanced", L"", 64},
    {L"Playback", L"OnlyQuote", L"", 64},  {L"Playback", L"Mixed", L"", 64},     {L"Playback", L"Empty", L"d", 64},
    {L"Playback", L"NoEquals", L"d", 64},  {L"Playback", L"Equals", L"", 64},    {L"Playback", L"case", L"", 64},
    {L"Playback", L"Long", L"", 64},       {L"Playback", L"Long", L"", 8},       {L"Playback", L"Long", L"", 1},
    {L"Playback", L"LongQuoted", L"", 12}, {L"Playback", L"LongQuoted", L"", 11}, {L"Playback", L"LongQuoted", L"", 6},
    {L"Playback", L";Commented", L"d", 64}, {L"Playback", L"Second", L"d", 64},  {L"Playback", L"Missing", L"dflt  ", 64},
    {L"Playback", L"Missing", L"  ", 64},  {L"Playback", L"Missing", L"", 64},   {L"Playback", L"Missing", L"long default", 5},
    {L"Other", L"Volume", L"", 64},        {L"Empty Section", L"Any", L"d", 64}, {L"Nowhere", L"Volume", L"d", 64},
};

// Read as integers, these include signs, prefixes, trailing letters, overflow, a lone "-", quotes,
// and missing or empty values.
const wchar_t* const kNumberKeys[] = {L"Volume", L"Spaced",  L"Quoted", L"Empty",    L"NoEquals", L"Negative",
                                      L"Plus",   L"Hex",     L"Binary", L"Octal",    L"Trailing", L"Word",
                                      L"Huge",   L"Minus",   L"Missing", L"LongQuoted"};

// The buffer has one slot more than the size passed, filled with '#'. The result is the returned
// count, a colon, then only that many characters, so a length mismatch shows even when the text
// agrees.
std::wstring Direct(const StringCase& c, const std::wstring& file) {
    std::vector<wchar_t> buffer(c.chars + 1, L'#');
    const DWORD length = GetPrivateProfileStringW(c.section, c.key, c.byDefault, buffer.data(), c.chars, file.c_str());
    return std::to_wstring(length) + L":" + std::wstring(buffer.data(), length);
}

// Same shape as Direct, but ReadSettingsString has no file argument; the test sets
// g_Settings.IniPath before calling it.
std::wstring Batched(const StringCase& c) {
    std::vector<wchar_t> buffer(c.chars + 1, L'#');
    const DWORD length = ReadSettingsString(c.section, c.key, c.byDefault, buffer.data(), c.chars);
    return std::to_wstring(length) + L":" + std::wstring(buffer.data(), length);
}

// Runs once with the file and once with none, so both the cached answers and the default path are
// compared.
TEST(SettingsReader, AnswersEveryKeyAsTheProfileFunctionsDo) {
    for (bool fileExists : {true, false}) {
        SettingsSandbox sandbox;
        if (fileExists) sandbox.WriteUtf16(kFile);
        g_Settings.IniPath = sandbox.IniPath();
        // Reads made while this object lives are the batched ones the header describes, compared
        // here against direct calls.
        SettingsReadBatch batch;
        for (const StringCase& c : kStringCases)
            EXPECT_EQ(Batched(c), Direct(c, sandbox.IniPath()))
                << "[" << c.section << "] " << c.key << " in " << c.chars << " chars, file " << fileExists;
        for (const wchar_t* key : kNumberKeys)
            for (INT byDefault : {0, -3, 17})
                EXPECT_EQ(ReadSettingsInt(L"Playback", key, byDefault),
                          GetPrivateProfileIntW(L"Playback", key, byDefault, sandbox.IniPath().c_str()))
                    << key << " default " << byDefault << ", file " << fileExists;
    }
}

// Writes made while a batch is held must reach later reads, and so must a switch to another file.
TEST(SettingsReader, AWriteDuringABatchIsSeenByTheNextRead) {
    SettingsSandbox sandbox;
    sandbox.WriteUtf16(L"[Playback]\r\nVolume=80\r\n");
    g_Settings.IniPath = sandbox.IniPath();
    SettingsReadBatch batch;
    EXPECT_EQ(ReadSettingsInt(L"Playback", L"Volume", 0), 80u);
    // Goes through the settings writer, so the batch's copy must not hide the new value.
    WriteSettingsValue(L"Playback", L"Volume", L"30");
    EXPECT_EQ(ReadSettingsInt(L"Playback", L"Volume", 0), 30u);
    // Another file is read afresh, not answered from the first one's copy.
    SettingsSandbox other(L"other");
    other.WriteUtf16(L"[Playback]\r\nVolume=12\r\n");
    g_Settings.IniPath = other.IniPath();
    EXPECT_EQ(ReadSettingsInt(L"Playback", L"Volume", 0), 12u);
}

}  // namespace
