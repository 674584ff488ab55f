#pragma once
// A folder of the test program's own under the temporary folder, for the
// files its tests write. It is made fresh on first use and removed as the
// program ends. Wine hands out process ids again soon after a process ends,
// so a folder named by the id alone could still hold an earlier program's
// files; this one's name also carries the time it was made.
#include <filesystem>

const std::filesystem::path& TestScratchFolder();

// Called by the test main just before the program ends.
void RemoveTestScratchFolder();
