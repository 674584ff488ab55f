// The one writer of the settings file. Every part of the program that
// stores keys there (the settings, the hotkeys, the kept playlist, the effect
// sections) edits a copy of the file in memory; the file is then written
// whole, once: to a file beside it, flushed, and moved over it. A program
// ended during a save leaves the old file or the new one, never a cut one.
//
// The text is what the private-profile functions make of the same calls:
// UTF-16LE with its byte-order mark, CR LF line ends, a key changed in its
// own line, a new key after the last line of its section, a new section at
// the end of the file. Lines the edit does not touch (other sections,
// comments, blank lines) are kept as they are. Sections and keys are found
// ignoring case. Reading stays with the private-profile functions (see
// settings_reader.h).
// GUI thread only.
#pragma once

#include <string>
#include <utility>
#include <vector>

// Edits made while a batch is open are written together when the outermost
// batch ends. Batches nest, so the exit's savers make one write between
// them. An edit made outside any batch is written at once.
class SettingsWriteBatch {
  public:
    SettingsWriteBatch();
    ~SettingsWriteBatch();
    SettingsWriteBatch(const SettingsWriteBatch&) = delete;
    SettingsWriteBatch& operator=(const SettingsWriteBatch&) = delete;
};

// Sets key of section to value.
void WriteSettingsValue(const wchar_t* section, const wchar_t* key, const std::wstring& value);

// Makes keys (name and value, in this order) the whole content of section.
// An empty list leaves an existing section's name with nothing under it and
// adds no section.
void WriteSettingsSection(const wchar_t* section, const std::vector<std::pair<std::wstring, std::wstring>>& keys);

// Writes bytes to a file beside path, flushed to disk, and moves it over
// path in one step. False, with path as it was, when any step failed.
bool ReplaceFileWhole(const std::wstring& path, const std::vector<char>& bytes);

// Whether the last write of the file succeeded. When the file could not be
// read, or the new one could not be written or moved, the file on disk is
// left exactly as it was.
bool LastSettingsWriteSucceeded();
