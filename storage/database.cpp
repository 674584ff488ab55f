// The connection and the schema: the file is opened (and made) while the
// main window is created and closed when it is destroyed.
#include "storage/database.h"

#include <windows.h>

#include <sqlite3.h>

#include "core/text_utils.h"

DatabaseState g_Database;

namespace {

// A locked database is retried this long before a statement fails.
constexpr int kBusyTimeoutMs = 5000;

const char* const kJournalMode = "PRAGMA journal_mode=WAL;";
const char* const kCreateFilePositions =
    "CREATE TABLE IF NOT EXISTS file_positions (  path TEXT PRIMARY KEY,  position REAL,  last_updated INTEGER);";
const char* const kCreateOtherTables[] = {
    "CREATE TABLE IF NOT EXISTS bookmarks (  id INTEGER PRIMARY KEY AUTOINCREMENT,  path TEXT NOT NULL,  "
    "position REAL NOT NULL,  created INTEGER NOT NULL);",
    "CREATE TABLE IF NOT EXISTS radio_favorites (  id INTEGER PRIMARY KEY AUTOINCREMENT,  name TEXT NOT NULL,  "
    "url TEXT NOT NULL,  created INTEGER NOT NULL);",
    "CREATE TABLE IF NOT EXISTS scheduled_events (  id INTEGER PRIMARY KEY AUTOINCREMENT,  name TEXT NOT NULL,  "
    "action INTEGER NOT NULL,  source_type INTEGER NOT NULL,  source_path TEXT NOT NULL,  "
    "radio_station_id INTEGER DEFAULT 0,  scheduled_time INTEGER NOT NULL,  repeat_type INTEGER DEFAULT 0,  "
    "enabled INTEGER DEFAULT 1,  last_run INTEGER DEFAULT 0,  duration INTEGER DEFAULT 0,  "
    "stop_action INTEGER DEFAULT 0);",
};
// Bring a scheduled_events table of an older file up to date; on a current
// table they fail, which is expected.
const char* const kUpgradeScheduledEvents[] = {
    "ALTER TABLE scheduled_events ADD COLUMN duration INTEGER DEFAULT 0;",
    "ALTER TABLE scheduled_events ADD COLUMN stop_action INTEGER DEFAULT 0;",
};

// Runs a fixed statement; true on success. Its error text is freed.
bool Execute(const char* sql) {
    char* error = nullptr;
    const int result = sqlite3_exec(g_Database.Database, sql, nullptr, nullptr, &error);
    sqlite3_free(error);
    return result == SQLITE_OK;
}

}  // namespace

std::wstring DatabasePathForModule(const std::wstring& modulePath) {
    const size_t separator = modulePath.find_last_of(L"\\/");
    if (separator == std::wstring::npos) return modulePath + L"Corvanta.db";
    return modulePath.substr(0, separator + 1) + L"Corvanta.db";
}

bool OpenDatabase() {
    if (g_Database.Database != nullptr) return true;
    return OpenDatabaseFile(DatabasePathForModule(ModulePath(nullptr)));
}

bool OpenDatabaseFile(const std::wstring& path) {
    if (g_Database.Database != nullptr) return true;
    g_Database.DatabasePath = path;
    sqlite3* connection = nullptr;
    if (sqlite3_open(WideToUtf8(path).c_str(), &connection) != SQLITE_OK) {
        sqlite3_close(connection);
        g_Database.Database = nullptr;
        return false;
    }
    g_Database.Database = connection;
    sqlite3_busy_timeout(connection, kBusyTimeoutMs);
    // WAL at the default synchronous level (FULL): every insert that has
    // returned is on disk, so a killed player keeps its bookmarks.
    Execute(kJournalMode);
    if (!Execute(kCreateFilePositions)) {
        CloseDatabase();
        return false;
    }
    for (const char* sql : kCreateOtherTables) Execute(sql);
    for (const char* sql : kUpgradeScheduledEvents) Execute(sql);
    return true;
}

void CloseDatabase() {
    if (g_Database.Database == nullptr) return;
    sqlite3_close(g_Database.Database);
    g_Database.Database = nullptr;
}
