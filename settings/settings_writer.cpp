/*
 * Keeps one in-memory copy of the settings file's lines while edits are open and writes it back
 * whole when the outermost batch ends. Begin reads and decodes the file (UTF-16 of either order,
 * UTF-8 with its mark, or the ANSI code page) into s_Edit.lines. SetValue and ReplaceSection edit
 * those lines in place. End encodes them as UTF-16LE with CR LF, hands them to ReplaceFileWhole
 * and drops the reader's cached sections. WriteSettingsValue and WriteSettingsSection each open
 * their own batch, so a lone call reads, edits and writes in one go.
 */
#include "settings/settings_writer.h"

#include <windows.h>

#include "platform/system/system.h"
#include "settings/settings.h"
#include "settings/settings_reader.h"

namespace {

// Far beyond any settings file, even one keeping a very long playlist; a
// larger file is not ours and is never rewritten.
const LONGLONG kLargestSettingsFile = 256LL * 1024 * 1024;

// The state of the open edit. depth counts nested batches. path is the file read at the outermost
// Begin, so the write goes to the file that was read. readable false stops the write. changed is
// set by each edit.
struct OpenEdit {
    int depth = 0;
    std::wstring path;
    std::vector<std::wstring> lines;
    bool readable = false;
    bool changed = false;
};
OpenEdit s_Edit;
// Starts true; only an End that has a change to write sets it.
bool s_LastWriteSucceeded = true;

// '\r' counts as blank, so stray carriage returns left inside a line are trimmed like spaces.
bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r'; }

std::wstring Trimmed(const std::wstring& text, size_t begin, size_t end) {
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// Ordinal comparison ignoring case, with no locale rules.
bool SameName(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

// The name of a "[name]" line; false for any other line.
bool SectionNameOf(const std::wstring& line, std::wstring* name) {
    // For example "  [ Main ] ; x" trims to "[ Main ] ; x"; its last ']' is at index 7, so the
    // name is Trimmed(text, 1, 7), which is "Main". With no ']', the name runs to the end of the
    // line.
    const std::wstring text = Trimmed(line, 0, line.size());
    if (text.empty() || text[0] != L'[') return false;
    const size_t close = text.find_last_of(L']');
    *name = Trimmed(text, 1, close == std::wstring::npos || close == 0 ? text.size() : close);
    return true;
}

// The key a line inside a section names: the text before its '=', or the
// whole line when it has none, as the profile functions read it.
std::wstring KeyOf(const std::wstring& line) {
    const size_t equals = line.find(L'=');
    // For example "  Volume = 5" gives "Volume". A line with no '=' gives the whole trimmed line.
    return Trimmed(line, 0, equals == std::wstring::npos ? line.size() : equals);
}

bool IsBlankLine(const std::wstring& line) { return Trimmed(line, 0, line.size()).empty(); }

// The lines of section: its header's index and the index past its last
// line; false when the file has no such section.
bool FindSection(const std::vector<std::wstring>& lines, const std::wstring& section, size_t* header, size_t* end) {
    std::wstring name;
    for (size_t i = 0; i < lines.size(); ++i) {
        // Only the first section of that name is used. Its end is the next header line, so
        // trailing blank lines and comments belong to it.
        if (!SectionNameOf(lines[i], &name) || !SameName(name, section)) continue;
        size_t next = i + 1;
        while (next < lines.size() && !SectionNameOf(lines[next], &name)) ++next;
        *header = i;
        *end = next;
        return true;
    }
    return false;
}

// Past the last line of a section that is not blank: where a new key goes.
size_t EndOfContent(const std::vector<std::wstring>& lines, size_t header, size_t end) {
    while (end > header + 1 && IsBlankLine(lines[end - 1])) --end;
    return end;
}

void SetValue(std::vector<std::wstring>& lines, const std::wstring& section, const std::wstring& key,
              const std::wstring& value) {
    size_t header = 0, end = 0;
    // A missing section is appended at the end of the file, with no blank line before it.
    if (!FindSection(lines, section, &header, &end)) {
        lines.push_back(L"[" + section + L"]");
        lines.push_back(key + L"=" + value);
        return;
    }
    for (size_t i = header + 1; i < end; ++i) {
        const std::wstring stored = KeyOf(lines[i]);
        // Empty keys (blank lines) never match. The first match is rewritten with its stored
        // spelling, so "  Volume = 5" set to 7 becomes "Volume=7".
        if (!stored.empty() && SameName(stored, key)) {
            lines[i] = stored + L"=" + value;
            return;
        }
    }
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(EndOfContent(lines, header, end)), key + L"=" + value);
}

void ReplaceSection(std::vector<std::wstring>& lines, const std::wstring& section,
                    const std::vector<std::pair<std::wstring, std::wstring>>& keys) {
    std::vector<std::wstring> block;
    block.reserve(keys.size());
    for (const auto& key : keys) block.push_back(key.first + L"=" + key.second);
    size_t header = 0, end = 0;
    if (!FindSection(lines, section, &header, &end)) {
        // An empty list for a missing section adds nothing.
        if (block.empty()) return;
        lines.push_back(L"[" + section + L"]");
        lines.insert(lines.end(), block.begin(), block.end());
        return;
    }
    const auto first = lines.begin() + static_cast<std::ptrdiff_t>(header + 1);
    // Everything between the header and the last non-blank line goes, comments included. Trailing
    // blank lines stay as the separator.
    lines.erase(first, lines.begin() + static_cast<std::ptrdiff_t>(EndOfContent(lines, header, end)));
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(header + 1), block.begin(), block.end());
}

// The text of the file in its encoding: a UTF-16 mark of either order, the
// UTF-8 mark, or the ANSI code page.
bool DecodeFile(const std::vector<char>& bytes, std::wstring* text) {
    const size_t size = bytes.size();
    const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes.data());
    // A byte-order mark decides UTF-16. The mark itself is skipped, and an odd last byte is
    // dropped by the loop bound.
    if (size >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF))) {
        const bool bigEndian = b[0] == 0xFE;
        text->clear();
        text->reserve(size / 2);
        for (size_t i = 2; i + 1 < size; i += 2)
            text->push_back(static_cast<wchar_t>(bigEndian ? (b[i] << 8) | b[i + 1] : b[i] | (b[i + 1] << 8)));
        return true;
    }
    UINT codePage = CP_ACP;
    size_t start = 0;
    if (size >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        codePage = CP_UTF8;
        start = 3;
    }
    *text = BytesToWide(codePage, bytes.data() + start, size - start);
    // Bytes that do not convert: a file we cannot rewrite faithfully.
    return size == start || !text->empty();
}

