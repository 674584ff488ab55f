/*
 * Gives each test its own empty folder under the temp directory, named from the running test's
 * suite and name plus the process id, with the settings file inside it. The constructor clears any
 * leftover folder, creates it afresh and resets the global settings record; the destructor deletes
 * the whole tree. WriteUtf16 and WriteBytes replace the file, ReadBytes and ReadUtf16 read it back
 * raw or decoded, and Value asks the private-profile functions for one key, so a test can compare
 * both views.
 */
#include "tests/settings/settings_sandbox.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/file_bytes.h"

namespace {

// Deletes every file below dir, recursing into subfolders first because RemoveDirectoryW only
// removes an empty folder, then removes dir itself; a dir that does not exist just makes both
// calls fail.
void RemoveTree(const std::wstring& dir) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((dir + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = found.cFileName;
            // Skips the self and parent entries, which would otherwise make the recursion climb
            // out of dir.
            if (name == L"." || name == L"..") continue;
            std::wstring path = dir + L"\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveTree(path);
            else DeleteFileW(path.c_str());
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RemoveDirectoryW(dir.c_str());
}

}  // namespace

SettingsSandbox::SettingsSandbox(const std::wstring& extra) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // Outside a running test current_test_info is null, so the folder falls back to a fixed name;
    // the wide copy widens each byte as it stands.
    std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "settings";
    dir_ = std::wstring(temp) + L"corvanta-settings-" + std::wstring(name.begin(), name.end()) + L"-" +
           std::to_wstring(GetCurrentProcessId()) + extra;
    // Clears anything left behind by an earlier run that used the same test name and process id.
    RemoveTree(dir_);
    CreateDirectoryW(dir_.c_str(), nullptr);
    ResetSettingsRecord();
}

SettingsSandbox::~SettingsSandbox() { RemoveTree(dir_); }

void SettingsSandbox::WriteUtf16(const std::wstring& text) const { WriteBytes(E2eUtf16File(text)); }

void SettingsSandbox::WriteBytes(const std::string& bytes) const {
    HANDLE file =
        CreateFileW(IniPath().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(file);
    ASSERT_EQ(written, bytes.size());
}

std::string SettingsSandbox::ReadBytes() const {
    HANDLE file = CreateFileW(IniPath().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // A file that is missing or cannot be opened reads as no bytes at all.
    if (file == INVALID_HANDLE_VALUE) return std::string();
    std::string bytes;
    char chunk[4096];
    DWORD read = 0;
    while (ReadFile(file, chunk, sizeof chunk, &read, nullptr) && read > 0) bytes.append(chunk, read);
    CloseHandle(file);
    return bytes;
}

std::wstring SettingsSandbox::ReadUtf16() const {
    std::string bytes = ReadBytes();
    std::wstring text;
    // Starts at byte 2 to skip the byte-order mark and drops a trailing odd byte; FF FE 41 00
    // decodes to L"A".
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
        text += wchar_t((unsigned char)bytes[i] | ((unsigned char)bytes[i + 1] << 8));
    return text;
}

std::wstring SettingsSandbox::Value(const wchar_t* section, const wchar_t* key) const {
    std::vector<wchar_t> buffer(8192);
    GetPrivateProfileStringW(section, key, L"<missing>", buffer.data(), DWORD(buffer.size()), IniPath().c_str());
    return buffer.data();
}

bool g_CycleFlags[4];

void ResetSettingsRecord() {
    g_Settings = AppSettings();
    // Binds this file's array so tests never share flags with the program; the first flag starts
    // true and the other three false.
    BindParameterCycleFlags(g_CycleFlags);
    g_CycleFlags[0] = true;
    g_CycleFlags[1] = g_CycleFlags[2] = g_CycleFlags[3] = false;
}
