/*
 * Converts between calendar fields and seconds since 1970 in plain integer arithmetic.
 * QvTimeToSeconds checks the fields, has DaysFromCivil count the days and adds the time of day;
 * QvTimeFromSeconds undoes both steps. The record holds the year minus 1900 and the month from 0,
 * so both directions shift them.
 */
#include "corvane/QvTime.h"

namespace corvane {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

// Days since 1970-01-01 of a civil date (proleptic Gregorian calendar).
std::int64_t DaysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day) {
    // Years start in March here, which puts the leap day last. 1 January 1970 becomes day 306 of
    // 1969: era 4, day of era 135080, and 584388 + 135080 - 719468 = 0.
    year -= month <= 2 ? 1 : 0;
    std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    std::int64_t yearOfEra = year - era * 400;
    std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

}  // namespace

bool QvTimeToSeconds(const CORVANE::_qv_time_& time, std::uint32_t* seconds) {
    if (time.second > 59 || time.minute > 59 || time.hour > 23 || time.day < 1 || time.day > 31 ||
        time.month > 11) {
        return false;
    }
    std::int64_t days =
        DaysFromCivil(1900 + static_cast<std::int64_t>(time.year), time.month + 1, time.day);
    std::int64_t value = days * kSecondsPerDay + time.hour * 3600 + time.minute * 60 + time.second;
    // A year field of 69 comes out negative and is refused before the cast could wrap it; *seconds
    // then stays as it was.
    if (value < 0 || value > 0xFFFFFFFFll) {
        return false;
    }
    *seconds = static_cast<std::uint32_t>(value);
    return true;
}

CORVANE::_qv_time_ QvTimeFromSeconds(std::uint32_t seconds) {
    std::int64_t days = seconds / kSecondsPerDay;
    std::int64_t rest = seconds % kSecondsPerDay;
    // Civil date of a day count (the inverse of DaysFromCivil).
    std::int64_t z = days + 719468;
    std::int64_t era = z / 146097;
    std::int64_t dayOfEra = z - era * 146097;
    // Leap days are taken out before the division: the era's last day, 146096, becomes 145999 and
    // so year 399, where 146096 / 365 would give 400.
    std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    std::int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
    std::int64_t day = dayOfYear - (153 * monthFromMarch + 2) / 5 + 1;
    std::int64_t month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
    std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    CORVANE::_qv_time_ time{};
    time.second = static_cast<std::uint8_t>(rest % 60);
    time.minute = static_cast<std::uint8_t>(rest / 60 % 60);
    time.hour = static_cast<std::uint8_t>(rest / 3600);
    time.day = static_cast<std::uint8_t>(day);
    time.month = static_cast<std::uint8_t>(month - 1);
    time.year = static_cast<std::uint16_t>(year - 1900);
    return time;
}

}  // namespace corvane
