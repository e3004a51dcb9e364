// The day bar's model: ranges of a loaded day plan, and what pen and erase drags write.

#include <gtest/gtest.h>

#include <functional>

#include "recorderpages/schedule/WeekSchedule.h"

namespace {

// Sixty minute bits, with the four spare bits of the word clear. The cases tell this apart from a
// word of all ones, because some paths set the spare bits too.
constexpr std::uint64_t kAllMinutes = (std::uint64_t{1} << 60) - 1;

// Hours that are not listed stay zero, so an expected plan also states that nothing else was
// written.
DayPlan PlanOf(std::initializer_list<std::pair<int, std::uint64_t>> hours) {
    DayPlan plan{};
    for (const auto& [hour, word] : hours) {
        SetHourWord(plan, hour, word);
    }
    return plan;
}

DayPlan FullDay(std::uint64_t word = kAllMinutes) {
    DayPlan plan{};
    for (int hour = 0; hour < 24; ++hour) {
        SetHourWord(plan, hour, word);
    }
    return plan;
}

// Bits first..last-1.
std::uint64_t Minutes(int first, int last) {
    std::uint64_t word = 0;
    // Passing 64 as last also sets the spare bits, as some cases need. It may not be larger, since
    // a shift by 64 or more is undefined.
    for (int m = first; m < last; ++m) {
        word |= std::uint64_t{1} << m;
    }
    return word;
}

// The day is 384 pixels wide, so 15 minutes are 4 pixels and positions round down. 08:07 is minute
// 487, and 487 * 4 / 15 gives 129; 09:00 gives 144. Runs join across hours, and spare bits alone
// make no range.
TEST(DayBarModel, ALoadedPlanBecomesRangesOfPixels) {
    struct Case {
        const char* name;
        DayPlan plan;
        std::vector<BarRange> ranges;
    };
    const Case cases[] = {
        {"every minute", FullDay(), {{0, 384}}},
        {"every minute, all 64 bits", FullDay(~std::uint64_t{0}), {{0, 384}}},
        {"no minute", DayPlan{}, {}},
        {"only the spare bits", FullDay(~kAllMinutes), {}},
        {"08:07 to 09:00", PlanOf({{8, Minutes(7, 60)}}), {{129, 144}}},
        {"a run across hours",
         PlanOf({{8, Minutes(30, 60)}, {9, kAllMinutes}, {10, Minutes(0, 15)}}),
         {{136, 164}}},
        {"two runs in an hour",
         PlanOf({{10, Minutes(0, 15) | Minutes(45, 60)}}),
         {{160, 164}, {172, 176}}},
        {"to the end of the day", PlanOf({{23, Minutes(30, 60)}}), {{376, 384}}},
    };
    for (const Case& c : cases) {
        DayBarModel bar;
        bar.SetDayPlan(c.plan);
        EXPECT_EQ(bar.Ranges(), c.ranges) << c.name;
        // Pixels are too coarse to hold single minutes or spare bits, so a plan that was rebuilt
        // from the ranges would fail here.
        EXPECT_EQ(bar.GetDayPlan(), c.plan) << c.name << ": the plan is kept as it came";
    }
}

// A drag is widened to whole quarters, the lower end down and the upper end up, whichever way it
// goes: 166 back to 146 becomes 144 to 168, which is 09:00 to 10:30. Ends outside the bar are held
// at 0 and 384.
TEST(DayBarModel, DragsWriteTheQuarterHoursTheyTouched) {
    struct Case {
        const char* name;
        DayPlan before;
        bool erase;
        int press;
        std::function<std::optional<BarRange>(DayBarModel&)> finish;
        std::vector<BarRange> ranges;
        DayPlan after;
    };
    // The move comes first because a release without one counts as a click and changes nothing.
    // The inner function keeps x by value, since it runs after this call has returned.
    auto releaseAt = [](int x) {
        return [x](DayBarModel& bar) {
            bar.Move(x);
            return bar.Release(x);
        };
    };
    // Ranges and plan are checked apart because they can differ. In the odd-start case the range
    // keeps its start at 129, but the plan is written from the quarter below, 128 or 08:00, so
    // minutes 0 to 6 of hour 8 become set. A drag that starts inside an hour and runs past it sets
    // that hour up to bit 63, while one starting on the hour sets bits 0 to 59.
    const Case cases[] = {
        {"161 to 173 sets 10:00-10:59",
         {},
         false,
         161,
         releaseAt(173),
         {{160, 176}},
         PlanOf({{10, kAllMinutes}})},
        {"166 back to 146 covers 09:00-10:30",
         {},
         false,
         166,
         releaseAt(146),
         {{144, 168}},
         PlanOf({{9, kAllMinutes}, {10, Minutes(0, 30)}})},
        {"a release on a boundary stays there",
         {},
         false,
         160,
         releaseAt(172),
         {{160, 172}},
         PlanOf({{10, Minutes(0, 45)}})},
        {"out over the right edge ends at 24:00",
         {},
         false,
         370,
         releaseAt(400),
         {{368, 384}},
         PlanOf({{23, kAllMinutes}})},
        {"out over the left edge starts at 00:00",
         {},
         false,
         10,
         releaseAt(-3),
         {{0, 12}},
         PlanOf({{0, Minutes(0, 45)}})},
        {"a start past the hour takes the spare bits",
         {},
         false,
         164,
         releaseAt(200),
         {{164, 200}},
         PlanOf({{10, Minutes(15, 64)}, {11, kAllMinutes}, {12, Minutes(0, 30)}})},
        {"a click without movement changes nothing",
         PlanOf({{3, Minutes(0, 15)}}),
         false,
         100,
         [](DayBarModel& bar) { return bar.Release(100); },
         {{48, 52}},
         PlanOf({{3, Minutes(0, 15)}})},
        {"pen inside a range changes nothing",
         FullDay(),
         false,
         161,
         releaseAt(173),
         {{0, 384}},
         FullDay()},
        {"pen merges from the quarter before an odd start",
         PlanOf({{8, Minutes(7, 60)}}),
         false,
         140,
         releaseAt(152),
         {{129, 152}},
         PlanOf({{8, kAllMinutes}, {9, Minutes(0, 30)}})},
        {"pen over a touching range keeps both",
         PlanOf({{10, kAllMinutes}}),
         false,
         176,
         releaseAt(192),
         {{160, 176}, {176, 192}},
         PlanOf({{10, kAllMinutes}, {11, kAllMinutes}})},
        {"erase inside a range splits it",
         FullDay(),
         true,
         160,
         releaseAt(176),
         {{0, 160}, {176, 384}},
         [] {
             // A full day with one empty hour is built by clearing hour 10, since PlanOf would
             // need the other 23 hours listed.
             DayPlan plan = FullDay();
             SetHourWord(plan, 10, 0);
             return plan;
         }()},
        {"erase exactly a range removes it",
         PlanOf({{10, kAllMinutes}}),
         true,
         160,
         releaseAt(176),
         {},
         DayPlan{}},
        {"erase across a range's end cuts it",
         PlanOf({{10, kAllMinutes}}),
         true,
         168,
         releaseAt(200),
         {{160, 168}},
         PlanOf({{10, Minutes(0, 30)}})},
        {"a move with the button up ends at the last end",
         {},
         false,
         161,
         [](DayBarModel& bar) {
             // The move leaves the end at 176, and the finish without a position uses that, so the
             // result equals a release at 173.
             bar.Move(173);
             return bar.ReleaseAtLastEnd();
         },
         {{160, 176}},
         PlanOf({{10, kAllMinutes}})},
    };
    for (const Case& c : cases) {
        DayBarModel bar;
        bar.SetDayPlan(c.before);
        // The mode is set before the press, so the whole drag runs as pen or as eraser.
        bar.eraseMode = c.erase;
        bar.Press(c.press);
        EXPECT_TRUE(bar.Dragging()) << c.name;
        c.finish(bar);
        EXPECT_FALSE(bar.Dragging()) << c.name;
        // However a drag ends, even as a plain click, no press point may remain for the next one
        // to pick up.
        EXPECT_EQ(bar.PressX(), -1) << c.name;
        std::vector<BarRange> ranges = bar.Ranges();
        // The order of the ranges is not part of what is tested, so they are sorted by start to
        // match the way the cases list them.
        std::sort(ranges.begin(), ranges.end(),
                  [](const BarRange& a, const BarRange& b) { return a.start < b.start; });
        EXPECT_EQ(ranges, c.ranges) << c.name;
        EXPECT_EQ(bar.GetDayPlan(), c.after) << c.name;
    }
}

TEST(DayBarModel, TheDragEndIsShownAsHourAndMinute) {
    DayBarModel bar;
    bar.Press(161);
    EXPECT_EQ(bar.Move(161), std::nullopt) << "no move at the press point";
    // Right of the start the end rounds up to the next quarter, 170 to 172. Left of it the end
    // rounds down, so 101 gives 100.
    EXPECT_EQ(bar.Move(170), 172);
    // 172 pixels are ten hours of 16 and 12 more, and 12 * 15 / 4 is 45 minutes. A single digit is
    // padded with a space, as the full day's text shows.
    EXPECT_EQ(DayBarModel::TimeText(172), "10 : 45\n");
    EXPECT_EQ(DayBarModel::TimeText(384), "24 :  0\n");
    EXPECT_EQ(bar.Move(500), 384);
    EXPECT_EQ(bar.Move(100), 100) << "left of the start: the quarter at or below";
    EXPECT_EQ(bar.Move(101), 100);
}

}  // namespace

