// A scheduler clock for tests: the time is whatever the test sets, the zone
// is Central European (UTC+1, and UTC+2 from the last Sunday of March to the
// last Sunday of October, changing at 01:00 UTC) whatever the machine's
// zone, and every arming of the end timer is kept instead of reaching a
// window.
#pragma once

#include <cstdint>
#include <ctime>
#include <vector>

#include "storage/schedule_rules.h"

class EuropeClock : public ScheduleClock {
  public:
    int64_t now = 0;
    std::vector<uint32_t> armed;

    int64_t Now() override { return now; }
    bool ToLocal(int64_t time, std::tm& local) override {
        const bool summer = IsSummer(time);
        local = BreakDown(time + (summer ? 7200 : 3600));
        local.tm_isdst = summer ? 1 : 0;
        return true;
    }
    int64_t FromLocal(std::tm& local) override {
        const int64_t wall = WallSeconds(local);
        const int64_t standard = wall - 3600, summer = wall - 7200;
        // A wall time in the spring gap is read as standard time, as the C
        // runtime reads it; one in the autumn overlap too.
        int64_t time = standard;
        if (local.tm_isdst > 0 || (local.tm_isdst < 0 && IsSummer(standard) && IsSummer(summer))) time = summer;
        ToLocal(time, local);
        return time;
    }
    void ArmEndTimer(uint32_t ms) override { armed.push_back(ms); }

    // Seconds of a local wall time in this zone; isdst 1 or 0 picks summer
    // or standard time, -1 leaves it to the zone as above.
    int64_t Local(int year, int month, int day, int hour, int minute, int isdst = -1) {
        std::tm local{};
        local.tm_year = year - 1900;
        local.tm_mon = month - 1;
        local.tm_mday = day;
        local.tm_hour = hour;
        local.tm_min = minute;
        local.tm_isdst = isdst;
        return FromLocal(local);
    }

    static int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
        y -= m <= 2;
        const int64_t era = (y >= 0 ? y : y - 399) / 400;
        const unsigned yoe = static_cast<unsigned>(y - era * 400);
        const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
        const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        return era * 146097 + static_cast<int64_t>(doe) - 719468;
    }

  private:
    static int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

    // 01:00 UTC on the last Sunday of a month (March or October).
    static int64_t LastSundayChange(int64_t year, unsigned month) {
        const int64_t last = DaysFromCivil(year, month, 31);
        const int64_t weekday = ((last + 4) % 7 + 7) % 7;  // 1970-01-01 was a Thursday
        return (last - weekday) * 86400 + 3600;
    }
    static bool IsSummer(int64_t time) {
        const int64_t year = BreakDown(time).tm_year + 1900;
        return time >= LastSundayChange(year, 3) && time < LastSundayChange(year, 10);
    }
    static std::tm BreakDown(int64_t seconds) {
        const int64_t days = FloorDiv(seconds, 86400);
        const int64_t rest = seconds - days * 86400;
        const int64_t z = days + 719468;
        const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
        const unsigned doe = static_cast<unsigned>(z - era * 146097);
        const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
        const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
        const unsigned mp = (5 * doy + 2) / 153;
        const unsigned d = doy - (153 * mp + 2) / 5 + 1;
        const unsigned m = mp < 10 ? mp + 3 : mp - 9;
        const int64_t y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
        std::tm local{};
        local.tm_year = static_cast<int>(y - 1900);
        local.tm_mon = static_cast<int>(m - 1);
        local.tm_mday = static_cast<int>(d);
        local.tm_hour = static_cast<int>(rest / 3600);
        local.tm_min = static_cast<int>(rest / 60 % 60);
        local.tm_sec = static_cast<int>(rest % 60);
        local.tm_wday = static_cast<int>(((days + 4) % 7 + 7) % 7);
        local.tm_yday = static_cast<int>(days - DaysFromCivil(y, 1, 1));
        return local;
    }
    // The fields as seconds of the wall clock, out-of-range fields carried.
    static int64_t WallSeconds(const std::tm& local) {
        const int64_t months = static_cast<int64_t>(local.tm_year) * 12 + local.tm_mon;
        const int64_t year = FloorDiv(months, 12) + 1900;
        const unsigned month = static_cast<unsigned>(months - FloorDiv(months, 12) * 12) + 1;
        const int64_t days = DaysFromCivil(year, month, 1) + local.tm_mday - 1;
        return days * 86400 + static_cast<int64_t>(local.tm_hour) * 3600 + local.tm_min * 60 + local.tm_sec;
    }
};
