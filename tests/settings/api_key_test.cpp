// The YouTube API key in the settings file: never in the clear, back intact
// at the next load, and empty when what the file holds cannot be unprotected.
#include <gtest/gtest.h>

#include <string>

#include "settings/api_key.h"
#include "settings/settings.h"
#include "tests/settings/settings_sandbox.h"

namespace {

const std::wstring kKey = L"AIzaSyD-Example_Key0123456789abcdefXYZ";

// Does the file hold text in UTF-16 or in single bytes?
bool FileContains(const std::string& bytes, const std::wstring& text) {
    // wide holds the text as UTF-16 little-endian bytes, low byte first, and narrow holds the low
    // bytes alone: L"AI" gives "A\0I\0" and "AI". A match of either means the key is in the clear.
    std::string wide, narrow;
    for (wchar_t c : text) {
        wide += char(c & 0xFF);
        wide += char(c >> 8);
        narrow += char(c);
    }
    return bytes.find(wide) != std::string::npos || bytes.find(narrow) != std::string::npos;
}

// After a save the key must appear in neither form, and the stored value must start with
// "protected:". After a reset and a fresh load, the record must hold the key again.
TEST(ApiKey, IsStoredProtectedAndComesBack) {
    SettingsSandbox box;
    LoadSettingsFromFile(box.IniPath());
    g_Settings.ApiKey = kKey;
    SaveSettings();
    EXPECT_FALSE(FileContains(box.ReadBytes(), kKey));
    EXPECT_EQ(box.Value(L"YouTube", L"ApiKey").rfind(L"protected:", 0), 0u);

    // Resetting the record first means the key compared below can only come from the load.
    ResetSettingsRecord();
    LoadSettingsFromFile(box.IniPath());
    EXPECT_EQ(g_Settings.ApiKey, kKey);
}

TEST(ApiKey, LongestKeyKeepsItsWholeBlob) {
    SettingsSandbox box;
    LoadSettingsFromFile(box.IniPath());
    std::wstring longKey;
    // The key is 511 characters cycling from A to Z. The whole protected value must be written and
    // read back, or the reload would not give the same key.
    for (int i = 0; i < 511; ++i) longKey += wchar_t(L'A' + i % 26);
    g_Settings.ApiKey = longKey;
    SaveSettings();
    ResetSettingsRecord();
    LoadSettingsFromFile(box.IniPath());
    EXPECT_EQ(g_Settings.ApiKey, longKey);
}

// A key stored in the clear is accepted on load and comes back in protected form after the next
// save.
TEST(ApiKey, PlainKeyInTheFileIsTakenAndProtectedAtTheNextSave) {
    SettingsSandbox box;
    box.WriteUtf16(L"[YouTube]\r\nApiKey=" + kKey + L"\r\n");
    LoadSettingsFromFile(box.IniPath());
    EXPECT_EQ(g_Settings.ApiKey, kKey);
    SaveSettings();
    EXPECT_FALSE(FileContains(box.ReadBytes(), kKey));

    ResetSettingsRecord();
    LoadSettingsFromFile(box.IniPath());
    EXPECT_EQ(g_Settings.ApiKey, kKey);
}

TEST(ApiKey, ValueThatCannotBeUnprotectedLoadsEmpty) {
    SettingsSandbox box;
    // A real blob of this user, damaged in its middle, stands for a file from
    // another user or machine.
    std::wstring stored;
    ASSERT_TRUE(ProtectApiKey(kKey, stored));
    std::wstring damaged = stored;
    // The middle character becomes '0', or '1' if it already was '0', so the value always differs
    // from stored.
    wchar_t& digit = damaged[damaged.size() / 2];
    digit = (digit == L'0') ? L'1' : L'0';
    // Besides the damaged value, the list holds an empty payload, the payloads "zz" and "abc", a
    // payload not made by ProtectApiKey, and the real value cut short by two characters. Each must
    // load as an empty key.
    const std::wstring values[] = {damaged,
                                   L"protected:",
                                   L"protected:zz",
                                   L"protected:abc",
                                   L"protected:0011aabbccddeeff",
                                   stored.substr(0, stored.size() - 2)};
    for (const std::wstring& value : values) {
        SCOPED_TRACE(testing::Message() << value.substr(0, 40));
        // The record is reset each round, so the empty result comes from this file alone.
        ResetSettingsRecord();
        box.WriteUtf16(L"[YouTube]\r\nApiKey=" + value + L"\r\n");
        LoadSettingsFromFile(box.IniPath());
        EXPECT_EQ(g_Settings.ApiKey, L"");
    }
}

TEST(ApiKey, EmptyKeyIsWrittenEmpty) {
    SettingsSandbox box;
    box.WriteUtf16(L"[YouTube]\r\nApiKey=" + kKey + L"\r\n");
    LoadSettingsFromFile(box.IniPath());
    g_Settings.ApiKey.clear();
    SaveSettings();
    // An empty key is written as an empty value, without the "protected:" prefix.
    EXPECT_EQ(box.Value(L"YouTube", L"ApiKey"), L"");
}

// Reports failure for any input and leaves the output untouched; set as g_ApiKeyProtector, it
// makes every protection fail.
bool RefuseProtection(const std::vector<unsigned char>&, std::vector<unsigned char>&) { return false; }

TEST(ApiKey, FailedProtectionKeepsTheStoredValueAndNeverWritesTheKey) {
    SettingsSandbox box;
    LoadSettingsFromFile(box.IniPath());
    g_Settings.ApiKey = kKey;
    SaveSettings();
    const std::wstring before = box.Value(L"YouTube", L"ApiKey");

    const std::wstring newKey = L"AIzaSyNewKeyThatMustNotLeak987654";
    g_Settings.ApiKey = newKey;
    ApiKeyProtector original = g_ApiKeyProtector;
    // The protector is swapped only around this one save and put back right after it, so later
    // saves use the one before.
    g_ApiKeyProtector = RefuseProtection;
    SaveSettings();
    g_ApiKeyProtector = original;

    // When protection fails, the earlier protected value stays, and the new key appears in no
    // form.
    EXPECT_EQ(box.Value(L"YouTube", L"ApiKey"), before);
    EXPECT_FALSE(FileContains(box.ReadBytes(), newKey));
    // The rest of the settings were still written.
    EXPECT_EQ(box.Value(L"Playback", L"Volume"), L"100");
}

}  // namespace
