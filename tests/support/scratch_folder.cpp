#include "tests/support/scratch_folder.h"

#include <windows.h>

#include <stdexcept>
#include <string>
#include <system_error>

namespace {

std::filesystem::path g_folder;

std::filesystem::path MakeFreshFolder() {
    wchar_t temp[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    if (n == 0 || n > MAX_PATH) throw std::runtime_error("no temporary folder");
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        std::wstring name = L"corvanta-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                            std::to_wstring(GetTickCount64()) + L"-" + std::to_wstring(attempt);
        std::filesystem::path folder = std::filesystem::path(temp) / name;
        if (CreateDirectoryW(folder.c_str(), nullptr)) return folder;
        if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    throw std::runtime_error("cannot make a scratch folder");
}

}  // namespace

const std::filesystem::path& TestScratchFolder() {
    if (g_folder.empty()) g_folder = MakeFreshFolder();
    return g_folder;
}

void RemoveTestScratchFolder() {
    if (g_folder.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(g_folder, ignored);
    g_folder.clear();
}
