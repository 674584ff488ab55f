// Where the settings file lives and the encoding it is kept in.
#include "settings/settings.h"

#include <windows.h>

#include <vector>

#include "platform/system/system.h"
#include "settings/settings_reader.h"
#include "settings/settings_writer.h"

namespace {

const wchar_t kSettingsFileName[] = L"Corvanta.ini";

// A settings file is a few kilobytes; anything far larger is not one we
// wrote, and is left as it is rather than read into memory.
const DWORD kLargestConvertedFile = 4 * 1024 * 1024;

bool ReadWholeFile(const std::wstring& path, std::vector<char>& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size;
    bool ok = GetFileSizeEx(file, &size) && size.QuadPart <= kLargestConvertedFile;
    if (ok) {
        bytes.resize(static_cast<size_t>(size.QuadPart));
        DWORD read = 0;
        ok = bytes.empty() ||
             (ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) && read == bytes.size());
    }
    CloseHandle(file);
    return ok;
}

// True when the file begins with a UTF-16 byte-order mark of either order.
bool StartsWithUtf16Mark(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    unsigned char mark[2] = {};
    DWORD read = 0;
    bool ok = ReadFile(file, mark, 2, &read, nullptr) && read == 2 &&
              ((mark[0] == 0xFF && mark[1] == 0xFE) || (mark[0] == 0xFE && mark[1] == 0xFF));
    CloseHandle(file);
    return ok;
}

bool WriteNewFile(const std::wstring& path, DWORD disposition, const std::vector<char>& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok =
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
    ok = CloseHandle(file) && ok;
    return ok;
}

// The bytes of a UTF-16LE file holding text: the byte-order mark, then text.
std::vector<char> Utf16FileBytes(const std::wstring& text) {
    std::vector<char> bytes = {'\xFF', '\xFE'};
    for (wchar_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>((c >> 8) & 0xFF));
    }
    return bytes;
}

// Rewrites an ANSI or UTF-8 settings file as UTF-16LE with the same text,
// decoded as the private-profile functions decode it, through the writer's
// own replacement, so a failure or a power cut leaves the old file.
void ConvertToUtf16(const std::wstring& path, const std::vector<char>& bytes) {
    UINT codePage = CP_ACP;
    size_t start = 0;
    if (bytes.size() >= 3 && bytes[0] == '\xEF' && bytes[1] == '\xBB' && bytes[2] == '\xBF') {
        codePage = CP_UTF8;
        start = 3;
    }
    size_t inputLength = bytes.size() - start;
    std::wstring text = BytesToWide(codePage, bytes.data() + start, inputLength);
    // Bytes that do not convert leave the file as it is.
    if (inputLength > 0 && text.empty()) return;
    ReplaceFileWhole(path, Utf16FileBytes(text));
    ForgetSettingsReads();
}

}  // namespace

std::wstring ReadSettingsText(const wchar_t* section, const wchar_t* key, const wchar_t* byDefault) {
    std::vector<wchar_t> buffer(260);
    for (;;) {
        const DWORD length =
            ReadSettingsString(section, key, byDefault, buffer.data(), static_cast<DWORD>(buffer.size()));
        // The functions fill the buffer to its last character but one when
        // the value does not fit.
        if (length + 1 < buffer.size() || buffer.size() >= (1u << 20)) return std::wstring(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
    }
}

std::wstring SettingsPathForModule(const std::wstring& modulePath) {
    size_t separator = modulePath.find_last_of(L"\\/");
    if (separator == std::wstring::npos) return modulePath + kSettingsFileName;
    return modulePath.substr(0, separator + 1) + kSettingsFileName;
}

void PrepareSettingsFileForWriting() {
    const std::wstring& path = g_Settings.IniPath;
    if (path.empty()) return;
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        // CREATE_NEW: a file that appeared meanwhile is never overwritten.
        WriteNewFile(path, CREATE_NEW, Utf16FileBytes(std::wstring()));
        return;
    }
    if (StartsWithUtf16Mark(path)) return;
    std::vector<char> bytes;
    if (ReadWholeFile(path, bytes)) ConvertToUtf16(path, bytes);
}
