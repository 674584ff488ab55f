// The playlist kept between runs: with RememberState on, the entries, the
// current entry and the position in it are written to [Playlist] and
// [State] of the settings file at exit and while it plays, and the next
// start without files rebuilds the playlist from them and resumes there.
// GUI thread only.
#pragma once

// Writes [Playlist] and [State] from the playlist as it stands; with
// RememberState off, an empty playlist state. Runs at shutdown, after the
// current entry's position has been remembered and before SaveSettings.
void SavePlaylistState();

// With RememberState on, writes [Playlist] and [State] as the exit would:
// whenever the playing entry's position is stored and whenever the playlist
// is replaced, so a kill or a power cut comes back to where a clean exit
// would have. Nothing with it off; the exit resets the sections then.
void KeepPlaylistStateCurrent();

// With RememberState on, rebuilds the playlist from the entries that still
// exist (URLs never do), opens the entry that was playing and seeks to its
// saved position. Runs once after the main window exists, only when the
// command line gave no files. Never writes.
void RestorePlaylistState();
