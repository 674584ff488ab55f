// The playlist kept between runs: with RememberState on, the entries, the
// current entry and the position in it are written to [Playlist] and
// [State] of the settings file at exit, and the next start without files
// rebuilds the playlist from them and resumes there. GUI thread only.
#pragma once

// Writes [Playlist] and [State] from the playlist as it stands; with
// RememberState off, an empty playlist state. Runs at shutdown, after the
// current entry's position has been remembered and before SaveSettings.
void SavePlaylistState();

// With RememberState on, rebuilds the playlist from the entries that still
// exist (URLs never do), opens the entry that was playing and seeks to its
// saved position. Runs once after the main window exists, only when the
// command line gave no files. Never writes.
void RestorePlaylistState();
