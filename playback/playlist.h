// The one playlist of the program: the entries in play order (wide local
// paths or URLs) and the entry that is current.
#pragma once

#include <string>
#include <vector>

struct Playlist {
    std::vector<std::wstring> entries;
    // -1 = none; a valid index runs from 0 to entries.size() - 1. Every
    // routine that replaces the entries sets it to -1 before it plays one, so
    // the position of the old entry is never stored under a path of the new
    // list.
    int currentIndex = -1;
};

inline Playlist g_Playlist;
