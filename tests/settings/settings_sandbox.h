// A fresh folder per test for a settings file of its own, with helpers to
// prepare the file's bytes and read back what was written.
#pragma once

#include <windows.h>

#include <string>

#include "settings/settings.h"

class SettingsSandbox {
  public:
    // Folder name under %TEMP%; extra is appended (for example Cyrillic).
    explicit SettingsSandbox(const std::wstring& extra = std::wstring());
    ~SettingsSandbox();

    const std::wstring& Dir() const { return dir_; }
    std::wstring IniPath() const { return dir_ + L"\\Corvanta.ini"; }

    // The settings file as UTF-16LE with a byte-order mark, or as ANSI bytes.
    void WriteUtf16(const std::wstring& text) const;
    void WriteBytes(const std::string& bytes) const;
    std::string ReadBytes() const;
    // The whole file decoded from UTF-16LE (without its byte-order mark).
    std::wstring ReadUtf16() const;

    // One value as the private-profile functions give it back; "<missing>"
    // when the key is not in the file.
    std::wstring Value(const wchar_t* section, const wchar_t* key) const;

  private:
    std::wstring dir_;
};

// The cycle flags of [Effects] as the tests bind them (the program binds
// the effects' own).
extern bool g_CycleFlags[4];

// Puts the record and the values held beside it back to their initial state,
// as at program start.
void ResetSettingsRecord();
