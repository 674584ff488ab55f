// The database on a real SQLite file in a folder of the test's own: the
// schema and its upgrade of an older file, every operation, the list texts
// and what happens without a connection.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <windows.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "core/text_utils.h"
#include "storage/database.h"

namespace {

// A fresh folder per test; the connection is closed and the folder removed
// at the end.
class DatabaseTest : public ::testing::Test {
  protected:
    // Folder named after the test and the process id, so separate processes never share it; any
    // leftover is removed before it is made again, and path_ is only a name until some connection
    // creates the file.
    void SetUp() override {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = std::filesystem::temp_directory_path() /
                  (std::string("corvanta-db-") + test->name() + "-" + std::to_string(GetCurrentProcessId()));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        path_ = (folder_ / "Corvanta.db").wstring();
    }
    void TearDown() override {
        // Closes the program's global connection as well, since either handle left open would keep
        // remove_all from removing the file.
        CloseDatabase();
        CloseRaw();  // an open file would keep the folder from being removed
        std::error_code ignored;
        // The error_code overload keeps a folder that cannot be removed from throwing out of
        // TearDown.
        std::filesystem::remove_all(folder_, ignored);
    }

    // A second, raw connection to the same file: for preparing old files and
    // for looking at what the operations stored.
    sqlite3* Raw() {
        // Opened lazily, so a test can build an older file through this connection before the
        // program opens anything, and CloseRaw can reopen later.
        if (raw_ == nullptr) {
            EXPECT_EQ(sqlite3_open(WideToUtf8(path_).c_str(), &raw_), SQLITE_OK);
        }
        return raw_;
    }
    void CloseRaw() {
        // sqlite3_close is a no-op on a null handle, so this also runs when Raw was never called.
        sqlite3_close(raw_);
        raw_ = nullptr;
    }
    void Exec(const char* sql) {
        char* error = nullptr;
        // An ASSERT in a void helper only returns from Exec; the calling test carries on after the
        // failure is recorded.
        ASSERT_EQ(sqlite3_exec(Raw(), sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    }
    // The first column of every row of a query, as text.
    std::vector<std::string> Column(const char* sql) {
        std::vector<std::string> values;
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(Raw(), sql, -1, &statement, nullptr), SQLITE_OK) << sql;
        // If prepare failed the statement is null, the loop never runs and an empty list comes
        // back; a NULL cell is shown as the text <null>.
        while (statement != nullptr && sqlite3_step(statement) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(statement, 0);
            values.push_back(text ? reinterpret_cast<const char*>(text) : "<null>");
        }
        sqlite3_finalize(statement);
        return values;
    }

    // The test's own folder, removed whole in TearDown.
    std::filesystem::path folder_;
    std::wstring path_;
    // The second connection, or null while none is open.
    sqlite3* raw_ = nullptr;
};

TEST_F(DatabaseTest, FreshFileGetsTheFourTablesAndReopeningKeepsThem) {
    ASSERT_TRUE(OpenDatabaseFile(path_));
    EXPECT_EQ(g_Database.DatabasePath, path_);
    // Stores one row so the reopen below has data to find.
    ASSERT_GE(AddBookmark(L"C:\\Audio\\Book.mp3", 12.0), 1);
    CloseDatabase();
    // The NOT LIKE filter drops internal tables such as sqlite_sequence, which AUTOINCREMENT
    // creates.
    EXPECT_EQ(Column("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name;"),
              (std::vector<std::string>{"bookmarks", "file_positions", "radio_favorites", "scheduled_events"}));
    CloseRaw();

    // The second open finds every table; the two column upgrades fail on the
    // current table and that does not fail the open.
    ASSERT_TRUE(OpenDatabaseFile(path_));
    EXPECT_TRUE(OpenDatabaseFile(path_)) << "an open connection counts as opened";
    EXPECT_EQ(GetBookmarks().size(), 1u);
    // Twelve columns: the ten of the older layout plus duration and stop_action.
    EXPECT_EQ(Column("SELECT name FROM pragma_table_info('scheduled_events');").size(), 12u);
}

TEST_F(DatabaseTest, JournalIsWalAndEveryCommitReachesTheDisk) {
    ASSERT_TRUE(OpenDatabaseFile(path_));
    sqlite3_stmt* statement = nullptr;
    // Reads the program's own connection rather than Raw(), because synchronous is a setting of
    // each connection, not of the file.
    ASSERT_EQ(sqlite3_prepare_v2(g_Database.Database, "PRAGMA journal_mode;", -1, &statement, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "wal");
    sqlite3_finalize(statement);
    ASSERT_EQ(sqlite3_prepare_v2(g_Database.Database, "PRAGMA synchronous;", -1, &statement, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    // In SQLite's numbering 0 is OFF, 1 NORMAL, 2 FULL and 3 EXTRA.
    EXPECT_EQ(sqlite3_column_int(statement, 0), 2) << "synchronous must stay FULL";
    sqlite3_finalize(statement);
}

TEST_F(DatabaseTest, OldScheduledEventsTableGainsDurationAndStopActionAndKeepsItsRows) {
    // Builds the ten-column layout without duration and stop_action on the raw connection, so the
    // program's open meets an older file and must add them.
    Exec(
        "CREATE TABLE scheduled_events (  id INTEGER PRIMARY KEY AUTOINCREMENT,  name TEXT NOT NULL,  "
        "action INTEGER NOT NULL,  source_type INTEGER NOT NULL,  source_path TEXT NOT NULL,  "
        "radio_station_id INTEGER DEFAULT 0,  scheduled_time INTEGER NOT NULL,  repeat_type INTEGER DEFAULT 0,  "
        "enabled INTEGER DEFAULT 1,  last_run INTEGER DEFAULT 0);");
    Exec(
        "INSERT INTO scheduled_events (name, action, source_type, source_path, scheduled_time, repeat_type) "
        "VALUES ('Morning', 1, 0, 'C:\\News.mp3', 1000, 1), ('Evening', 0, 1, 'http://radio', 2000, 2);");
    CloseRaw();

    ASSERT_TRUE(OpenDatabaseFile(path_));
    const std::vector<ScheduledEvent> events = GetScheduledEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].name, L"Morning");
    EXPECT_EQ(events[0].sourcePath, L"C:\\News.mp3");
    // Rows from before the upgrade keep their values: stored action 1 reads back as
    // ScheduleActionRecord and repeat_type 2 as RepeatWeekly.
    EXPECT_EQ(events[0].action, ScheduleActionRecord);
    EXPECT_EQ(events[1].name, L"Evening");
    EXPECT_EQ(events[1].repeatType, RepeatWeekly);
    for (const ScheduledEvent& event : events) {
        // The added columns' defaults fill the old rows.
        EXPECT_EQ(event.durationMinutes, 0);
        EXPECT_EQ(event.stopAction, StopPlaybackAndRecording);
    }
    // The upgraded table takes the new columns like a fresh one.
    const int32_t id = AddScheduledEvent(L"Late", ScheduleActionPlay, ScheduleSourceFile, L"C:\\Late.mp3", 0, 3000,
                                         RepeatOnce, true, 45, StopRecordingOnly);
    // At least 3, because AUTOINCREMENT never hands out the two ids already used.
    ASSERT_GE(id, 3);
    EXPECT_EQ(GetScheduledEvents().back().durationMinutes, 45);
    EXPECT_EQ(GetScheduledEvents().back().stopAction, StopRecordingOnly);
}

TEST_F(DatabaseTest, FilePositionIsReplacedAndUnknownPathsGiveZero) {
    ASSERT_TRUE(OpenDatabaseFile(path_));
    EXPECT_EQ(LoadFilePosition(L"C:\\Audio\\Never.mp3"), 0.0);
    SaveFilePosition(L"C:\\Audio\\Book.mp3", 40.25);
    // Backdates the stored time so the second save's own timestamp can be told apart from the
    // first.
    Exec("UPDATE file_positions SET last_updated = 5;");
    SaveFilePosition(L"C:\\Audio\\Book.mp3", 1234.5);
    EXPECT_EQ(LoadFilePosition(L"C:\\Audio\\Book.mp3"), 1234.5);
    // A second save of the same path leaves one row, so it replaces rather than adds.
    EXPECT_EQ(Column("SELECT count(*) FROM file_positions;"), std::vector<std::string>{"1"});
    const long long written = std::stoll(Column("SELECT last_updated FROM file_positions;").at(0));
    // Sixty seconds of slack for a slow run; the backdated 5 would fail this.
    EXPECT_GE(written, static_cast<long long>(std::time(nullptr)) - 60) << "the later save's time is kept";
    // The key is the path exactly as given.
    EXPECT_EQ(LoadFilePosition(L"c:\\audio\\book.mp3"), 0.0);
}

TEST_F(DatabaseTest, BookmarksComeBackNewestFirstWithTheirListTexts) {
    ASSERT_TRUE(OpenDatabaseFile(path_));
    // 3725.9 seconds is 1 h 2 min 5.9 s and lists as 1:02:05, and 59.5 lists as 0:59, so fractions
    // are cut, not rounded; hours appear only when there are any.
    const int32_t first = AddBookmark(L"C:\\Audio\\Book.mp3", 3725.9);
    const int32_t second = AddBookmark(L"C:\\Audio\\Book.mp3", 59.5);
    const int32_t third = AddBookmark(L"http://host/show?id=3", 7.0);
    ASSERT_GE(first, 0);
    // The three inserts follow each other on one connection, so their ids are consecutive.
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(third, first + 2);
    // Distinct creation times, out of id order, so the order is the time's.
    Exec(("UPDATE bookmarks SET created = 300 WHERE id = " + std::to_string(first) + ";").c_str());
    Exec(("UPDATE bookmarks SET created = 100 WHERE id = " + std::to_string(second) + ";").c_str());
    Exec(("UPDATE bookmarks SET created = 200 WHERE id = " + std::to_string(third) + ";").c_str());

    const std::vector<Bookmark> bookmarks = GetBookmarks();
    ASSERT_EQ(bookmarks.size(), 3u);
    EXPECT_EQ(bookmarks[0].id, first);
    // The text uses the part after the last slash, so a URL keeps its query, show?id=3.
    EXPECT_EQ(bookmarks[0].displayText, L"Book.mp3 @ 1:02:05");
    EXPECT_EQ(bookmarks[0].positionSeconds, 3725.9);
    EXPECT_EQ(bookmarks[0].created, 300);
    EXPECT_EQ(bookmarks[1].id, third);
    EXPECT_EQ(bookmarks[1].displayText, L"show?id=3 @ 0:07");
    EXPECT_EQ(bookmarks[2].id, second);
    EXPECT_EQ(bookmarks[2].displayText, L"Book.mp3 @ 0:59");

    // Success means the statement ran, not that a row was removed.
    EXPECT_TRUE(DeleteBookmark(third));
    EXPECT_TRUE(DeleteBookmark(third)) << "a delete that matches nothing still completes";
    ASSERT_EQ(GetBookmarks().size(), 2u);
    EXPECT_EQ(GetBookmarks()[1].id, second);
}

// Bookmarks made within one second share their creation time: the later
// one, with the higher id, still comes first.
TEST_F(DatabaseTest, BookmarksOfTheSameSecondListTheLaterFirst) {
    ASSERT_TRUE(OpenDatabaseFile(path_));
    const int32_t first = AddBookmark(L"C:\\Audio\\Book.mp3", 10.0);
    const int32_t second = AddBookmark(L"C:\\Audio\\Book.mp3", 20.0);
    const int32_t third = AddBookmark(L"C:\\Audio\\Other.mp3", 30.0);
    ASSERT_GE(first, 0);
    // All three get the same time, then the third moves back to 400; the first two now tie and
    // only the id can order them, second before first.
    Exec("UPDATE bookmarks SET created = 500;");
    Exec(("UPDATE bookmarks SET created = 400 WHERE id = " + std::to_string(third) + ";").c_str());
    const std::vector<Bookmark> bookmarks = GetBookmarks();
    ASSERT_EQ(bookmarks.size(), 3u);
    EXPECT_EQ(bookmarks[0].id, second);
    EXPECT_EQ(bookmarks[1].id, first);
    EXPECT_EQ(bookmarks[2].id, third) << "an older second still comes after";
}

TEST_F(DatabaseTest, FavouritesAreOrderedByNameWithoutRegardToCase) {
    ASSERT_TRUE(OpenDatabaseFile(path_));
    // beta is added first, so an order by id would list it first, not last.
    const int32_t beta = AddRadioFavorite(L"beta", L"http://b/");
    ASSERT_GE(AddRadioFavorite(L"Alpha", L"http://a/"), 0);
    ASSERT_GE(AddRadioFavorite(L"alpha2", L"http://a2/"), 0);
    std::vector<RadioFavorite> favorites = GetRadioFavorites();
    ASSERT_EQ(favorites.size(), 3u);
    EXPECT_EQ(favorites[0].name, L"Alpha");
    EXPECT_EQ(favorites[0].url, L"http://a/");
    EXPECT_EQ(favorites[1].name, L"alpha2");
    EXPECT_EQ(favorites[2].name, L"beta");
    EXPECT_EQ(favorites[2].id, beta);
    // Created is stamped at insert, within a minute of now.
    EXPECT_GE(favorites[2].created, static_cast<int64_t>(std::time(nullptr)) - 60);

    EXPECT_TRUE(DeleteRadioFavorite(beta));
    favorites = GetRadioFavorites();
    ASSERT_EQ(favorites.size(), 2u);
    EXPECT_EQ(favorites[1].name, L"alpha2");
}

// Seconds since 1970 of a local date and time.
int64_t LocalTime(int year, int month, int day, int hour, int minute) {
    // tm_isdst -1 lets mktime decide whether daylight saving applies, so the seconds match the
    // local wall-clock time the list texts show.
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&local));
}

TEST_F(DatabaseTest, ScheduledEventsListInTimeOrderWithTheirTexts) {
    ASSERT_TRUE(OpenDatabaseFile(path_));
    // A fixed local date and time, so the expected texts do not change from one machine's time
    // zone to another's.
    const int64_t march = LocalTime(2026, 3, 1, 7, 30);
    struct Case {
        const wchar_t* name;
        int32_t action;
        int32_t repeat;
        bool enabled;
        int32_t minutes;
        int64_t time;
        const wchar_t* text;
    };
    // Odd uses action 7 and repeat 9, neither of them a known value, and gets Unknown for both;
    // minutes 0 drops the [N min] suffix.
    const Case cases[] = {
        {L"News", ScheduleActionRecord, RepeatDaily, true, 30, march,
         L"[On] News - Record @ 2026-03-01 07:30 (Daily) [30 min]"},
        {L"Quiet", ScheduleActionPlay, RepeatWeekends, false, 0, march + 60,
         L"[Off] Quiet - Play @ 2026-03-01 07:31 (Weekends)"},
        {L"Odd", 7, 9, true, 0, march + 120, L"[On] Odd - Unknown @ 2026-03-01 07:32 (Unknown)"},
        {L"Both", ScheduleActionPlayAndRecord, RepeatMonthly, true, 5, march + 180,
         L"[On] Both - Play+Record @ 2026-03-01 07:33 (Monthly) [5 min]"},
    };
    // Inserted latest first, so the list order is the time's, not the id's.
    for (int i = 3; i >= 0; --i) {
        const Case& c = cases[i];
        ASSERT_GE(AddScheduledEvent(c.name, c.action, ScheduleSourceFile, L"C:\\x.mp3", 0, c.time, c.repeat, c.enabled,
                                    c.minutes, StopPlaybackOnly),
                  0);
    }
    const std::vector<ScheduledEvent> events = GetScheduledEvents();
    ASSERT_EQ(events.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        // Compared index by index: the list comes back in ascending scheduled_time, which is the
        // order of cases.
        EXPECT_EQ(events[i].displayText, cases[i].text);
        EXPECT_EQ(events[i].scheduledTime, cases[i].time);
        EXPECT_EQ(events[i].enabled, cases[i].enabled);
        EXPECT_EQ(events[i].lastRun, 0);
        EXPECT_EQ(events[i].stopAction, StopPlaybackOnly);
    }
}

TEST_F(DatabaseTest, DueEventsAreEnabledPastAndNotYetFiredForTheirTime) {
    ASSERT_TRUE(OpenDatabaseFile(path_));
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    auto add = [](const wchar_t* name, int64_t time, bool enabled) {
        return AddScheduledEvent(name, ScheduleActionPlay, ScheduleSourceRadio, L"http://r/", 4, time, RepeatDaily,
                                 enabled, 0, StopPlaybackAndRecording);
    };
    // due ran a day before its time and still counts; fired ran exactly at its time, fired later
    // ran after it, off is disabled and future is an hour ahead.
    const int32_t due = add(L"due", now - 3600, true);
    const int32_t dueEarlier = add(L"due earlier", now - 7200, true);
    const int32_t firedAtItsTime = add(L"fired", now - 600, true);
    const int32_t firedLater = add(L"fired later", now - 900, true);
    const int32_t off = add(L"off", now - 60, false);
    add(L"future", now + 3600, true);
    ASSERT_TRUE(SetScheduledEventLastRun(firedAtItsTime, now - 600));
    ASSERT_TRUE(SetScheduledEventLastRun(firedLater, now - 100));
    ASSERT_TRUE(SetScheduledEventLastRun(due, now - 86400)) << "fired the day before";

    std::vector<ScheduledEvent> events = GetDueScheduledEvents();
    ASSERT_EQ(events.size(), 2u);
    // Only the two enabled past events that have not run since their time come back, earliest time
    // first.
    EXPECT_EQ(events[0].id, dueEarlier);
    EXPECT_EQ(events[1].id, due);
    EXPECT_EQ(events[1].radioStationId, 4);
    EXPECT_EQ(events[1].sourceType, ScheduleSourceRadio);
    // The due list leaves displayText empty; only GetScheduledEvents fills it in.
    EXPECT_TRUE(events[1].displayText.empty());

    // Switching on, moving the time on and deleting change what is due.
    ASSERT_TRUE(SetScheduledEventEnabled(off, true));
    ASSERT_TRUE(SetScheduledEventTime(due, now + 86400));
    ASSERT_TRUE(DeleteScheduledEvent(dueEarlier));
    // Now only off is due: it is enabled and a minute past, due has moved a day ahead and due
    // earlier is deleted.
    events = GetDueScheduledEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].id, off);
    EXPECT_TRUE(SetScheduledEventEnabled(9999, false)) << "no matching row still completes";
}

