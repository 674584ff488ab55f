// The extended-length form of a path, for file-system calls on paths that
// may be longer than MAX_PATH. Paths are kept and shown in their plain form;
// only the call itself gets the long form.
#pragma once

#include <string>

// "\\?\" + the full path (or "\\?\UNC\" + server and share) when the path is
// long enough that plain calls may refuse it; the path unchanged when it is
// short, already in that form, or cannot be made full.
std::wstring LongPathForm(const std::wstring& path);

// True when a file or folder exists at path, asked through its long form,
// so an entry deeper than MAX_PATH is found on a system without the
// long-path opt-in.
bool PathExists(const std::wstring& path);
