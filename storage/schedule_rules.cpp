#include "storage/schedule_rules.h"

#include <windows.h>

#include <algorithm>

#include "core/shell_state.h"
#include "core/commands.h"
#include "storage/database.h"

namespace {

constexpr int64_t kDaySeconds = 86400;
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

// Days from 1970-01-01 to a civil date, months and days out of range carried.
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
    year += month / 12;
    month %= 12;
    if (month < 0) {
        month += 12;
        --year;
    }
    year -= month < 2;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 1 ? -2 : 10)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// A broken-down time as seconds of the wall clock, as if it were UTC.
int64_t WallSeconds(const std::tm& local) {
    return DaysFromCivil(local.tm_year + 1900LL, local.tm_mon, local.tm_mday) * kDaySeconds + local.tm_hour * 3600LL +
           local.tm_min * 60LL + local.tm_sec;
}

// The wall clock at time; false when the clock cannot convert it.
bool WallAt(ScheduleClock& clock, int64_t time, int64_t& wall) {
    std::tm local{};
    if (!clock.ToLocal(time, local)) return false;
    wall = WallSeconds(local);
    return true;
}

// The moment the local clock shows wanted (fields out of range carried). A
// time the clock skips (the spring gap) becomes the first moment after the
// gap; one it shows twice (the autumn hour) the first of the two. -1 when
// it cannot be converted.
int64_t LocalMoment(ScheduleClock& clock, const std::tm& wanted) {
    std::tm copy = wanted;
    copy.tm_isdst = -1;
    const int64_t guess = clock.FromLocal(copy);
    if (guess == -1) return -1;
    const int64_t wall = WallSeconds(wanted);
    // The offsets from UTC a day either side: a zone changes at most once
    // in between.
    int64_t wallBefore = 0, wallAfter = 0;
    if (!WallAt(clock, guess - kDaySeconds, wallBefore) || !WallAt(clock, guess + kDaySeconds, wallAfter)) return guess;
    const int64_t offsetBefore = wallBefore - (guess - kDaySeconds);
    const int64_t offsetAfter = wallAfter - (guess + kDaySeconds);
    int64_t found = -1;
    for (const int64_t candidate : {wall - offsetBefore, wall - offsetAfter}) {
        int64_t shown = 0;
        if (WallAt(clock, candidate, shown) && shown == wall && (found == -1 || candidate < found)) found = candidate;
    }
    if (found != -1) return found;
    if (offsetAfter <= offsetBefore) return guess;
    // In the gap: the first moment whose wall clock is past wanted, which is
    // the change itself.
    int64_t low = wall - offsetAfter, high = wall - offsetBefore;
    while (high - low > 1) {
        const int64_t middle = low + (high - low) / 2;
        int64_t shown = 0;
        if (!WallAt(clock, middle, shown)) return guess;
        (shown >= wall ? high : low) = middle;
    }
    return high;
}

// The same local time days later; -1 when it cannot be converted.
int64_t DaysLater(ScheduleClock& clock, const std::tm& start, int64_t days) {
    std::tm later = start;
    later.tm_mday += static_cast<int>(days);
    return LocalMoment(clock, later);
}

// The first moment after now at the stored local time, stepped in whole
// runs of stepDays; at least one step. time when it cannot be converted.
int64_t NextByDays(ScheduleClock& clock, int64_t time, int64_t stepDays, int64_t now) {
    std::tm start{};
    if (!clock.ToLocal(time, start)) return time;
    // Fixed seconds find the step count within one of the answer; the
    // local clock then decides.
    const int64_t stepSeconds = stepDays * kDaySeconds;
    int64_t steps = now < time ? 1 : (now - time) / stepSeconds + 1;
    int64_t next = DaysLater(clock, start, steps * stepDays);
    if (next == -1) return time;
    while (next <= now) {
        next = DaysLater(clock, start, ++steps * stepDays);
        if (next == -1) return time;
    }
    while (steps > 1) {
        const int64_t earlier = DaysLater(clock, start, (steps - 1) * stepDays);
        if (earlier == -1 || earlier <= now) break;
        next = earlier;
        --steps;
    }
    return next;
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
    const int64_t next = LocalMoment(clock, local);
    return next == -1 ? time : next;
}

}  // namespace

ScheduleClock& CurrentScheduleClock() { return *g_Clock; }

void SetScheduleClock(ScheduleClock* clock) { g_Clock = clock != nullptr ? clock : &g_SystemClock; }

int64_t NextScheduledTime(ScheduleClock& clock, int64_t time, int32_t repeatType, int64_t now) {
    switch (repeatType) {
        case RepeatDaily: return NextByDays(clock, time, 1, now);
        case RepeatWeekly: return NextByDays(clock, time, 7, now);
        case RepeatWeekdays:
        case RepeatWeekends: {
            int64_t next = NextByDays(clock, time, 1, now);
            for (int day = 0; day < 7 && !WeekdayMatches(clock, next, repeatType); ++day)
                next = NextByDays(clock, next, 1, next);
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