std::vector<std::wstring> SplitLines(const std::wstring& text) {
    std::vector<std::wstring> lines;
    size_t start = 0;
    // "a\r\nb\n" gives "a" and "b". A last line without '\n' is kept, and empty text gives no
    // lines.
    while (start < text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        size_t cut = end;
        if (cut > start && text[cut - 1] == L'\r') --cut;
        lines.push_back(text.substr(start, cut - start));
        start = end + 1;
    }
    return lines;
}

// Reads the file into lines; a missing file is an empty one. False when an
// existing file cannot be read whole.
bool ReadLines(const std::wstring& path, std::vector<std::wstring>* lines) {
    lines->clear();
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // Only a missing file counts as empty. Any other failure, such as access or sharing, makes
        // the file unreadable, so End will not overwrite it.
        return error == ERROR_FILE_NOT_FOUND;
    }
    LARGE_INTEGER size{};
    // A file over kLargestSettingsFile is refused, which also keeps its size within the DWORD that
    // ReadFile takes.
    bool ok = GetFileSizeEx(file, &size) && size.QuadPart <= kLargestSettingsFile;
    std::vector<char> bytes;
    if (ok) {
        bytes.resize(static_cast<size_t>(size.QuadPart));
        DWORD read = 0;
        ok = bytes.empty() ||
             (ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) && read == bytes.size());
    }
    CloseHandle(file);
    std::wstring text;
    if (!ok || !DecodeFile(bytes, &text)) return false;
    *lines = SplitLines(text);
    return true;
}

std::vector<char> FileBytes(const std::vector<std::wstring>& lines) {
    // One unit for the mark plus each line's length and two for CR LF, doubled to bytes for the
    // reserve.
    size_t units = 1;
    for (const std::wstring& line : lines) units += line.size() + 2;
    std::vector<char> bytes;
    bytes.reserve(units * 2);
    auto put = [&bytes](wchar_t c) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>((c >> 8) & 0xFF));
    };
    // put writes the low byte first, so the mark lands as FF FE.
    put(0xFEFF);
    for (const std::wstring& line : lines) {
        for (wchar_t c : line) put(c);
        put(L'\r');
        put(L'\n');
    }
    return bytes;
}

void Begin() {
    // Only the outermost Begin reads the file. Nested ones just count.
    if (s_Edit.depth++ > 0) return;
    s_Edit.path = g_Settings.IniPath;
    s_Edit.changed = false;
    // An empty path leaves the copy unreadable, so nothing is written.
    s_Edit.readable = !s_Edit.path.empty() && ReadLines(s_Edit.path, &s_Edit.lines);
}

void End() {
    if (--s_Edit.depth > 0) return;
    if (s_Edit.changed) {
        // The reader's copies are dropped whenever edits were made, even when the write failed.
        s_LastWriteSucceeded = s_Edit.readable && ReplaceFileWhole(s_Edit.path, FileBytes(s_Edit.lines));
        ForgetSettingsReads();
    }
    // The lines are freed after each outermost batch, so the next Begin reads the file afresh.
    s_Edit.lines.clear();
    s_Edit.lines.shrink_to_fit();
}

}  // namespace

bool ReplaceFileWhole(const std::wstring& path, const std::vector<char>& bytes) {
    // The temporary file sits beside path. CREATE_ALWAYS overwrites a ".new" left from an earlier
    // attempt.
    const std::wstring temporary = path + L".new";
    HANDLE file =
        CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok =
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
    // The flush and close run even after a failed write, because ok comes after each call in the
    // &&.
    ok = FlushFileBuffers(file) && ok;
    ok = CloseHandle(file) && ok;
    ok = ok && MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    // On any failure the temporary file is removed, and path is not touched.
    if (!ok) DeleteFileW(temporary.c_str());
    return ok;
}

SettingsWriteBatch::SettingsWriteBatch() { Begin(); }
SettingsWriteBatch::~SettingsWriteBatch() { End(); }

void WriteSettingsValue(const wchar_t* section, const wchar_t* key, const std::wstring& value) {
    // Outside any batch this is the outermost one, so the edit is read and written at once. Inside
    // a batch it only edits the lines.
    SettingsWriteBatch batch;
    // The lines are edited even when the file was unreadable; End then declines the write.
    SetValue(s_Edit.lines, section, key, value);
    s_Edit.changed = true;
}

void WriteSettingsSection(const wchar_t* section, const std::vector<std::pair<std::wstring, std::wstring>>& keys) {
    SettingsWriteBatch batch;
    ReplaceSection(s_Edit.lines, section, keys);
    s_Edit.changed = true;
}

bool LastSettingsWriteSucceeded() { return s_LastWriteSucceeded; }
