/*
 * Makes uniquely named folders under the temporary folder, and the one scratch folder the test
 * program shares. MakeFreshTempFolder retries with a new count only when the name is already
 * taken. TestScratchFolder makes its folder on first call and caches it in g_folder until
 * RemoveTestScratchFolder deletes it and clears the cache; a later call would then make a new
 * folder.
 */
#include "tests/support/scratch_folder.h"

#include <windows.h>

#include <stdexcept>
#include <system_error>

namespace {

std::filesystem::path g_folder;

}  // namespace

std::wstring MakeFreshTempFolder(const std::wstring& prefix) {
    static unsigned counter = 0;
    wchar_t temp[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    if (n == 0 || n > MAX_PATH) return std::wstring();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::wstring folder = std::wstring(temp) + prefix + L"-" + std::to_wstring(GetCurrentProcessId()) +
                                    L"-" + std::to_wstring(GetTickCount64() % 1000000) + L"-" +
                                    std::to_wstring(++counter);
        if (CreateDirectoryW(folder.c_str(), nullptr)) return folder;
        // Any other error, such as a missing temporary folder, ends the tries at once.
        if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    return std::wstring();
}

const std::filesystem::path& TestScratchFolder() {
    if (g_folder.empty()) {
        const std::wstring folder = MakeFreshTempFolder(L"corvanta-test");
        if (folder.empty()) throw std::runtime_error("cannot make a scratch folder");
        g_folder = folder;
    }
    return g_folder;
}

void RemoveTestScratchFolder() {
    if (g_folder.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(g_folder, ignored);
    g_folder.clear();
}
