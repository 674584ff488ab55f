// Scheduled events: the rows the scheduler dialogs edit and the timer
// fires, with their list text.
#include <ctime>
#include <cwchar>

#include "storage/database.h"
#include "storage/statement.h"
#include "storage/stored_rows.h"

namespace {

// Column order here is the order ReadEvent reads by index, so a column added to either SELECT must
// be added at the same place in both and in ReadEvent.
const char* const kSelectEvents =
    "SELECT id, name, action, source_type, source_path, radio_station_id, scheduled_time, repeat_type, "
    "enabled, last_run, duration, stop_action FROM scheduled_events ORDER BY scheduled_time ASC;";
// An event stays due only while last_run is before scheduled_time: one stored at 1000 and fired at
// now 1005 gets last_run 1005, so it no longer matches even if its time could not be moved on.
const char* const kSelectDueEvents =
    "SELECT id, name, action, source_type, source_path, radio_station_id, scheduled_time, repeat_type, "
    "enabled, last_run, duration, stop_action FROM scheduled_events WHERE enabled = 1 AND scheduled_time <= ? "
    "AND last_run < scheduled_time ORDER BY scheduled_time ASC;";

// Stored values outside ScheduleAction still give a word, so such a row is listed rather than
// skipped.
const wchar_t* ActionWord(int32_t action) {
    switch (action) {
        case ScheduleActionPlay: return L"Play";
        case ScheduleActionRecord: return L"Record";
        case ScheduleActionPlayAndRecord: return L"Play+Record";
        default: return L"Unknown";
    }
}

const wchar_t* RepeatWord(int32_t repeat) {
    switch (repeat) {
        case RepeatOnce: return L"Once";
        case RepeatDaily: return L"Daily";
        case RepeatWeekly: return L"Weekly";
        case RepeatWeekdays: return L"Weekdays";
        case RepeatWeekends: return L"Weekends";
        case RepeatMonthly: return L"Monthly";
        default: return L"Unknown";
    }
}

// "%Y-%m-%d %H:%M" in local time; empty for a time the C library cannot
// convert.
std::wstring LocalTimeText(int64_t time) {
    // A time the C library cannot convert, or a text too long for the buffer (wcsftime returns 0),
    // gives an empty string, leaving nothing after "@ " in the list text.
    const __time64_t value = static_cast<__time64_t>(time);
    struct tm local {};
    if (_localtime64_s(&local, &value) != 0) return std::wstring();
    wchar_t buffer[64];
    if (wcsftime(buffer, 64, L"%Y-%m-%d %H:%M", &local) == 0) return std::wstring();
    return buffer;
}

// Both SELECTs share this reader; displayText is left empty and only GetScheduledEvents fills it.
ScheduledEvent ReadEvent(const Statement& statement) {
    ScheduledEvent event;
    event.id = statement.Int(0);
    event.name = statement.Text(1);
    event.action = statement.Int(2);
    event.sourceType = statement.Int(3);
    event.sourcePath = statement.Text(4);
    event.radioStationId = statement.Int(5);
    event.scheduledTime = statement.Int64(6);
    event.repeatType = statement.Int(7);
    event.enabled = statement.Int(8) != 0;
    event.lastRun = statement.Int64(9);
    event.durationMinutes = statement.Int(10);
    event.stopAction = statement.Int(11);
    return event;
}

// The SQL must have the new value as its first placeholder and the id as its second, as the two
// callers below have.
bool UpdateEvent(const char* sql, int64_t value, int32_t id) {
    Statement statement(sql);
    if (!statement.Prepared()) return false;
    statement.BindInt64(1, value);
    statement.BindInt(2, id);
    return FinishChange(statement);
}

}  // namespace

