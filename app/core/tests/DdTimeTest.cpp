/*
 * Checks that recorder time records and 32-bit second counts convert into each other with the
 * wall-clock fields unchanged, whatever the local time zone. Expected seconds are computed as if
 * the fields were UTC, and the conversions then run under several zones, set for one scope at a
 * time.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "ScopedTimeZone.h"
#include "core/DeviceManager.h"

namespace {

struct WallClock {
    int year, month, day, hour, minute, second;  // month 1-12
};

// The tm structure counts years from 1900 and months from 0. timegm ignores the local zone, and
// the unsigned result has room for 2105, well past the signed limit of 2038-01-19 03:14:07.
std::uint32_t SecondsOf(const WallClock& clock) {
    struct tm fields {};
    fields.tm_year = clock.year - 1900;
    fields.tm_mon = clock.month - 1;
    fields.tm_mday = clock.day;
    fields.tm_hour = clock.hour;
    fields.tm_min = clock.minute;
    fields.tm_sec = clock.second;
    return static_cast<std::uint32_t>(timegm(&fields));
}

TEST(DdTime, WallClockFieldsSurviveInEveryTimeZone) {
    const char* zones[] = {
        "UTC0",
        "EST5EDT,M3.2.0,M11.1.0",       // New York
        "CET-1CEST,M3.5.0,M10.5.0/3",   // Berlin
        "CST-8",                        // Beijing
        "<+0530>-5:30",                 // India
        "NZST-12NZDT,M9.5.0,M4.1.0/3",  // Auckland
    };
    // Inside New York's spring-forward gap, Berlin's gap, New York's repeated hour, and
    // the end of the u32 range among them.
    const WallClock clocks[] = {
        {1970, 1, 1, 0, 0, 0},   {2024, 3, 10, 2, 30, 0},    {2024, 3, 31, 2, 30, 15},
        {2024, 11, 3, 1, 30, 0}, {2010, 12, 30, 23, 59, 59}, {2024, 2, 29, 8, 0, 0},
        {2038, 1, 19, 3, 14, 7}, {2105, 12, 31, 23, 59, 59},
    };
    for (const char* zone : zones) {
        ScopedTimeZone scoped(zone);
        for (const WallClock& clock : clocks) {
            std::uint32_t seconds = SecondsOf(clock);
            CORVANE::_qv_time_ time{};
            time.reserved = 0xAB;
            // Going through local time would break some of these: 02:30 on 2024-03-10 does not
            // exist in New York.
            CDeviceManager::UnixTimeToDdTime(seconds, time);
            // The record also counts years from 1900 and months from 0, so March 2024 is stored as
            // year 124, month 2.
            EXPECT_EQ(time.year + 1900, clock.year) << zone;
            EXPECT_EQ(time.month + 1, clock.month) << zone;
            EXPECT_EQ(time.day, clock.day) << zone;
            EXPECT_EQ(time.hour, clock.hour) << zone << " " << clock.year;
            EXPECT_EQ(time.minute, clock.minute) << zone;
            EXPECT_EQ(time.second, clock.second) << zone;
            EXPECT_EQ(time.reserved, 0xAB) << "byte 3 is left as it was";
            EXPECT_EQ(CDeviceManager::DdTimeToUnixTime(time), seconds) << zone;
        }
    }
}

TEST(DdTime, RecorderRecordConvertsToTheSameWallClock) {
    ScopedTimeZone scoped("EST5EDT,M3.2.0,M11.1.0");
    CORVANE::_qv_time_ time{};
    // Filled by hand, so an error that cancels out in the round trip above would show here. New
    // York is four hours behind UTC in July, which a zone-dependent conversion would add.
    time.year = 124;  // 2024
    time.month = 6;   // July
    time.day = 14;
    time.hour = 8;
    time.minute = 0;
    time.second = 5;
    EXPECT_EQ(CDeviceManager::DdTimeToUnixTime(time), SecondsOf({2024, 7, 14, 8, 0, 5}));
}

}  // namespace
