// The playlist readers on a big tree and a long playlist: the folder scan
// with Add Folder's sort, and an M3U read with its entries resolved.
//   playlist_bench.exe <folder> <file.m3u>
// Prints wall milliseconds (the file system works partly outside this
// process) and entries per second for each.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "playlists/playlists.h"

namespace {

void Report(const char* what, size_t entries, double ms) {
    std::printf("%-28s %8zu entries %10.1f ms %12.0f entries/s\n", what, entries, ms,
                ms > 0 ? entries * 1000.0 / ms : 0.0);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: playlist_bench <folder> <file.m3u>\n");
        return 2;
    }
    const std::wstring folder = argv[1];
    const std::wstring playlist = argv[2];

    // The first pass warms the file system's caches, as the native run's
    // own tree creation does for it.
    std::vector<std::wstring> warm;
    ScanFolderRecursive(folder, warm, 0);

    double start = NowMs();
    std::vector<std::wstring> files;
    ScanFolderRecursive(folder, files, 0);
    std::sort(files.begin(), files.end());
    Report("scan + sort", files.size(), NowMs() - start);

    start = NowMs();
    std::vector<std::wstring> entries = ReadPlaylistFile(playlist);
    Report("m3u read", entries.size(), NowMs() - start);
    return files.empty() || entries.empty() ? 1 : 0;
}
