// The schedule check and copy, the list mappings of the schedule, linkage and snapshot
// interval controls.

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "ipcpages/IpcAlarmLinkage.h"
#include "ipcpages/IpcSchedule.h"
#include "ipcpages/SchedulePages.h"

using namespace ipcpages;

namespace {

using Day = std::array<std::uint8_t, kIpcScheduleDayBytes>;

// Checks the plain functions behind the schedule, linkage and snapshot controls with tables of
// values, with no page open. DayOf builds the day records for the schedule check: each period
// gives six numbers, start then end as hour, minute, second. Its other bytes and the periods not
// given stay zero, and a day has room for four periods. The list functions are tested in both
// directions, since a stored value with no entry has to end in a defined choice.
Day DayOf(std::initializer_list<std::array<int, 6>> periods) {
    Day day{};
    std::size_t i = 0;
    for (const auto& period : periods) {
        for (int field = 0; field < 6; ++field) {
            day[i * kIpcSchedulePeriodBytes + field] = static_cast<std::uint8_t>(period[field]);
        }
        ++i;
    }
    return day;
}

TEST(IpcSchedule, CheckScheduleDayFindsTheFirstPeriodEndingBeforeItsStart) {
    struct Case {
        const char* name;
        Day day;
        int expected;
    };
    // The result is the number of the period counted from 1, or 0 when none ends too early. An
    // equal start and end pass. Midnight as an end is 0:00:00 and so lies before 23:59:59. Minutes
    // count only when the hours are equal: 9:30 to 10:00 passes, 9:30:00 to 9:29:59 does not.
    const Case cases[] = {
        {"all zero", DayOf({}), 0},
        {"over midnight", DayOf({{23, 59, 59, 0, 0, 0}}), 1},
        {"start equals end", DayOf({{8, 0, 0, 8, 0, 0}}), 0},
        {"period 3 one second short",
         DayOf({{0, 0, 0, 6, 0, 0}, {7, 0, 0, 12, 0, 0}, {13, 0, 1, 13, 0, 0}}), 3},
        {"minute earlier, same hour", DayOf({{9, 30, 0, 9, 29, 59}}), 1},
        {"later hour, earlier minute", DayOf({{9, 30, 0, 10, 0, 0}}), 0},
        {"periods 2 and 4 bad, 2 named",
         DayOf({{1, 0, 0, 2, 0, 0}, {5, 0, 0, 4, 0, 0}, {0, 0, 0, 0, 0, 0}, {9, 0, 0, 8, 0, 0}}),
         2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckScheduleDay(c.day.data()), c.expected) << c.name;
    }
}

TEST(IpcSchedule, CopyScheduleDaySpreadsWholeDayRecords) {
    constexpr int kShown = 4;  // Thursday
    std::array<std::uint8_t, kIpcWeekScheduleBytes> week{};
    // The week has 7 * 32 = 224 bytes, so every byte gets a value of its own and a copy from a
    // wrong place can't look right.
    for (std::size_t i = 0; i < week.size(); ++i) {
        week[i] = static_cast<std::uint8_t>(i);
    }
    for (int choice = 0; choice <= 9; ++choice) {
        auto copy = week;
        CopyScheduleDay(kShown, choice, copy.data());
        for (int day = 0; day < kScheduleDays; ++day) {
            // Choice 1 replaces all days, and 2 to 8 replace the single day choice - 2. Choice 6
            // copies day 4 onto itself. 0 and 9 lie outside and change nothing.
            const bool replaced = choice == 1 || (choice >= 2 && choice <= 8 && day == choice - 2);
            const std::uint8_t* from =
                week.data() + (replaced ? kShown : day) * kIpcScheduleDayBytes;
            EXPECT_EQ(
                std::memcmp(copy.data() + day * kIpcScheduleDayBytes, from, kIpcScheduleDayBytes),
                0)
                << "choice " << choice << " day " << day;
        }
    }
    // Bytes 6 and 7 of each period travel with the day.
    auto copy = week;
    // Choice 2 writes day 0, so bytes 6 and 31 are the spare bytes of its first and last period;
    // byte 6 comes from 4 * 32 + 6 = 134.
    CopyScheduleDay(kShown, 2, copy.data());
    EXPECT_EQ(copy[6], week[kShown * kIpcScheduleDayBytes + 6]);
    EXPECT_EQ(copy[31], week[kShown * kIpcScheduleDayBytes + 31]);
}

TEST(IpcSchedule, ListValuesOutsideTheListHaveNoChoiceAndGoBackUnchanged) {
    // A value below the number of entries is its own index, any other gives -1. ListByte turns -1
    // back into the stored byte, so 200 survives loading and saving.
    EXPECT_EQ(ListIndexOf(23, 24), 23);
    EXPECT_EQ(ListIndexOf(24, 24), -1);
    EXPECT_EQ(ListIndexOf(59, 60), 59);
    EXPECT_EQ(ListIndexOf(200, 60), -1);
    EXPECT_EQ(ListByte(-1, 200), 200);
    EXPECT_EQ(ListByte(5, 200), 5);
}

TEST(IpcAlarmLinkageMapping, StoredValuesSelectEntries) {
    struct Case {
        int (*map)(int);
        int value;
        int entry;
    };
    // Output durations 1 to 10 sit one entry lower, and 11 falls back to entry 0. Record durations
    // are looked up in a list, where 15 has no entry. Of the snapshot counts only 2 selects entry
    // 1.
    const Case cases[] = {
        {OutputDurationIndex, 0, 0},  {OutputDurationIndex, 1, 0},   {OutputDurationIndex, 10, 9},
        {OutputDurationIndex, 11, 0}, {RecordDurationIndex, 15, 0},  {RecordDurationIndex, 1, 0},
        {RecordDurationIndex, 60, 3}, {RecordDurationIndex, 600, 6}, {RecordDurationIndex, 1800, 9},
        {SnapshotCountIndex, 1, 0},   {SnapshotCountIndex, 2, 1},    {SnapshotCountIndex, 3, 0},
        {SnapshotCountIndex, 5, 0},   {SnapshotCountIndex, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.map(c.value), c.entry) << c.value;
    }
    EXPECT_EQ(RecordDurationOf(RecordDurationIndex(600)), 600);
    // A value with no entry doesn't survive the way back: 15 selects entry 0, which stands for 5.
    EXPECT_EQ(RecordDurationOf(RecordDurationIndex(15)), 5);
}

TEST(IpcAlarmLinkageMapping, PtzTypesAndDomeModels) {
    EXPECT_EQ(PtzNumbersOf(0), 256);
    EXPECT_EQ(PtzNumbersOf(1), 8);
    EXPECT_EQ(PtzNumbersOf(2), 4);
    // Type 3 has as many numbers as type 1 but a label of its own, so the count can't tell the two
    // apart.
    EXPECT_EQ(PtzNumbersOf(3), 8);
    EXPECT_EQ(PtzNumberLabelId(3), 1046);
    EXPECT_EQ(PtzNumberLabelId(1), 15);
    for (std::int32_t code : {0xA10, 0xA11, 0xA20, 0xA21}) {
        EXPECT_TRUE(IsDomeModel(code)) << code;
    }
    // Dome models are single codes, not a range: 0xA12 comes right after 0xA11 and isn't one.
    for (std::int32_t code : {0, 1, 0xA01, 0xA12, 0xC10}) {
        EXPECT_FALSE(IsDomeModel(code)) << code;
    }
}

TEST(IpcCaptureInterval, PrefixLookupFromTheSecondEntryAndBack) {
    struct Case {
        int seconds;
        int entry;
    };
    constexpr int kPrevious = 2;
    // The number is matched as the beginning of an entry's text, from the second entry on and the
    // first one last. So 1 finds "10", 3 finds "30" and 6 finds "60", while 5 reaches entry 0. No
    // text begins with 20, 0 or 100, and these keep the previous entry.
    const Case cases[] = {{5, 0}, {10, 1}, {15, 2},         {30, 3},        {60, 4},         {1, 1},
                          {3, 3}, {6, 4},  {20, kPrevious}, {0, kPrevious}, {100, kPrevious}};
    for (const Case& c : cases) {
        EXPECT_EQ(CaptureIntervalEntryOf(c.seconds, kPrevious), c.entry) << c.seconds;
    }
    // With no previous choice the list stays without one, and the way back below turns such a -1
    // into 60 seconds.
    EXPECT_EQ(CaptureIntervalEntryOf(20, -1), -1);
    for (auto [entry, seconds] : {std::pair{0, 5}, {1, 10}, {2, 15}, {3, 30}, {4, 60}, {-1, 60}}) {
        EXPECT_EQ(CaptureIntervalOf(entry), seconds) << entry;
    }
}

}  // namespace
