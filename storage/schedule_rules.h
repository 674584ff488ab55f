// The scheduler's clock and its rules: when an event runs next, and how a
// duration is cut into pieces the platform timer can take. Everything that
// reads the time or the local zone goes through one ScheduleClock, so tests
// put in a clock and a zone of their own. GUI thread only.
#pragma once

#include <cstdint>
#include <ctime>

class ScheduleClock {
  public:
    virtual ~ScheduleClock() = default;
    // Seconds since 1970-01-01 00:00 UTC.
    virtual int64_t Now() = 0;
    // A time as local broken-down time; false when it cannot be converted.
    virtual bool ToLocal(int64_t time, std::tm& local) = 0;
    // A local broken-down time as seconds, out-of-range fields normalised
    // and tm_isdst -1 deciding by the zone's rules, as mktime does; -1 when
    // it cannot be converted.
    virtual int64_t FromLocal(std::tm& local) = 0;
    // Arms the main window's TIMER_SCHEDULED_END for ms milliseconds,
    // replacing a running one.
    virtual void ArmEndTimer(uint32_t ms) = 0;
};

// The clock in use: the system's (time, _localtime64_s, _mktime64,
// SetTimer on the main window) unless a test put in its own.
ScheduleClock& CurrentScheduleClock();
// Puts in a clock; null goes back to the system's.
void SetScheduleClock(ScheduleClock* clock);

// The largest delay the platform timer takes, in milliseconds.
constexpr uint32_t LongestTimerPieceMs = 2147483647u;

// The next scheduled time of an event stored at time that has just fired
// at now: its repeat rule applied from the stored time, again and again
// until the time lies after now (an event missed while the player was
// closed fires once and then waits for its next time). Every repeat keeps
// the local wall-clock time across a change of daylight-saving time:
// Daily and Weekly step whole local days and weeks, Weekdays and Weekends
// walk local days to a matching weekday, Monthly steps local months, a day
// the month lacks becoming its last day. A time the clock skips on the new
// day is the first moment after the gap, one it shows twice the first of
// the two. Once and unknown rules give time unchanged, as does a time the
// clock cannot convert.
int64_t NextScheduledTime(ScheduleClock& clock, int64_t time, int32_t repeatType, int64_t now);

// The next timer piece of a rest of milliseconds: at most
// LongestTimerPieceMs, taken off the rest.
uint32_t TakeTimerPiece(uint64_t& restMs);