namespace {

// Storing segments need not give back the same words. An hour that a segment fills to its end gets
// the spare bits as well, so 07:30 to 08:15 stores bits 30 to 63 of hour 7 but only bits 0 to 14
// of hour 8. The minutes themselves come back unchanged.
TEST(WeekEditorSegments, DaysBecomeSegmentsAndSegmentsDays) {
    struct Case {
        const char* name;
        DayPlan plan;
        std::vector<DaySegment> segments;
        DayPlan stored;  // the day the segments store again
    };
    const Case cases[] = {
        {"08:00 to 11:59",
         PlanOf({{8, kAllMinutes}, {9, kAllMinutes}, {10, kAllMinutes}, {11, kAllMinutes}}),
         {{"08:00", "12:00"}},
         PlanOf({{8, ~std::uint64_t{0}},
                 {9, ~std::uint64_t{0}},
                 {10, ~std::uint64_t{0}},
                 {11, ~std::uint64_t{0}}})},
        {"the whole day is kept whole",
         FullDay(),
         {{"00:00", "24:00"}},
         FullDay(~std::uint64_t{0})},
        {"two segments in time order",
         PlanOf({{6, Minutes(10, 40)}, {20, Minutes(0, 5)}}),
         {{"06:10", "06:40"}, {"20:00", "20:05"}},
         PlanOf({{6, Minutes(10, 40)}, {20, Minutes(0, 5)}})},
        {"a run across hours",
         PlanOf({{7, Minutes(30, 60)}, {8, Minutes(0, 15)}}),
         {{"07:30", "08:15"}},
         PlanOf({{7, Minutes(30, 64)}, {8, Minutes(0, 15)}})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DaySegmentsOf(c.plan), c.segments) << c.name;
        EXPECT_EQ(DayPlanOf(c.segments), c.stored) << c.name;
    }
    // The pickers show the end of the day as 23:59.
    EXPECT_EQ(DayPlanOf({{"22:00", "23:59"}}),
              PlanOf({{22, ~std::uint64_t{0}}, {23, ~std::uint64_t{0}}}));
}

// Both ends belong to the segment, so a new one starting at 12:00, right where this one stops, is
// already taken as inside it.
TEST(WeekEditorSegments, TouchingASegmentCountsAsInsideIt) {
    const std::vector<DaySegment> rows = {{"08:00", "12:00"}};
    EXPECT_TRUE(IsInsideSegments("12:00", rows));
    EXPECT_TRUE(IsInsideSegments("08:00", rows));
    EXPECT_FALSE(IsInsideSegments("07:00", rows));
    EXPECT_FALSE(IsInsideSegments("13:00", rows));
}

}  // namespace