TEST_F(DatabaseTest, TextsComeBackUnchangedAndAreNeverReadAsSql) {
    ASSERT_TRUE(OpenDatabaseFile(path_));
    // A text that would end a SQL string, quotes and backslashes, and letters beyond ASCII
    // including one outside the Basic Multilingual Plane, which UTF-16 stores as a surrogate pair.
    const std::wstring texts[] = {
        L"'; DROP TABLE bookmarks; --",
        L"C:\\Music\\It's \"quoted\" \\ 'twice'.mp3",
        L"C:\\M\u00fcsik\\\u041a\u043d\u0438\u0433\u0430 \u65e5\u672c \U0001F3B5.flac",
    };
    for (const std::wstring& text : texts) {
        SaveFilePosition(text, 99.5);
        ASSERT_GE(AddBookmark(text, 1.0), 0);
        ASSERT_GE(AddRadioFavorite(text, text), 0);
        // Action, source, station and stop action all 0; time 10 lies long in the past.
        ASSERT_GE(AddScheduledEvent(text, 0, 0, text, 0, 10, 0, true, 0, 0), 0);
    }
    for (const std::wstring& text : texts) EXPECT_EQ(LoadFilePosition(text), 99.5);
    std::vector<Bookmark> bookmarks = GetBookmarks();
    std::vector<RadioFavorite> favorites = GetRadioFavorites();
    std::vector<ScheduledEvent> events = GetScheduledEvents();
    ASSERT_EQ(bookmarks.size(), 3u);
    ASSERT_EQ(favorites.size(), 3u);
    ASSERT_EQ(events.size(), 3u);
    for (const std::wstring& text : texts) {
        // Takes a pointer to member, so one lambda searches the text field of any row type.
        auto has = [&](auto& rows, auto field) {
            for (auto& row : rows) {
                if (row.*field == text) return true;
            }
            return false;
        };
        EXPECT_TRUE(has(bookmarks, &Bookmark::path));
        EXPECT_TRUE(has(favorites, &RadioFavorite::name));
        EXPECT_TRUE(has(favorites, &RadioFavorite::url));
        EXPECT_TRUE(has(events, &ScheduledEvent::name));
        EXPECT_TRUE(has(events, &ScheduledEvent::sourcePath));
    }
    // The bookmarks table still exists once, so the first text went in as data.
    EXPECT_EQ(Column("SELECT count(*) FROM sqlite_master WHERE name = 'bookmarks';"), std::vector<std::string>{"1"});
}

