// The extended-length form of a path, for file-system calls on paths that
// may be longer than MAX_PATH. Paths are kept and shown in their plain form;
// only the call itself gets the long form.
#pragma once

#include <string>

// "\\?\" + the full path (or "\\?\UNC\" + server and share) when the path is
// long enough that plain calls may refuse it; the path unchanged when it is
// short, already in that form, or cannot be made full.
std::wstring LongPathForm(const std::wstring& path);
