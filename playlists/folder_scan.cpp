// Folder scans over the file system's enumeration.
#include <windows.h>

#include <cwchar>

#include "core/text_utils.h"
#include "platform/files/long_path.h"
#include "playlists/playlists.h"

namespace {

// The start folder is level 0; 32 levels below it are read.
constexpr int kMaxScanDepth = 32;

bool IsDotEntry(const wchar_t* name) { return wcscmp(name, L".") == 0 || wcscmp(name, L"..") == 0; }

// Opens the enumeration of pattern, through its long form when it is long.
// The basic information level skips the 8.3 names, and large fetches cut the
// calls into the file system on big folders.
HANDLE FindFirst(const std::wstring& pattern, WIN32_FIND_DATAW* data) {
    return FindFirstFileExW(LongPathForm(pattern).c_str(), FindExInfoBasic, data, FindExSearchNameMatch, nullptr,
                            FIND_FIRST_EX_LARGE_FETCH);
}

}  // namespace

void ScanFolderRecursive(const std::wstring& folder, std::vector<std::wstring>& out, int depth) {
    if (depth > kMaxScanDepth) return;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirst(JoinPath(folder, L"*"), &data);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        if (IsDotEntry(data.cFileName)) continue;
        // Links and junctions are never followed: a junction to an ancestor
        // would loop.
        if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;
        std::wstring path = JoinPath(folder, data.cFileName);
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            ScanFolderRecursive(path, out, depth + 1);
        } else if (IsAudioExtension(ExtensionOf(path))) {
            out.push_back(std::move(path));
        }
    } while (FindNextFileW(find, &data));
    FindClose(find);
}

int ExpandFileToFolder(const std::wstring& file, std::vector<std::wstring>& out) {
    out.clear();
    size_t separator = file.find_last_of(L"\\/");
    if (separator == std::wstring::npos) {
        out.push_back(file);
        return 0;
    }
    const std::wstring folder = file.substr(0, separator + 1);
    const std::wstring name = file.substr(separator + 1);
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirst(folder + L"*", &data);
    if (find == INVALID_HANDLE_VALUE) {
        out.push_back(file);
        return 0;
    }
    std::vector<std::wstring> files;
    do {
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        // Links to files are listed like the files.
        if (IsAudioExtension(ExtensionOf(data.cFileName))) files.push_back(folder + data.cFileName);
    } while (FindNextFileW(find, &data));
    FindClose(find);
    int position = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        if (_wcsicmp(GetFileNameFromPath(files[i]).c_str(), name.c_str()) == 0) {
            position = static_cast<int>(i);
            break;
        }
    }
    out = std::move(files);
    return position;
}