std::wstring ScheduledEventDisplayText(const ScheduledEvent& event) {
    std::wstring text = event.enabled ? L"[On] " : L"[Off] ";
    text += event.name;
    text += L" - ";
    text += ActionWord(event.action);
    text += L" @ ";
    text += LocalTimeText(event.scheduledTime);
    text += L" (";
    text += RepeatWord(event.repeatType);
    text += L")";
    // A duration of 0 or below shows no limit part.
    if (event.durationMinutes > 0) {
        wchar_t limit[32];
        swprintf(limit, 32, L" [%d min]", event.durationMinutes);
        text += limit;
    }
    return text;
}

int32_t AddScheduledEvent(const std::wstring& name, int32_t action, int32_t sourceType, const std::wstring& sourcePath,
                          int32_t radioStationId, int64_t scheduledTime, int32_t repeatType, bool enabled,
                          int32_t durationMinutes, int32_t stopAction) {
    // last_run starts at 0, so an enabled event whose time is already past matches
    // kSelectDueEvents at the next check, as long as its time is positive.
    Statement statement(
        "INSERT INTO scheduled_events (name, action, source_type, source_path, radio_station_id, "
        "scheduled_time, repeat_type, enabled, last_run, duration, stop_action) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?);");
    if (!statement.Prepared()) return -1;
    statement.BindText(1, name);
    statement.BindInt(2, action);
    statement.BindInt(3, sourceType);
    statement.BindText(4, sourcePath);
    statement.BindInt(5, radioStationId);
    statement.BindInt64(6, scheduledTime);
    statement.BindInt(7, repeatType);
    // Enabled is stored as exactly 1 or 0 because kSelectDueEvents tests enabled = 1.
    statement.BindInt(8, enabled ? 1 : 0);
    statement.BindInt(9, durationMinutes);
    statement.BindInt(10, stopAction);
    return FinishInsert(statement);
}

std::vector<ScheduledEvent> GetScheduledEvents() {
    std::vector<ScheduledEvent> events;
    Statement statement(kSelectEvents);
    if (!statement.Prepared()) return events;
    // Any result other than a row ends the walk, so an error part-way returns the events read so
    // far.
    while (statement.Step() == SQLITE_ROW) {
        ScheduledEvent event = ReadEvent(statement);
        event.displayText = ScheduledEventDisplayText(event);
        events.push_back(event);
    }
    return events;
}

std::vector<ScheduledEvent> GetDueScheduledEvents() { return GetDueScheduledEvents(CurrentTime()); }

std::vector<ScheduledEvent> GetDueScheduledEvents(int64_t now) {
    std::vector<ScheduledEvent> events;
    Statement statement(kSelectDueEvents);
    if (!statement.Prepared()) return events;
    // The caller's now fills the only placeholder, the bound on scheduled_time.
    statement.BindInt64(1, now);
    while (statement.Step() == SQLITE_ROW) events.push_back(ReadEvent(statement));
    return events;
}

bool DeleteScheduledEvent(int32_t id) {
    Statement statement("DELETE FROM scheduled_events WHERE id = ?;");
    if (!statement.Prepared()) return false;
    statement.BindInt(1, id);
    return FinishChange(statement);
}

bool SetScheduledEventEnabled(int32_t id, bool enabled) {
    Statement statement("UPDATE scheduled_events SET enabled = ? WHERE id = ?;");
    if (!statement.Prepared()) return false;
    // Switching an event back on does not reset last_run, so it fires again only once
    // scheduled_time lies after its last run.
    statement.BindInt(1, enabled ? 1 : 0);
    statement.BindInt(2, id);
    return FinishChange(statement);
}

bool SetScheduledEventLastRun(int32_t id, int64_t time) {
    // The scheduler writes this before it starts the event, so a tick during playback does not
    // fire it twice.
    return UpdateEvent("UPDATE scheduled_events SET last_run = ? WHERE id = ?;", time, id);
}

// Called with the result of NextScheduledTime; the new time must lie after last_run for the event
// to become due again.
bool SetScheduledEventTime(int32_t id, int64_t time) {
    return UpdateEvent("UPDATE scheduled_events SET scheduled_time = ? WHERE id = ?;", time, id);
}