TEST_F(DatabaseTest, WithoutAConnectionEveryOperationFailsQuietly) {
    // Never opened, then opened and closed again.
    for (int round = 0; round < 2; ++round) {
        // Tags every failure with the round, telling never-opened apart from closed.
        SCOPED_TRACE(round);
        EXPECT_EQ(AddBookmark(L"C:\\a.mp3", 1.0), -1);
        EXPECT_TRUE(GetBookmarks().empty());
        EXPECT_FALSE(DeleteBookmark(1));
        SaveFilePosition(L"C:\\a.mp3", 5.0);
        EXPECT_EQ(LoadFilePosition(L"C:\\a.mp3"), 0.0);
        EXPECT_EQ(AddRadioFavorite(L"n", L"u"), -1);
        EXPECT_TRUE(GetRadioFavorites().empty());
        EXPECT_FALSE(DeleteRadioFavorite(1));
        EXPECT_EQ(AddScheduledEvent(L"n", 0, 0, L"p", 0, 1, 0, true, 0, 0), -1);
        EXPECT_TRUE(GetScheduledEvents().empty());
        EXPECT_TRUE(GetDueScheduledEvents().empty());
        EXPECT_FALSE(DeleteScheduledEvent(1));
        EXPECT_FALSE(SetScheduledEventEnabled(1, true));
        EXPECT_FALSE(SetScheduledEventLastRun(1, 1));
        EXPECT_FALSE(SetScheduledEventTime(1, 1));
        if (round == 0) {
            // Round 0 opens and closes, so round 1 checks a connection that was closed rather than
            // one that never existed.
            ASSERT_TRUE(OpenDatabaseFile(path_));
            CloseDatabase();
        }
    }
    // What was tried while closed never reached the file.
    EXPECT_EQ(Column("SELECT count(*) FROM file_positions;"), std::vector<std::string>{"0"});
}

