// The repeat rules as the scheduler tick applies them: events in a real
// database file, the tick run at an injected time in a Central European
// zone, and the stored row read back.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include <sqlite3.h>

#include "core/core.h"
#include "storage/database.h"
#include "storage/scheduler.h"
#include "tests/storage/europe_clock.h"
#include "tests/tempo/audio_fixtures.h"

namespace {

// An action outside the three kinds: the tick marks, announces and
// advances it but starts nothing, so the rules run without audio.
constexpr int32_t kNoAction = 9;

struct LocalTime {
    int year, month, day, hour, minute;
    int isdst = -1;  // 1 or 0 picks one of an hour the clock shows twice
};

struct RuleCase {
    const char* name;
    int32_t repeat;
    LocalTime scheduled;
    int64_t lateSeconds;  // how long after the scheduled time the tick comes
    LocalTime next;       // the stored time afterwards
    bool enabled;         // afterwards
};

constexpr int64_t kDay = 86400;

const RuleCase kCases[] = {
    {"once", RepeatOnce, {2026, 3, 2, 8, 0}, 30, {2026, 3, 2, 8, 0}, false},
    {"daily", RepeatDaily, {2026, 2, 10, 8, 0}, 30, {2026, 2, 11, 8, 0}, true},
    {"weekly", RepeatWeekly, {2026, 2, 10, 8, 0}, 30, {2026, 2, 17, 8, 0}, true},
    {"weekdays Friday to Monday", RepeatWeekdays, {2026, 2, 13, 7, 0}, 30, {2026, 2, 16, 7, 0}, true},
    {"weekends Sunday to Saturday", RepeatWeekends, {2026, 2, 15, 9, 0}, 30, {2026, 2, 21, 9, 0}, true},
    {"monthly across the spring change", RepeatMonthly, {2026, 3, 15, 8, 0}, 30, {2026, 4, 15, 8, 0}, true},
    {"monthly 31 January", RepeatMonthly, {2026, 1, 31, 8, 0}, 30, {2026, 2, 28, 8, 0}, true},
    {"monthly 31 January, leap year", RepeatMonthly, {2028, 1, 31, 8, 0}, 30, {2028, 2, 29, 8, 0}, true},
    {"unknown rule", 9, {2026, 2, 10, 8, 0}, 30, {2026, 2, 10, 8, 0}, true},
    // Missed while the player was closed: one firing, then the first time
    // after now.
    {"daily 3 days 1 hour late", RepeatDaily, {2026, 2, 10, 8, 0}, 3 * kDay + 3600, {2026, 2, 14, 8, 0}, true},
    {"weekdays missed over a weekend", RepeatWeekdays, {2026, 2, 12, 7, 0}, 2 * kDay + 3600, {2026, 2, 16, 7, 0}, true},
    {"monthly 30 November missed for three months",
     RepeatMonthly,
     {2025, 11, 30, 8, 0},
     92 * kDay,
     {2026, 3, 28, 8, 0},
     true},
    // Daylight-saving time begins on 29 March 2026 (02:00 becomes 03:00)
    // and ends on 25 October 2026 (03:00 becomes 02:00): the local time
    // stays, and the hour in UTC moves.
    {"daily across the spring change", RepeatDaily, {2026, 3, 28, 7, 0}, 30, {2026, 3, 29, 7, 0}, true},
    {"daily across the autumn change", RepeatDaily, {2026, 10, 24, 7, 0}, 30, {2026, 10, 25, 7, 0}, true},
    {"weekly across the spring change", RepeatWeekly, {2026, 3, 25, 7, 0}, 30, {2026, 4, 1, 7, 0}, true},
    {"weekly across the autumn change", RepeatWeekly, {2026, 10, 21, 7, 0}, 30, {2026, 10, 28, 7, 0}, true},
    {"weekdays Friday to Monday across the spring change",
     RepeatWeekdays,
     {2026, 3, 27, 7, 0},
     30,
     {2026, 3, 30, 7, 0},
     true},
    {"weekends Saturday to Sunday across the autumn change",
     RepeatWeekends,
     {2026, 10, 24, 9, 0},
     30,
     {2026, 10, 25, 9, 0},
     true},
    {"daily missed over the spring change", RepeatDaily, {2026, 3, 27, 7, 0}, 3 * kDay + 3600, {2026, 3, 31, 7, 0}, true},
    // 02:30 does not exist on 29 March: the first time after the gap.
    {"daily into the spring gap", RepeatDaily, {2026, 3, 28, 2, 30}, 30, {2026, 3, 29, 3, 0}, true},
    // 02:30 comes twice on 25 October: the first, still summer time.
    {"daily into the repeated autumn hour", RepeatDaily, {2026, 10, 24, 2, 30}, 30, {2026, 10, 25, 2, 30, 1}, true},
    {"daily from the second of the repeated hour",
     RepeatDaily,
     {2026, 10, 25, 2, 30, 0},
     30,
     {2026, 10, 26, 2, 30},
     true},
    {"once on the day of the change", RepeatOnce, {2026, 3, 29, 7, 0}, 30, {2026, 3, 29, 7, 0}, false},
};

std::string LocalText(EuropeClock& clock, int64_t time) {
    std::tm local{};
    clock.ToLocal(time, local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

class SchedulerRules : public testing::Test {
  protected:
    void SetUp() override {
        window_ = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        g_Shell.MainWindow = window_;
        g_Speech = SpeechMailbox();
        g_Speech.active = true;
        SetScheduleClock(&clock_);
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        ASSERT_TRUE(OpenDatabaseFile(ScratchPath(std::wstring(L"rules-") + Utf8ToWide(test->name()) + L".db")));
    }
    void TearDown() override {
        CloseDatabase();
        SetScheduleClock(nullptr);
        g_Speech = SpeechMailbox();
        g_Shell.MainWindow = nullptr;
        DestroyWindow(window_);
    }

    ScheduledEvent OnlyEvent() {
        const std::vector<ScheduledEvent> events = GetScheduledEvents();
        EXPECT_EQ(events.size(), 1u);
        return events.empty() ? ScheduledEvent() : events.front();
    }

    EuropeClock clock_;
    HWND window_ = nullptr;
};

TEST_F(SchedulerRules, ADueEventFiresOnceAndMovesToItsNextTimeAfterNow) {
    for (const RuleCase& c : kCases) {
        SCOPED_TRACE(c.name);
        for (const ScheduledEvent& old : GetScheduledEvents()) DeleteScheduledEvent(old.id);
        const LocalTime& s = c.scheduled;
        const int64_t scheduled = clock_.Local(s.year, s.month, s.day, s.hour, s.minute, s.isdst);
        ASSERT_NE(AddScheduledEvent(L"Rule", kNoAction, ScheduleSourceFile, L"x.wav", 0, scheduled, c.repeat, true, 0, 0),
                  -1);
        clock_.now = scheduled + c.lateSeconds;
        g_Speech.text.clear();
        CheckScheduledEvents();
        EXPECT_EQ(g_Speech.text, "Scheduled event: Rule");

        const ScheduledEvent fired = OnlyEvent();
        EXPECT_EQ(fired.lastRun, clock_.now);
        EXPECT_EQ(fired.enabled, c.enabled);
        const LocalTime& n = c.next;
        const int64_t next = clock_.Local(n.year, n.month, n.day, n.hour, n.minute, n.isdst);
        EXPECT_EQ(LocalText(clock_, fired.scheduledTime), LocalText(clock_, next));
        EXPECT_EQ(fired.scheduledTime, next) << "the same local time, an hour apart";

        // The next tick, a minute later, fires nothing.
        clock_.now += 60;
        g_Speech.text.clear();
        CheckScheduledEvents();
        EXPECT_EQ(g_Speech.text, "");
        EXPECT_EQ(OnlyEvent().lastRun, fired.lastRun);
    }
}

TEST_F(SchedulerRules, ATickTakesDueEventsInTimeOrderAndLeavesTheOthers) {
    const int64_t base = clock_.Local(2026, 5, 4, 10, 0);
    ASSERT_NE(AddScheduledEvent(L"Second", kNoAction, 0, L"b.wav", 0, base - 60, RepeatOnce, true, 0, 0), -1);
    ASSERT_NE(AddScheduledEvent(L"First", kNoAction, 0, L"a.wav", 0, base - 120, RepeatOnce, true, 0, 0), -1);
    ASSERT_NE(AddScheduledEvent(L"Off", kNoAction, 0, L"c.wav", 0, base - 180, RepeatOnce, false, 0, 0), -1);
    ASSERT_NE(AddScheduledEvent(L"Later", kNoAction, 0, L"d.wav", 0, base + 600, RepeatOnce, true, 0, 0), -1);
    clock_.now = base;
    CheckScheduledEvents();
    // Each announcement replaces the last: the second one is what is heard.
    EXPECT_EQ(g_Speech.text, "Scheduled event: Second");
    for (const ScheduledEvent& event : GetScheduledEvents()) {
        SCOPED_TRACE(WideToUtf8(event.name));
        const bool fired = event.name == L"First" || event.name == L"Second";
        EXPECT_EQ(event.lastRun, fired ? base : 0);
        EXPECT_EQ(event.enabled, event.name == L"Later");
    }
}

// How many announcements the tick posted to the main window.
int TakePostedAnnouncements(HWND window) {
    int count = 0;
    MSG message{};
    while (PeekMessageW(&message, window, WM_USER_SPEAK, WM_USER_SPEAK, PM_REMOVE)) ++count;
    return count;
}

// Another program holds the database's write lock for longer than the
// busy wait: the tick cannot mark an event as run nor move it on, and the
// event stays due, yet the tick carries it out once.
TEST_F(SchedulerRules, AnEventWhoseRunCannotBeStoredIsCarriedOutOnceInItsTick) {
    const int64_t base = clock_.Local(2026, 5, 4, 10, 0);
    ASSERT_NE(AddScheduledEvent(L"First", kNoAction, 0, L"a.wav", 0, base - 120, RepeatOnce, true, 0, 0), -1);
    ASSERT_NE(AddScheduledEvent(L"Second", kNoAction, 0, L"b.wav", 0, base - 60, RepeatDaily, true, 0, 0), -1);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open16(g_Database.DatabasePath.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_busy_timeout(g_Database.Database, 10);
    clock_.now = base;
    TakePostedAnnouncements(window_);

    CheckScheduledEvents();
    EXPECT_EQ(TakePostedAnnouncements(window_), 2);
    EXPECT_EQ(g_Speech.text, "Scheduled event: Second");
    EXPECT_EQ(GetDueScheduledEvents(base).size(), 2u) << "the writes were meant to fail";

    // The next tick, once the lock is gone, carries them out again and
    // stores it.
    sqlite3_exec(other, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    clock_.now += 60;
    CheckScheduledEvents();
    EXPECT_EQ(TakePostedAnnouncements(window_), 2);
    EXPECT_TRUE(GetDueScheduledEvents(clock_.now).empty());
}

TEST(SchedulerPieces, ADurationIsCutIntoPiecesTheTimerTakes) {
    struct PieceCase {
        uint32_t minutes;
        size_t pieces;
    };
    for (const PieceCase& c : {PieceCase{1, 1}, PieceCase{35791, 1}, PieceCase{35792, 2}, PieceCase{71583, 3},
                               PieceCase{2147483647u, 60000}}) {
        SCOPED_TRACE(c.minutes);
        uint64_t rest = static_cast<uint64_t>(c.minutes) * 60000u;
        uint64_t sum = 0;
        size_t pieces = 0;
        while (rest > 0) {
            const uint32_t piece = TakeTimerPiece(rest);
            ASSERT_GT(piece, 0u);
            ASSERT_LE(piece, LongestTimerPieceMs);
            sum += piece;
            ++pieces;
        }
        EXPECT_EQ(sum, static_cast<uint64_t>(c.minutes) * 60000u);
        EXPECT_EQ(pieces, c.pieces);
    }
}

}  // namespace
