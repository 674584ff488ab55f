// Remembered positions, bookmarks and radio favourites.
#include <ctime>

#include "core/text_utils.h"
#include "storage/database.h"
#include "storage/statement.h"
#include "storage/stored_rows.h"

int64_t CurrentTime() { return static_cast<int64_t>(std::time(nullptr)); }

// Returns the connection's last insert rowid, narrowed to 32 bits.
int32_t FinishInsert(Statement& statement) {
    if (!statement.Prepared() || statement.Step() != SQLITE_DONE) return -1;
    return static_cast<int32_t>(sqlite3_last_insert_rowid(g_Database.Database));
}

bool FinishChange(Statement& statement) { return statement.Prepared() && statement.Step() == SQLITE_DONE; }

void SaveFilePosition(const std::wstring& path, double seconds) {
    // INSERT OR REPLACE replaces a row that breaks a uniqueness rule instead of failing. The step
    // result is not checked, so a failed save goes unnoticed.
    Statement statement("INSERT OR REPLACE INTO file_positions (path, position, last_updated) VALUES (?, ?, ?);");
    if (!statement.Prepared()) return;
    statement.BindText(1, path);
    statement.BindDouble(2, seconds);
    statement.BindInt64(3, CurrentTime());
    statement.Step();
}

double LoadFilePosition(const std::wstring& path) {
    Statement statement("SELECT position FROM file_positions WHERE path = ?;");
    // Returns 0.0 when there is no connection, when preparing fails or when no row has this path.
    if (!statement.Prepared()) return 0.0;
    statement.BindText(1, path);
    if (statement.Step() != SQLITE_ROW) return 0.0;
    return statement.Double(0);
}

// The file name of path, then " @ ", then the position as FormatDuration writes it.
std::wstring BookmarkDisplayText(const std::wstring& path, double seconds) {
    return GetFileNameFromPath(path) + L" @ " + FormatDuration(seconds);
}

int32_t AddBookmark(const std::wstring& path, double seconds) {
    // created is the current time in seconds, which GetBookmarks sorts by.
    Statement statement("INSERT INTO bookmarks (path, position, created) VALUES (?, ?, ?);");
    if (!statement.Prepared()) return -1;
    statement.BindText(1, path);
    statement.BindDouble(2, seconds);
    statement.BindInt64(3, CurrentTime());
    return FinishInsert(statement);
}

std::vector<Bookmark> GetBookmarks() {
    std::vector<Bookmark> bookmarks;
    // Newest first; among bookmarks made in the same second, the higher id comes first.
    Statement statement("SELECT id, path, position, created FROM bookmarks ORDER BY created DESC, id DESC;");
    if (!statement.Prepared()) return bookmarks;
    while (statement.Step() == SQLITE_ROW) {
        Bookmark bookmark;
        bookmark.id = statement.Int(0);
        bookmark.path = statement.Text(1);
        bookmark.positionSeconds = statement.Double(2);
        bookmark.created = statement.Int64(3);
        // The display text is built on each read and is never stored.
        bookmark.displayText = BookmarkDisplayText(bookmark.path, bookmark.positionSeconds);
        bookmarks.push_back(bookmark);
    }
    return bookmarks;
}

bool DeleteBookmark(int32_t id) {
    Statement statement("DELETE FROM bookmarks WHERE id = ?;");
    if (!statement.Prepared()) return false;
    statement.BindInt(1, id);
    return FinishChange(statement);
}

int32_t AddRadioFavorite(const std::wstring& name, const std::wstring& url) {
    Statement statement("INSERT INTO radio_favorites (name, url, created) VALUES (?, ?, ?);");
    if (!statement.Prepared()) return -1;
    statement.BindText(1, name);
    statement.BindText(2, url);
    statement.BindInt64(3, CurrentTime());
    return FinishInsert(statement);
}

std::vector<RadioFavorite> GetRadioFavorites() {
    std::vector<RadioFavorite> favorites;
    // Sorted by name ignoring case, which NOCASE applies to ASCII letters only; the result is
    // empty when preparing fails.
    Statement statement("SELECT id, name, url, created FROM radio_favorites ORDER BY name COLLATE NOCASE ASC;");
    if (!statement.Prepared()) return favorites;
    while (statement.Step() == SQLITE_ROW) {
        RadioFavorite favorite;
        favorite.id = statement.Int(0);
        favorite.name = statement.Text(1);
        favorite.url = statement.Text(2);
        favorite.created = statement.Int64(3);
        favorites.push_back(favorite);
    }
    return favorites;
}

bool DeleteRadioFavorite(int32_t id) {
    Statement statement("DELETE FROM radio_favorites WHERE id = ?;");
    if (!statement.Prepared()) return false;
    statement.BindInt(1, id);
    return FinishChange(statement);
}
