#pragma once
// Folders of a test program's own under the temporary folder. Wine hands out
// process ids again soon after a process ends, so a folder named by the id
// alone could still hold an earlier program's files; these names also carry
// the time and a count, and a folder is only taken when it is newly made.
#include <filesystem>
#include <string>

// A new, empty folder named "<prefix>-<process id>-<time>-<count>"; empty
// when none could be made.
std::wstring MakeFreshTempFolder(const std::wstring& prefix);

// The folder for the files the program's tests write: made on first use and
// removed as the program ends.
const std::filesystem::path& TestScratchFolder();

// Called by the test main just before the program ends.
void RemoveTestScratchFolder();
