/*
 * Turns a path into its full form with GetFullPathNameW, returning it unchanged whenever either
 * call fails.
 */
#include "app/shell.h"

std::wstring MakeAbsolutePath(const std::wstring& path) {
    if (path.empty()) return path;
    DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return path;
    std::wstring full(needed, L'\0');
    DWORD written = GetFullPathNameW(path.c_str(), needed, &full[0], nullptr);
    // A fit returns fewer characters than needed, which counted the terminator; any other count
    // keeps the original path.
    if (written == 0 || written >= needed) return path;
    full.resize(written);
    return full;
}
