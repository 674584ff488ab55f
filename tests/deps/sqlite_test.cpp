// SQLite as the player's database uses it: a file, WAL journal, prepared
// statements with text, double and integer bindings, read back after the
// file was closed and opened again.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "tests/deps/signal.h"

namespace {

// Writes one row with UTF-8 text, a real and a 64-bit integer into a WAL database, closes it, then
// reopens the file and reads the same values back.
TEST(depsSqlite, RowSurvivesClosingAndReopeningTheFile) {
    const std::string path = deps_test::ScratchPath("positions.db");
    const std::string title = "K\xC3\xB6nig \xE2\x80\x94 Track 1";  // UTF-8 text

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // 1 means SQLite was compiled in serialized threading mode.
    ASSERT_EQ(sqlite3_threadsafe(), 1);
    // Waits up to 2000 ms for a lock instead of failing at once with SQLITE_BUSY.
    sqlite3_busy_timeout(db, 2000);
    sqlite3_stmt* mode = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode=WAL", -1, &mode, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(mode), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0)), "wal");
    sqlite3_finalize(mode);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE file_positions(id INTEGER PRIMARY KEY, path TEXT, pos REAL, n INTEGER)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);

    sqlite3_stmt* insert = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO file_positions(path, pos, n) VALUES(?, ?, ?)", -1, &insert, nullptr),
              SQLITE_OK);
    // SQLITE_TRANSIENT makes SQLite copy the text before the call returns.
    sqlite3_bind_text(insert, 1, title.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(insert, 2, 1234.5);
    // 5000000000 does not fit in 32 bits, so the 64-bit binding and column path is exercised.
    sqlite3_bind_int64(insert, 3, 5000000000LL);
    ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
    sqlite3_finalize(insert);
    const sqlite3_int64 id = sqlite3_last_insert_rowid(db);
    // The table is fresh, so its first rowid is 1.
    EXPECT_EQ(id, 1);
    // Close succeeds only once every statement is finalized, which is why each is finalized first.
    ASSERT_EQ(sqlite3_close(db), SQLITE_OK);

    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* select = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT path, pos, n FROM file_positions WHERE id = ?", -1, &select, nullptr),
              SQLITE_OK);
    sqlite3_bind_int64(select, 1, id);
    ASSERT_EQ(sqlite3_step(select), SQLITE_ROW);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sqlite3_column_text(select, 0))), title);
    EXPECT_DOUBLE_EQ(sqlite3_column_double(select, 1), 1234.5);
    EXPECT_EQ(sqlite3_column_int64(select, 2), 5000000000LL);
    // The id matches exactly one row, so a second step must report the end.
    EXPECT_EQ(sqlite3_step(select), SQLITE_DONE);
    sqlite3_finalize(select);
    EXPECT_EQ(sqlite3_close(db), SQLITE_OK);
}

}  // namespace