TEST_F(DatabaseTest, FileThatCannotBeOpenedLeavesNoConnection) {
    // A folder stands where the file should be; so does a file in a missing
    // folder.
    std::filesystem::create_directories(folder_ / "taken.db");
    EXPECT_FALSE(OpenDatabaseFile((folder_ / "taken.db").wstring()));
    EXPECT_EQ(g_Database.Database, nullptr);
    // SQLite does not create missing folders, so this open fails as well.
    EXPECT_FALSE(OpenDatabaseFile((folder_ / "missing" / "Corvanta.db").wstring()));
    EXPECT_EQ(g_Database.Database, nullptr);
    // Both failed opens leave every operation in its closed-connection behaviour.
    EXPECT_EQ(AddBookmark(L"C:\\a.mp3", 1.0), -1);
}

TEST_F(DatabaseTest, UnreadableFileWithoutThePositionsTableLeavesNoConnection) {
    // Not a database at all: the open succeeds lazily, creating the first
    // table fails, and the connection is given up.
    {
        // 4096 bytes with no SQLite header; nothing is read until the first statement.
        FILE* file = _wfopen(path_.c_str(), L"wb");
        ASSERT_NE(file, nullptr);
        const std::string junk(4096, 'x');
        fwrite(junk.data(), 1, junk.size(), file);
        fclose(file);
    }
    EXPECT_FALSE(OpenDatabaseFile(path_));
    EXPECT_EQ(g_Database.Database, nullptr);
}

TEST(DatabasePath, SitsBesideTheModuleWhateverItsLength) {
    EXPECT_EQ(DatabasePathForModule(L"C:\\Program Files\\Corvanta\\corvanta.exe"),
              L"C:\\Program Files\\Corvanta\\Corvanta.db");
    EXPECT_EQ(DatabasePathForModule(L"D:/tools/corvanta.exe"), L"D:/tools/Corvanta.db");
    // With no separator the file name is appended to the whole string instead of replacing a part
    // of it.
    EXPECT_EQ(DatabasePathForModule(L"corvanta.exe"), L"corvanta.exeCorvanta.db");
    // A 300-character folder makes the path longer than MAX_PATH, and the result must still keep
    // the folder whole.
    const std::wstring deep = L"C:\\" + std::wstring(300, L'd') + L"\\corvanta.exe";
    EXPECT_EQ(DatabasePathForModule(deep), L"C:\\" + std::wstring(300, L'd') + L"\\Corvanta.db");
}

}  // namespace
