#include "settings/settings_reader.h"

#include <winternl.h>

#include <cwchar>
#include <cwctype>
#include <string>
#include <unordered_map>
#include <vector>

#include "settings/settings.h"

// The number reader GetPrivateProfileIntW uses: leading blanks, a sign, a
// "0x", "0o" or "0b" prefix with base 0, digits up to the first other
// character, wrapping past 32 bits.
extern "C" NTSTATUS NTAPI RtlUnicodeStringToInteger(const UNICODE_STRING* text, ULONG base, ULONG* value);

namespace {

struct Key {
    std::wstring name;
    std::wstring value;
    bool hasValue = false;  // false for a line without "="
};

struct Section {
    std::wstring name;
    std::vector<Key> keys;
    // The first key of each name, by its name in lower case: a restored
    // playlist asks for tens of thousands of keys of one section.
    std::unordered_map<std::wstring, size_t> firstByName;
};

int s_Depth = 0;
std::wstring s_Path;
std::vector<Section> s_Sections;

bool SameName(const wchar_t* a, const wchar_t* b) { return _wcsicmp(a, b) == 0; }

std::wstring LowerCase(const std::wstring& name) {
    std::wstring lower = name;
    for (wchar_t& c : lower) c = towlower(c);
    return lower;
}

// The section's lines as GetPrivateProfileSectionW gives them.
std::vector<std::wstring> ReadLinesFromFile(const wchar_t* section) {
    std::vector<wchar_t> buffer(4096);
    DWORD length = 0;
    for (;;) {
        length = GetPrivateProfileSectionW(section, buffer.data(), static_cast<DWORD>(buffer.size()),
                                           g_Settings.IniPath.c_str());
        // A section that does not fit comes back cut, at size - 2.
        if (length + 2 < buffer.size() || buffer.size() >= (1u << 26)) break;
        buffer.resize(buffer.size() * 2);
    }
    std::vector<std::wstring> lines;
    const wchar_t* line = buffer.data();
    const wchar_t* end = line + length;
    while (line < end && *line) {
        const size_t lineLength = wcsnlen(line, end - line);
        lines.emplace_back(line, lineLength);
        line += lineLength + 1;
    }
    return lines;
}

Section ReadSection(const wchar_t* name) {
    Section section;
    section.name = name;
    for (const std::wstring& line : ReadLinesFromFile(name)) {
        const size_t equals = line.find(L'=');
        Key key;
        if (equals != std::wstring::npos) {
            key.name = line.substr(0, equals);
            key.value = line.substr(equals + 1);
            key.hasValue = true;
        } else {
            key.name = line;
        }
        section.firstByName.emplace(LowerCase(key.name), section.keys.size());
        section.keys.push_back(std::move(key));
    }
    return section;
}

const Section& CachedSection(const wchar_t* name) {
    if (s_Path != g_Settings.IniPath) {
        s_Sections.clear();
        s_Path = g_Settings.IniPath;
    }
    for (const Section& section : s_Sections)
        if (SameName(section.name.c_str(), name)) return section;
    s_Sections.push_back(ReadSection(name));
    return s_Sections.back();
}

// What the private-profile functions copy out: a value wholly inside one
// pair of matching quotes loses them (when the buffer holds the value), and
// the copy is cut to chars - 1 characters.
DWORD CopyValue(const wchar_t* value, wchar_t* buffer, DWORD chars) {
    if (!buffer || chars == 0) return 0;
    size_t length = std::wcslen(value);
    wchar_t quote = 0;
    if ((value[0] == L'\'' || value[0] == L'"') && value[1] && value[length - 1] == value[0]) {
        quote = value[0];
        ++value;
        --length;
    }
    const size_t copied = length < chars - 1 ? length : chars - 1;
    std::wmemcpy(buffer, value, copied);
    buffer[copied] = 0;
    if (quote && chars >= length && copied > 0) buffer[copied - 1] = 0;
    return static_cast<DWORD>(std::wcslen(buffer));
}

// The default loses its trailing spaces, all but a first character.
std::wstring TrimmedDefault(const wchar_t* byDefault) {
    std::wstring text = byDefault ? byDefault : L"";
    while (text.size() > 1 && text.back() == L' ') text.pop_back();
    return text;
}

}  // namespace

SettingsReadBatch::SettingsReadBatch() { ++s_Depth; }

SettingsReadBatch::~SettingsReadBatch() {
    if (--s_Depth == 0) ForgetSettingsReads();
}

DWORD ReadSettingsString(const wchar_t* section, const wchar_t* key, const wchar_t* byDefault, wchar_t* buffer,
                         DWORD chars) {
    // Key lists, section lists, the empty name and comment lines (which the
    // section read leaves out) keep their own rules.
    if (s_Depth == 0 || !section || !key || !*key || *key == L';' || !byDefault)
        return GetPrivateProfileStringW(section, key, byDefault, buffer, chars, g_Settings.IniPath.c_str());
    const Section& held = CachedSection(section);
    const auto found = held.firstByName.find(LowerCase(key));
    if (found != held.firstByName.end() && held.keys[found->second].hasValue)
        return CopyValue(held.keys[found->second].value.c_str(), buffer, chars);
    return CopyValue(TrimmedDefault(byDefault).c_str(), buffer, chars);
}

UINT ReadSettingsInt(const wchar_t* section, const wchar_t* key, INT byDefault) {
    if (s_Depth == 0) return GetPrivateProfileIntW(section, key, byDefault, g_Settings.IniPath.c_str());
    wchar_t text[30];
    if (ReadSettingsString(section, key, L"", text, 30) == 0) return static_cast<UINT>(byDefault);
    UNICODE_STRING string;
    string.Buffer = text;
    string.Length = static_cast<USHORT>(std::wcslen(text) * sizeof(wchar_t));
    string.MaximumLength = sizeof(text);
    ULONG value = 0;
    RtlUnicodeStringToInteger(&string, 0, &value);
    return value;
}

std::vector<std::wstring> ReadSettingsSectionLines(const wchar_t* section) {
    if (s_Depth == 0) return ReadLinesFromFile(section);
    // The batch's copy, which gives back each line as it was read.
    std::vector<std::wstring> lines;
    for (const Key& key : CachedSection(section).keys)
        lines.push_back(key.hasValue ? key.name + L"=" + key.value : key.name);
    return lines;
}

void ForgetSettingsReads() {
    s_Sections.clear();
    s_Path.clear();
}
