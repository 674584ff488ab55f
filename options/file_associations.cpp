#include "options/file_associations.h"

#include <shlobj.h>

#include <cwchar>

#include "platform/system/system.h"
#include "resources/dialog_ids.h"

const FileTypeAssociation FileTypeTable[16] = {
    {L".mp3", IDC_ASSOC_MP3},   {L".wav", IDC_ASSOC_WAV},   {L".ogg", IDC_ASSOC_OGG},
    {L".flac", IDC_ASSOC_FLAC}, {L".m4a", IDC_ASSOC_M4A},   {L".wma", IDC_ASSOC_WMA},
    {L".aac", IDC_ASSOC_AAC},   {L".opus", IDC_ASSOC_OPUS}, {L".aiff", IDC_ASSOC_AIFF},
    {L".ape", IDC_ASSOC_APE},   {L".wv", IDC_ASSOC_WV},     {L".mid", IDC_ASSOC_MID},
    {L".midi", IDC_ASSOC_MIDI}, {L".m3u", IDC_ASSOC_M3U},   {L".m3u8", IDC_ASSOC_M3U8},
    {L".pls", IDC_ASSOC_PLS},
};

namespace {

const wchar_t kUserClasses[] = L"Software\\Classes";
const wchar_t kProgId[] = L"Corvanta.AudioFile";
const wchar_t kDescription[] = L"Corvanta Audio File";
const wchar_t kOpenCommandKey[] = L"Corvanta.AudioFile\\shell\\open\\command";

// An extension names one key right under the classes key; anything else
// (no dot, a path into another key) is refused.
bool IsExtensionName(const wchar_t* extension) {
    return extension != nullptr && extension[0] == L'.' && extension[1] != 0 && !std::wcschr(extension, L'\\');
}

// Whether the default value of classes\subkey is the text expected: only a
// REG_SZ counts (an expandable or binary value is some other program's
// doing), and only its text up to a terminator inside what was read.
bool DefaultValueIs(HKEY classes, const wchar_t* subkey, const wchar_t* expected) {
    wchar_t text[64];  // longer than any text compared here
    DWORD size = sizeof text;
    if (RegGetValueW(classes, subkey, nullptr, RRF_RT_REG_SZ | RRF_NOEXPAND, nullptr, text, &size) != ERROR_SUCCESS)
        return false;
    const size_t length = wcsnlen(text, size / sizeof(wchar_t));
    return std::wstring(text, length) == expected;
}

// Creates classes\subkey as needed and sets its default value, the
// terminating zero included in the stored size.
bool WriteDefaultValue(HKEY classes, const wchar_t* subkey, const std::wstring& text) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(classes, subkey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    const DWORD bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
    const bool written =
        RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), bytes) == ERROR_SUCCESS;
    RegCloseKey(key);
    return written;
}

// Every step is tried even when one before it failed.
bool Associate(HKEY classes, const wchar_t* extension, const std::wstring& programPath) {
    const std::wstring command = L"\"" + programPath + L"\" \"%1\"";
    bool written = WriteDefaultValue(classes, extension, kProgId);
    written = WriteDefaultValue(classes, kProgId, kDescription) && written;
    written = WriteDefaultValue(classes, kOpenCommandKey, command) && written;
    return written;
}

// Takes only our default value: other programs' values and subkeys (an
// OpenWithProgids list, say) stay, and so does the key while it holds any.
// The ProgID key stays too, as other extensions may name it.
bool Dissociate(HKEY classes, const wchar_t* extension) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(classes, extension, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key) != ERROR_SUCCESS) return false;
    const bool deleted = RegDeleteValueW(key, nullptr) == ERROR_SUCCESS;
    DWORD subkeys = 1, values = 1;
    const bool empty = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                                        nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
                       subkeys == 0 && values == 0;
    RegCloseKey(key);
    if (deleted && empty) RegDeleteKeyW(classes, extension);
    return deleted;
}

}  // namespace

bool IsExtensionAssociatedIn(HKEY classes, const wchar_t* extension) {
    return IsExtensionName(extension) && DefaultValueIs(classes, extension, kProgId);
}

bool SetExtensionAssociationIn(HKEY classes, const wchar_t* extension, bool associate,
                               const std::wstring& programPath) {
    if (!IsExtensionName(extension)) return false;
    bool done;
    if (associate) {
        // Without the program's whole path there is no command to write.
        if (programPath.empty()) return false;
        done = Associate(classes, extension, programPath);
    } else {
        if (!DefaultValueIs(classes, extension, kProgId)) return true;
        done = Dissociate(classes, extension);
    }
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
    return done;
}

bool IsExtensionAssociated(const wchar_t* extension) {
    HKEY classes = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kUserClasses, 0, KEY_READ, &classes) != ERROR_SUCCESS) return false;
    const bool associated = IsExtensionAssociatedIn(classes, extension);
    RegCloseKey(classes);
    return associated;
}

bool SetExtensionAssociation(const wchar_t* extension, bool associate) {
    HKEY classes = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kUserClasses, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &classes,
                        nullptr) != ERROR_SUCCESS)
        return false;
    const bool done = SetExtensionAssociationIn(classes, extension, associate, ModulePath(nullptr));
    RegCloseKey(classes);
    return done;
}
