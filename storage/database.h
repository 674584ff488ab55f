// The local database "Corvanta.db" beside the program: remembered positions
// of long files, bookmarks, radio favourites and scheduled events. One
// connection lives from main-window creation to its destruction; every
// operation prepares one statement, binds its values, steps it and
// finalizes it before it returns. No SQL text is ever built from a value.
//
// Texts are wide in the program and UTF-8 in the file; a NULL text reads as
// "". Times are whole seconds since 1970-01-01 00:00 UTC, positions seconds.
// Every operation returns its failure value at once while no connection is
// open, so the player runs on without a database. GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;

struct DatabaseState {
    // Null while closed or after a failed open.
    sqlite3* Database = nullptr;
    // The program's folder followed by "Corvanta.db".
    std::wstring DatabasePath;
};

extern DatabaseState g_Database;

// Stored values of scheduled_events.action.
enum ScheduleAction : int32_t {
    ScheduleActionPlay = 0,
    ScheduleActionRecord = 1,  // with the output muted
    ScheduleActionPlayAndRecord = 2,
};

// Stored values of scheduled_events.source_type.
enum ScheduleSourceType : int32_t {
    ScheduleSourceFile = 0,
    ScheduleSourceRadio = 1,  // a radio favourite
};

// Stored values of scheduled_events.repeat_type.
enum RepeatType : int32_t {
    RepeatOnce = 0,
    RepeatDaily = 1,
    RepeatWeekly = 2,
    RepeatWeekdays = 3,  // Monday to Friday
    RepeatWeekends = 4,  // Saturday and Sunday
    RepeatMonthly = 5,
};

// Stored values of scheduled_events.stop_action.
enum StopAction : int32_t {
    StopPlaybackAndRecording = 0,
    StopPlaybackOnly = 1,
    StopRecordingOnly = 2,
};

struct Bookmark {
    int32_t id = 0;
    std::wstring path;  // path or URL of the bookmarked entry
    double positionSeconds = 0.0;
    std::wstring displayText;  // "Book.mp3 @ 1:02:05"
    int64_t created = 0;
};

struct RadioFavorite {
    int32_t id = 0;
    std::wstring name;
    std::wstring url;
    int64_t created = 0;
};

struct ScheduledEvent {
    int32_t id = 0;
    std::wstring name;
    int32_t action = ScheduleActionPlay;
    int32_t sourceType = ScheduleSourceFile;
    std::wstring sourcePath;     // file path or stream URL
    int32_t radioStationId = 0;  // 0 for a file
    int64_t scheduledTime = 0;   // next time the event is due
    int32_t repeatType = RepeatOnce;
    bool enabled = true;
    int64_t lastRun = 0;          // 0 = never
    int32_t durationMinutes = 0;  // 0 = no limit
    int32_t stopAction = StopPlaybackAndRecording;
    // "[On] News - Record @ 2026-03-01 07:30 (Daily) [30 min]"; empty from
    // GetDueScheduledEvents.
    std::wstring displayText;
};

// Opens "Corvanta.db" beside the program, creating it and its tables when
// missing. True when a connection is open (also when it already was).
bool OpenDatabase();
// The same for a database file at a path of the caller's choosing; tests
// use it for a file in a folder of their own.
bool OpenDatabaseFile(const std::wstring& path);
void CloseDatabase();

// The database beside a module: modulePath cut after its last '\' or '/',
// followed by "Corvanta.db" (appended whole when it has no separator).
std::wstring DatabasePathForModule(const std::wstring& modulePath);

// Remembered positions: one row per path, replaced on every save.
void SaveFilePosition(const std::wstring& path, double seconds);
// The stored position, 0.0 when there is none.
double LoadFilePosition(const std::wstring& path);

// The Add operations return the new row id, -1 on failure. Delete and Set
// return true when the statement completed, matching a row or not.
int32_t AddBookmark(const std::wstring& path, double seconds);
// Newest first, each with its list text.
std::vector<Bookmark> GetBookmarks();
bool DeleteBookmark(int32_t id);

int32_t AddRadioFavorite(const std::wstring& name, const std::wstring& url);
// By name, without regard to ASCII case.
std::vector<RadioFavorite> GetRadioFavorites();
bool DeleteRadioFavorite(int32_t id);

int32_t AddScheduledEvent(const std::wstring& name, int32_t action, int32_t sourceType, const std::wstring& sourcePath,
                          int32_t radioStationId, int64_t scheduledTime, int32_t repeatType, bool enabled,
                          int32_t durationMinutes, int32_t stopAction);
// Earliest first, each with its list text.
std::vector<ScheduledEvent> GetScheduledEvents();
// Enabled events whose time has come (now, read inside) and that have not
// fired for that time yet; earliest first, without list texts.
std::vector<ScheduledEvent> GetDueScheduledEvents();
// The same at a time of the caller's clock.
std::vector<ScheduledEvent> GetDueScheduledEvents(int64_t now);
bool DeleteScheduledEvent(int32_t id);
bool SetScheduledEventEnabled(int32_t id, bool enabled);
bool SetScheduledEventLastRun(int32_t id, int64_t time);
bool SetScheduledEventTime(int32_t id, int64_t time);

// The list texts, from a row's values.
std::wstring BookmarkDisplayText(const std::wstring& path, double seconds);
std::wstring ScheduledEventDisplayText(const ScheduledEvent& event);
