// The repeat rules as the scheduler tick applies them: events in a real
// database file, the tick run at an injected time in a Central European
// zone, and the stored row read back.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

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
        const int64_t scheduled = clock_.Local(s.year, s.month, s.day, s.hour, s.minute);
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
        EXPECT_EQ(LocalText(clock_, fired.scheduledTime),
                  LocalText(clock_, clock_.Local(n.year, n.month, n.day, n.hour, n.minute)));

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
