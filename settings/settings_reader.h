// Reads of the settings file that give exactly what GetPrivateProfileStringW
// and GetPrivateProfileIntW give. Those functions open and check the file on
// every call, about a tenth of a millisecond under Wine, and the start-up's
// loads make well over a hundred of them before the window shows. While a
// SettingsReadBatch is open, each section asked for is read once, with
// GetPrivateProfileSectionW, and its keys are answered from that copy the way
// the private-profile functions answer them: the first key of that name in
// the first section of that name, names compared ignoring case, one pair of
// matching quotes taken off a value, a value cut to the buffer. Outside a
// batch every read is one private-profile call. A write to the file drops
// the copies. The file is g_Settings.IniPath. GUI thread only.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Batches nest; the copies are dropped when the outermost one ends.
class SettingsReadBatch {
  public:
    SettingsReadBatch();
    ~SettingsReadBatch();
    SettingsReadBatch(const SettingsReadBatch&) = delete;
    SettingsReadBatch& operator=(const SettingsReadBatch&) = delete;
};

// GetPrivateProfileStringW(section, key, byDefault, buffer, chars, file).
DWORD ReadSettingsString(const wchar_t* section, const wchar_t* key, const wchar_t* byDefault, wchar_t* buffer,
                         DWORD chars);
// GetPrivateProfileIntW(section, key, byDefault, file).
UINT ReadSettingsInt(const wchar_t* section, const wchar_t* key, INT byDefault);

// The lines of a section as GetPrivateProfileSectionW gives them, "name=value"
// or "name" (comments left out, values trimmed but with their quotes), read
// whole however long; within a batch, from the batch's copy.
std::vector<std::wstring> ReadSettingsSectionLines(const wchar_t* section);

// Called by the writer after every change of the file.
void ForgetSettingsReads();
