// The window-free rules of the search panes and views: record-type masks, the channel-check
// bookkeeping, the order of camera results, the time line's geometry and cursor times, event
// texts and the reading back of a row's time.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "core/Utilities.h"
#include "playback/SearchRules.h"

namespace {

// struct tm counts years from 1900 and months from 0, so May 2014 is stored as 114 and 4.
std::uint32_t At(int year, int month, int day, int hour, int minute, int second) {
    struct tm fields {};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    return MakeUnixTime(fields);
}

TEST(SearchRules, RecordTypeMaskFollowsTheBoxesAndThePirOfTheDevice) {
    struct Case {
        RecordTypeChecks checks;
        bool hasPir;
        std::uint32_t mask;
    };
    // 0x8E is 0x0C for motion and sensor, 0x02 for schedule and 0x80 for PIR put together. A
    // ticked PIR box counts for nothing when the device has no PIR.
    const Case cases[] = {
        {{.all = true}, false, 0x1F},
        // All of a PIR camera does not hold the PIR bit itself.
        {{.all = true, .pir = true}, true, 0x7F},
        {{.pir = true}, true, 0x80},
        {{.pir = true}, false, 0},
        {{.motion = true, .sensor = true}, false, 0x0C},
        {{.schedule = true}, false, 0x02},
        {{.motion = true, .sensor = true, .schedule = true, .pir = true}, true, 0x8E},
        {{}, true, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RecordTypeMask(c.checks, c.hasPir), c.mask)
            << c.checks.all << c.checks.motion << c.checks.sensor << c.checks.schedule
            << c.checks.pir << " pir " << c.hasPir;
    }
}

// The two calls report different things: CheckByBox returns true when the checks moved over from
// another device, CheckByDoubleClick when the check was accepted. One state runs through the whole
// test, so each step builds on the counts left by the one before.
TEST(SearchRules, ChannelChecksStayOnOneDevice) {
    ChannelCheckState state;
    // Boxes of one device add up; a box of another moves the checks there.
    EXPECT_FALSE(state.CheckByBox(7));
    EXPECT_FALSE(state.CheckByBox(7));
    EXPECT_EQ(state.checkedCount, 2);
    EXPECT_TRUE(state.CheckByBox(9));
    EXPECT_EQ(state.checkedDevice, 9);
    EXPECT_EQ(state.checkedCount, 1);
    // A double click on another device's channel is refused and changes nothing.
    EXPECT_FALSE(state.CheckByDoubleClick(7));
    EXPECT_EQ(state.checkedDevice, 9);
    EXPECT_EQ(state.checkedCount, 1);
    EXPECT_TRUE(state.CheckByDoubleClick(9));
    EXPECT_EQ(state.checkedCount, 2);
    // The last uncheck forgets the device, so another device is taken without a warning.
    state.Uncheck();
    state.Uncheck();
    EXPECT_EQ(state.checkedDevice, 0);
    EXPECT_EQ(state.checkedCount, 0);
    // An uncheck with nothing checked must not take the count below zero.
    state.Uncheck();
    EXPECT_EQ(state.checkedCount, 0);
    EXPECT_TRUE(state.CheckByDoubleClick(7));
    EXPECT_EQ(state.checkedDevice, 7);
    EXPECT_EQ(state.checkedCount, 1);
}

// The sort accepts this local type, so it needs no more than the members shown here. The defaulted
// comparison lets EXPECT_EQ compare whole vectors.
struct Row {
    std::int32_t channel;
    std::uint32_t start;
    bool operator==(const Row&) const = default;
};

TEST(SearchRules, CameraResultsAreOrderedByChannelThenStart) {
    struct Case {
        std::vector<Row> reply;
        std::vector<Row> listed;
    };
    // In the second case channel 3 stays last although its start of 1 is the smallest, because the
    // channel decides first.
    const Case cases[] = {
        {{{2, 1000}, {1, 1200}, {1, 900}}, {{1, 900}, {1, 1200}, {2, 1000}}},
        {{{0, 5}, {0, 3}, {3, 1}, {0, 4}}, {{0, 3}, {0, 4}, {0, 5}, {3, 1}}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        std::vector<Row> rows = c.reply;
        SortByChannelThenStart(rows);
        EXPECT_EQ(rows, c.listed);
    }
}

TEST(SearchRules, TimeLineBarsSitOnTheAxis) {
    struct Case {
        int startMinute;
        int endMinute;
        bool first;
        TimeSegment bar;
    };
    // The axis starts at pixel 70 and a pixel is two minutes: 08:15 is minute 495, 495 / 2 gives
    // 247, and 70 + 247 is 317. The division drops odd minutes, so 23:59 ends at 789 and not at
    // 790.
    const Case cases[] = {
        {8 * 60 + 15, 9 * 60 + 40, true, {317, 360}},
        // Over midnight: the row's first bar starts at 00:00, a later one runs to 24:00.
        {23 * 60 + 30, 60, true, {70, 100}},
        {23 * 60 + 30, 30, false, {775, 790}},
        {0, 23 * 60 + 59, false, {70, 789}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TimeLineSegment(c.startMinute, c.endMinute, c.first), c.bar)
            << c.startMinute << "-" << c.endMinute;
    }
}

TEST(SearchRules, CursorTimeAndTooltipFollowTheAxis) {
    struct Case {
        int x;
        int hour;
        int minute;
        const char* tip;  // null: the tip keeps its text
    };
    // Pixel 85 is 15 past the start of the axis, hence 30 minutes. Cursor times are held within
    // 00:00 and 23:59, while the tooltip answers only from 70 to 790 and names 24:00 at the far
    // end.
    const Case cases[] = {
        {100, 1, 0, " 1 :  0\n"}, {64, 0, 0, nullptr},        {70, 0, 0, " 0 :  0\n"},
        {85, 0, 30, " 0 : 30\n"}, {789, 23, 58, "23 : 58\n"}, {790, 23, 59, "24 :  0\n"},
        {791, 23, 59, nullptr},   {800, 23, 59, nullptr},     {10, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        // Starting at -1 shows that both values are written even for positions off the axis.
        int hour = -1;
        int minute = -1;
        TimeLineTimeAt(c.x, &hour, &minute);
        EXPECT_EQ(hour, c.hour) << c.x;
        EXPECT_EQ(minute, c.minute) << c.x;
        std::string tip = "kept";
        EXPECT_EQ(TimeLineTooltip(c.x, &tip), c.tip != nullptr) << c.x;
        EXPECT_EQ(tip, c.tip != nullptr ? c.tip : "kept") << c.x;
    }
}

TEST(SearchRules, EventTextIsTheFirstBitInItsOrder) {
    struct Case {
        std::uint32_t type;
        int text;
    };
    // 0x04 alone gives 423 but 0x0C gives 424, so 0x08 goes before 0x04; 0x03 gives 940 and not
    // 422, so 0x01 goes before 0x02. With all nine bits set 0x08 still wins. Bit 0x200 alone, or
    // no bit, gives 0.
    const Case cases[] = {
        {0x0C, 424},  {0x14, 973},   {0x04, 423},   {0x03, 940}, {0x02, 422}, {0x60, 1050},
        {0x40, 1051}, {0x180, 1052}, {0x100, 1053}, {0x200, 0},  {0, 0},      {0x1FF, 424},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EventTextId(c.type), c.text) << std::hex << c.type;
    }
}

TEST(SearchRules, RowTimesReadBackExactlyWhateverTheZone) {
    const char* previous = std::getenv("TZ");
    // setenv may invalidate the pointer from getenv, so the value is copied first and the pointer
    // is later only tested for null.
    const std::string kept = previous != nullptr ? previous : "";
    // A daylight-saving day of that zone: the recorder's clock never shifts.
    ::setenv("TZ", "America/New_York", 1);
    ::tzset();
    // The second time falls in the hour New York skips in spring and the third in the hour it
    // repeats in autumn, so a conversion through the local zone could not be relied on to read
    // them back.
    const std::uint32_t times[] = {At(2014, 5, 6, 23, 59, 59), At(2026, 3, 8, 2, 30, 0),
                                   At(2026, 11, 1, 1, 30, 0), At(2000, 1, 1, 0, 0, 0)};
    for (std::uint32_t t : times) {
        const std::string text = RecordTimeText(t);
        EXPECT_EQ(ParseRecordTimeText(text), t) << text;
        EXPECT_EQ(ParseRecordTimeText("  " + text + " "), t) << text;
    }
    EXPECT_EQ(RecordTimeText(At(2026, 3, 8, 2, 30, 0)), "2026-03-08 02:30:00");
    // Zero is the failure value, returned here for a date alone, a time alone and a date without
    // its day.
    for (const char* bad : {"", "2014-05-06", "12:00:00", "garbage", "2014-05 06:07:08"}) {
        EXPECT_EQ(ParseRecordTimeText(bad), 0u) << bad;
    }
    // The zone belongs to the whole process and is put back for later tests. The checks above are
    // EXPECT because a failed ASSERT would return before this point.
    if (previous != nullptr) {
        ::setenv("TZ", kept.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
}

}  // namespace

namespace {

TEST(SearchRules, FileOperationsSendTheirRowsOrRefuse) {
    struct Case {
        FileOperation operation;
        std::vector<int> checked;
        std::vector<bool> locked;  // by row
        int refusal;
        std::vector<int> sent;
    };
    const std::vector<bool> middleLocked = {false, true, false, false};
    const std::vector<bool> twoLocked = {true, false, true};
    // A plan either refuses with a text id and no rows, or has id 0 and the rows to send. Unlock
    // sends only the locked rows, so 0, 1 and 2 shrink to 1. Delete and Lock send all checked rows
    // when at least one is unlocked and refuse when every one is locked.
    const Case cases[] = {
        // Three checked rows, one of them locked.
        {FileOperation::Delete, {0, 1, 2}, middleLocked, 0, {0, 1, 2}},
        {FileOperation::Unlock, {0, 1, 2}, middleLocked, 0, {1}},
        {FileOperation::Lock, {0, 1, 2}, middleLocked, 0, {0, 1, 2}},
        // Two checked rows, both locked.
        {FileOperation::Lock, {0, 2}, twoLocked, 821, {}},
        {FileOperation::Delete, {0, 2}, twoLocked, 827, {}},
        {FileOperation::Unlock, {0, 2}, twoLocked, 0, {0, 2}},
        {FileOperation::Unlock, {0, 3}, middleLocked, 824, {}},
        // Nothing checked.
        {FileOperation::Lock, {}, middleLocked, 820, {}},
        {FileOperation::Unlock, {}, middleLocked, 823, {}},
        {FileOperation::Delete, {}, middleLocked, 826, {}},
    };
    for (const Case& c : cases) {
        const FileOperationPlan plan = PlanFileOperation(c.operation, c.checked, c.locked);
        EXPECT_EQ(plan.refusalTextId, c.refusal) << static_cast<int>(c.operation);
        EXPECT_EQ(plan.rows, c.sent) << static_cast<int>(c.operation);
    }
}

}  // namespace
