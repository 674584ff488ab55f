// The one writer of the settings file: the same edits made through the
// private-profile functions and through the writer leave the same bytes;
// lines it does not own stay; a file it cannot read or replace is left as
// it was.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "settings/settings.h"
#include "settings/settings_writer.h"
#include "tests/settings/settings_sandbox.h"

namespace {

using Keys = std::vector<std::pair<std::wstring, std::wstring>>;

// One edit: a key (section replaced whole when key is null).
struct Edit {
    const wchar_t* section;
    const wchar_t* key;
    const wchar_t* value;
    Keys keys;
};

// What the profile functions make of an edit in file.
void ProfileEdit(const Edit& edit, const std::wstring& file) {
    if (edit.key != nullptr) {
        ASSERT_TRUE(WritePrivateProfileStringW(edit.section, edit.key, edit.value, file.c_str()));
        return;
    }
    std::wstring block;
    for (const auto& key : edit.keys) block += key.first + L"=" + key.second + L'\0';
    block += L'\0';
    ASSERT_TRUE(WritePrivateProfileSectionW(edit.section, block.c_str(), file.c_str()));
}

void WriterEdit(const Edit& edit) {
    if (edit.key != nullptr) WriteSettingsValue(edit.section, edit.key, edit.value);
    else WriteSettingsSection(edit.section, edit.keys);
}

TEST(SettingsWriter, MakesTheBytesTheProfileFunctionsMake) {
    const std::wstring seed =
        L"[Playback]\r\nVolume=80\r\nshuffle=0\r\n[Playlist]\r\nTrack0=C:\\a.mp3\r\nTrack1=C:\\b.mp3\r\n"
        L"[State]\r\nTrackCount=2\r\n[Custom]\r\nSomething=kept\r\n";
    const std::vector<Edit> edits = {
        {L"Playback", L"Volume", L"55", {}},            // a key in its own line
        {L"PLAYBACK", L"Shuffle", L"1", {}},            // found whatever the case
        {L"Playback", L"Rate", L"1.00", {}},            // a new key after the last one
        {L"Movement", L"Seek5s", L"0", {}},             // a new section at the end
        {L"Movement", L"Seek10s", L"1", {}},            // into the section just made
        {L"Playlist", nullptr, nullptr, {{L"Track0", L"D:\\\x041C\x0443.flac"}}},  // a section replaced
        {L"State", nullptr, nullptr, {}},               // emptied: its name stays
        {L"Nowhere", nullptr, nullptr, {}},             // no section made for nothing
        {L"State", L"TrackCount", L"1", {}},            // a key under the emptied name
        {L"Hotkeys", nullptr, nullptr, {{L"Enabled", L"1"}, {L"Count", L"0"}}},  // a new section whole
    };

    SettingsSandbox box;
    const std::wstring reference = box.Dir() + L"\\reference.ini";
    box.WriteUtf16(seed);
    ASSERT_TRUE(CopyFileW(box.IniPath().c_str(), reference.c_str(), FALSE));
    for (const Edit& edit : edits) ASSERT_NO_FATAL_FAILURE(ProfileEdit(edit, reference));

    g_Settings.IniPath = box.IniPath();
    {
        SettingsWriteBatch batch;
        for (size_t i = 0; i < 4; ++i) WriterEdit(edits[i]);
    }
    // Outside a batch each edit is written at once.
    for (size_t i = 4; i < edits.size(); ++i) WriterEdit(edits[i]);
    EXPECT_TRUE(LastSettingsWriteSucceeded());

    HANDLE file = CreateFileW(reference.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    std::string expected(65536, '\0');
    DWORD read = 0;
    ReadFile(file, &expected[0], static_cast<DWORD>(expected.size()), &read, nullptr);
    CloseHandle(file);
    expected.resize(read);
    EXPECT_EQ(box.ReadBytes(), expected);
    EXPECT_EQ(GetFileAttributesW((box.IniPath() + L".new").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(SettingsWriter, KeepsLinesItDoesNotOwnAndReadsEveryEncoding) {
    // Lines before any section, comments and blank lines stay where they
    // are; a new key goes after the last line of its section that is not
    // blank. The file comes back as UTF-16LE whatever it was.
    const std::wstring text =
        L"; written by hand\r\n[Playback]\r\n  Volume = 80\r\n; a note\r\n\r\n[Other]\r\nx=\x00E9\r\n";
    const std::wstring expected =
        L"; written by hand\r\n[Playback]\r\nVolume=30\r\n; a note\r\nRate=2.00\r\n\r\n[Other]\r\nx=\x00E9\r\n";
    std::string bigEndian = "\xFE\xFF";
    for (wchar_t c : text) bigEndian += {static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)};
    std::string utf8 = "\xEF\xBB\xBF";
    for (wchar_t c : text) {
        if (c < 0x80) utf8 += static_cast<char>(c);
        else utf8 += {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
    }
    std::string utf16;
    for (wchar_t c : L"\xFEFF" + text) utf16 += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
    for (const std::string& bytes : {utf16, bigEndian, utf8}) {
        SettingsSandbox box;
        box.WriteBytes(bytes);
        g_Settings.IniPath = box.IniPath();
        {
            SettingsWriteBatch batch;
            WriteSettingsValue(L"Playback", L"Volume", L"30");
            WriteSettingsValue(L"Playback", L"Rate", L"2.00");
        }
        ASSERT_TRUE(LastSettingsWriteSucceeded());
        const std::string written = box.ReadBytes();
        ASSERT_GE(written.size(), 2u);
        EXPECT_EQ(written.substr(0, 2), "\xFF\xFE");
        EXPECT_EQ(box.ReadUtf16(), expected);
    }
}

TEST(SettingsWriter, AFileItCannotReadOrReplaceIsLeftAsItWas) {
    SettingsSandbox box;
    const std::wstring seed = L"[Playback]\r\nVolume=80\r\n[Custom]\r\nSomething=kept\r\n";
    box.WriteUtf16(seed);
    g_Settings.IniPath = box.IniPath();
    // Held open by another program that lets others only delete or rename
    // it: the file cannot be read, but a new one could still be moved over
    // it, and would lose every line the writer never saw.
    HANDLE held = CreateFileW(box.IniPath().c_str(), GENERIC_READ, FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    WriteSettingsValue(L"Playback", L"Volume", L"10");
    EXPECT_FALSE(LastSettingsWriteSucceeded());
    CloseHandle(held);
    EXPECT_EQ(box.ReadUtf16(), seed);
    EXPECT_EQ(GetFileAttributesW((box.IniPath() + L".new").c_str()), INVALID_FILE_ATTRIBUTES);

    // Larger than any settings file: left as it is, not read into memory.
    {
        HANDLE grown = CreateFileW(box.IniPath().c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(grown, INVALID_HANDLE_VALUE);
        LARGE_INTEGER end{};
        end.QuadPart = 256LL * 1024 * 1024 + 2;
        ASSERT_TRUE(SetFilePointerEx(grown, end, nullptr, FILE_BEGIN) && SetEndOfFile(grown));
        CloseHandle(grown);
    }
    WriteSettingsValue(L"Playback", L"Volume", L"15");
    EXPECT_FALSE(LastSettingsWriteSucceeded());
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExW(box.IniPath().c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ((static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow, 256ull * 1024 * 1024 + 2);
    box.WriteUtf16(seed);

    // Read while it was free, replaced while it is held.
    {
        SettingsWriteBatch batch;
        WriteSettingsValue(L"Playback", L"Volume", L"20");
        held = CreateFileW(box.IniPath().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
    }
    EXPECT_FALSE(LastSettingsWriteSucceeded());
    CloseHandle(held);
    EXPECT_EQ(box.ReadUtf16(), seed);
    EXPECT_EQ(GetFileAttributesW((box.IniPath() + L".new").c_str()), INVALID_FILE_ATTRIBUTES);

    // Free again: the next save writes it.
    WriteSettingsValue(L"Playback", L"Volume", L"30");
    EXPECT_TRUE(LastSettingsWriteSucceeded());
    EXPECT_EQ(box.Value(L"Playback", L"Volume"), L"30");
    EXPECT_EQ(box.Value(L"Custom", L"Something"), L"kept");
}

}  // namespace
