#include "storage/schedule_rules.h"

#include <windows.h>

#include <algorithm>

#include "core/shell_state.h"
#include "core/commands.h"
#include "storage/database.h"

namespace {

constexpr int64_t kDaySeconds = 86400;
constexpr int64_t kWeekSeconds = 7 * kDaySeconds;
// A month walk ends here: enough to cross every year the C runtime
// converts (1970 to 3000), so a monthly event always lands after now.
constexpr int kMostMonthSteps = 12 * 1031;

class SystemClock : public ScheduleClock {
  public:
    int64_t Now() override { return static_cast<int64_t>(_time64(nullptr)); }
    bool ToLocal(int64_t time, std::tm& local) override {
        const __time64_t value = static_cast<__time64_t>(time);
        return _localtime64_s(&local, &value) == 0;
    }
    int64_t FromLocal(std::tm& local) override { return static_cast<int64_t>(_mktime64(&local)); }
    void ArmEndTimer(uint32_t ms) override {
        if (g_Shell.MainWindow != nullptr) SetTimer(g_Shell.MainWindow, TIMER_SCHEDULED_END, ms, nullptr);
    }
};

SystemClock g_SystemClock;
ScheduleClock* g_Clock = &g_SystemClock;

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 1 && IsLeapYear(year) ? 29 : kDays[month];
}

// The smallest whole number of steps that takes time past now; at least one.
int64_t StepsPast(int64_t time, int64_t now, int64_t step) {
    if (now < time) return 1;
    return static_cast<int64_t>((static_cast<uint64_t>(now) - static_cast<uint64_t>(time)) / step) + 1;
}

bool WeekdayMatches(ScheduleClock& clock, int64_t time, int32_t repeatType) {
    std::tm local{};
    if (!clock.ToLocal(time, local)) return true;  // nothing to walk by: stop here
    const bool weekend = local.tm_wday == 0 || local.tm_wday == 6;
    return repeatType == RepeatWeekends ? weekend : !weekend;
}

// The same local day and time a month later; a day the month lacks
// becomes its last day. time when it cannot be converted.
int64_t NextMonth(ScheduleClock& clock, int64_t time) {
    std::tm local{};
    if (!clock.ToLocal(time, local)) return time;
    if (++local.tm_mon > 11) {
        local.tm_mon = 0;
        ++local.tm_year;
    }
    local.tm_mday = std::min(local.tm_mday, DaysInMonth(local.tm_year + 1900, local.tm_mon));
    // The new date's own offset, so 08:00 stays 08:00 across a change of
    // daylight-saving time.
    local.tm_isdst = -1;
    const int64_t next = clock.FromLocal(local);
    return next == -1 ? time : next;
}

}  // namespace

ScheduleClock& CurrentScheduleClock() { return *g_Clock; }

void SetScheduleClock(ScheduleClock* clock) { g_Clock = clock != nullptr ? clock : &g_SystemClock; }

int64_t NextScheduledTime(ScheduleClock& clock, int64_t time, int32_t repeatType, int64_t now) {
    switch (repeatType) {
        case RepeatDaily: return time + StepsPast(time, now, kDaySeconds) * kDaySeconds;
        case RepeatWeekly: return time + StepsPast(time, now, kWeekSeconds) * kWeekSeconds;
        case RepeatWeekdays:
        case RepeatWeekends: {
            int64_t next = time + StepsPast(time, now, kDaySeconds) * kDaySeconds;
            for (int day = 0; day < 7 && !WeekdayMatches(clock, next, repeatType); ++day) next += kDaySeconds;
            return next;
        }
        case RepeatMonthly: {
            int64_t next = time;
            for (int step = 0; step < kMostMonthSteps; ++step) {
                const int64_t later = NextMonth(clock, next);
                if (later <= next) break;  // not convertible: leave it
                next = later;
                if (next > now) break;
            }
            return next;
        }
        default: return time;  // Once, and rules this program does not know
    }
}

uint32_t TakeTimerPiece(uint64_t& restMs) {
    const uint64_t piece = std::min<uint64_t>(restMs, LongestTimerPieceMs);
    restMs -= piece;
    return static_cast<uint32_t>(piece);
}
