// Corvanta.db beside a sandboxed program, opened by an end-to-end test with
// SQLite: the schema the program makes, for files prepared before it runs,
// and what the program stored, read after or while it runs.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/e2e.h"

// One row of scheduled_events, as the test writes and reads it.
struct StoredEvent {
    // Filled from the row when read; AddEvent leaves it out and lets AUTOINCREMENT choose.
    long long id = 0;
    std::wstring name;
    int action = 0;
    std::wstring sourcePath;
    long long scheduledTime = 0;
    int repeatType = 0;
    // True by default, like the column's DEFAULT 1.
    bool enabled = true;
    long long lastRun = 0;
    int duration = 0;
    int stopAction = 0;
};

// Owns one SQLite connection to a path for its whole lifetime, opened in the constructor and
// closed in the destructor. Each method prepares, steps and finalizes its own statement, so no
// statement stays open between calls, and every text crosses as UTF-8.
class Db {
  public:
    // A failed open is only recorded as a test failure; sqlite3_open still sets a handle, which
    // the destructor closes.
    explicit Db(const std::wstring& path) { EXPECT_EQ(sqlite3_open(E2eToUtf8(path).c_str(), &db_), SQLITE_OK); }
    ~Db() { sqlite3_close(db_); }
    void Exec(const std::string& sql) {
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        // The error text is allocated by SQLite and freed here; sqlite3_free accepts null when
        // there was no error.
        sqlite3_free(error);
    }
    // The stored position of a path; -1 when it has no row.
    double Position(const std::wstring& path) {
        sqlite3_stmt* statement = nullptr;
        // The path is bound as a parameter, never spliced into the SQL text.
        sqlite3_prepare_v2(db_, "SELECT position FROM file_positions WHERE path = ?;", -1, &statement, nullptr);
        const std::string utf8 = E2eToUtf8(path);
        // SQLITE_TRANSIENT makes SQLite copy the text, so utf8 may go before the statement is
        // stepped.
        sqlite3_bind_text(statement, 1, utf8.c_str(), -1, SQLITE_TRANSIENT);
        // -1 also comes back when prepare failed, since stepping a null statement does not yield a
        // row.
        const double position = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_double(statement, 0) : -1.0;
        sqlite3_finalize(statement);
        return position;
    }
    int Count(const char* table) {
        sqlite3_stmt* statement = nullptr;
        // The table name is spliced in because names cannot be bound; -1 when the query fails.
        sqlite3_prepare_v2(db_, (std::string("SELECT count(*) FROM ") + table + ";").c_str(), -1, &statement, nullptr);
        const int count = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : -1;
        sqlite3_finalize(statement);
        return count;
    }
    // The path and position of every bookmark, oldest id first.
    std::vector<std::pair<std::wstring, double>> Bookmarks() {
        std::vector<std::pair<std::wstring, double>> rows;
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db_, "SELECT path, position FROM bookmarks ORDER BY id;", -1, &statement, nullptr);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            rows.emplace_back(E2eFromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))),
                              sqlite3_column_double(statement, 1));
        }
        sqlite3_finalize(statement);
        return rows;
    }
    // created is stored as given, so a test can set a bookmark's time outright.
    void AddBookmark(const std::wstring& path, double seconds, long long created) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db_, "INSERT INTO bookmarks (path, position, created) VALUES (?, ?, ?);", -1, &statement,
                           nullptr);
        const std::string utf8 = E2eToUtf8(path);
        sqlite3_bind_text(statement, 1, utf8.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(statement, 2, seconds);
        sqlite3_bind_int64(statement, 3, created);
        EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE);
        sqlite3_finalize(statement);
    }
    // A file event; its id.
    long long AddEvent(const StoredEvent& event) {
        sqlite3_stmt* statement = nullptr;
        // source_type and radio_station_id are fixed at 0 in the SQL, so every row this adds has
        // the same source fields.
        sqlite3_prepare_v2(db_,
                           "INSERT INTO scheduled_events (name, action, source_type, source_path, radio_station_id, "
                           "scheduled_time, repeat_type, enabled, last_run, duration, stop_action) "
                           "VALUES (?, ?, 0, ?, 0, ?, ?, ?, ?, ?, ?);",
                           -1, &statement, nullptr);
        const std::string name = E2eToUtf8(event.name), path = E2eToUtf8(event.sourcePath);
        sqlite3_bind_text(statement, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(statement, 2, event.action);
        sqlite3_bind_text(statement, 3, path.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(statement, 4, event.scheduledTime);
        sqlite3_bind_int(statement, 5, event.repeatType);
        sqlite3_bind_int(statement, 6, event.enabled ? 1 : 0);
        sqlite3_bind_int64(statement, 7, event.lastRun);
        sqlite3_bind_int(statement, 8, event.duration);
        sqlite3_bind_int(statement, 9, event.stopAction);
        EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE);
        sqlite3_finalize(statement);
        // The id of the last row inserted on this connection; after a failed insert it is an
        // earlier row's id, or 0 if none.
        return sqlite3_last_insert_rowid(db_);
    }
    // Every scheduled event, by id.
    std::vector<StoredEvent> Events() {
        std::vector<StoredEvent> rows;
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db_,
                           "SELECT id, name, action, source_path, scheduled_time, repeat_type, enabled, last_run, "
                           "duration, stop_action FROM scheduled_events ORDER BY id;",
                           -1, &statement, nullptr);
        // One StoredEvent per row, columns read by their position in the SELECT.
        while (sqlite3_step(statement) == SQLITE_ROW) {
            StoredEvent event;
            event.id = sqlite3_column_int64(statement, 0);
            event.name = E2eFromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)));
            event.action = sqlite3_column_int(statement, 2);
            event.sourcePath = E2eFromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 3)));
            event.scheduledTime = sqlite3_column_int64(statement, 4);
            event.repeatType = sqlite3_column_int(statement, 5);
            event.enabled = sqlite3_column_int(statement, 6) != 0;
            event.lastRun = sqlite3_column_int64(statement, 7);
            event.duration = sqlite3_column_int(statement, 8);
            event.stopAction = sqlite3_column_int(statement, 9);
            rows.push_back(event);
        }
        sqlite3_finalize(statement);
        return rows;
    }

  private:
    sqlite3* db_ = nullptr;
};

// The schema the program makes, for files the test prepares before it runs.
inline void MakeSchema(Db& db) {
    // The file_positions table keys on the path alone, so one row per path.
    db.Exec("CREATE TABLE file_positions (  path TEXT PRIMARY KEY,  position REAL,  last_updated INTEGER);");
    db.Exec(
        "CREATE TABLE bookmarks (  id INTEGER PRIMARY KEY AUTOINCREMENT,  path TEXT NOT NULL,  "
        "position REAL NOT NULL,  created INTEGER NOT NULL);");
    // Already carries duration and stop_action, so a prepared file has nothing left to upgrade.
    db.Exec(
        "CREATE TABLE scheduled_events (  id INTEGER PRIMARY KEY AUTOINCREMENT,  name TEXT NOT NULL,  "
        "action INTEGER NOT NULL,  source_type INTEGER NOT NULL,  source_path TEXT NOT NULL,  "
        "radio_station_id INTEGER DEFAULT 0,  scheduled_time INTEGER NOT NULL,  repeat_type INTEGER DEFAULT 0,  "
        "enabled INTEGER DEFAULT 1,  last_run INTEGER DEFAULT 0,  duration INTEGER DEFAULT 0,  "
        "stop_action INTEGER DEFAULT 0);");
}
