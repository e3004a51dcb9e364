#pragma once

// WeekSchedule: a recorder's week of minute bits (record plans, alarm schedules), and the
// model of the day bar that shows one day of it as ranges of pixels on a 384-pixel bar and
// edits it by dragging in quarter hours.
//
// A week is seven day plans of 192 bytes, Sunday first; a day plan is 24 little-endian
// 64-bit hour words, bit m being minute m (bits 60 to 63 carry no minute and are ignored by
// every reader).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

inline constexpr int kWeekScheduleBytes = 1344;
inline constexpr int kDayPlanBytes = 192;
using DayPlan = std::array<std::uint8_t, kDayPlanBytes>;

// The hour word of a day plan, and whether a minute is set in it.
std::uint64_t HourWord(const DayPlan& plan, int hour);
void SetHourWord(DayPlan& plan, int hour, std::uint64_t word);
bool IsMinuteSet(const DayPlan& plan, int hour, int minute);

// One segment of a day as the week editor lists it: "HH:MM" texts, the end exclusive; a
// segment that runs to the end of the day ends at "24:00".
struct DaySegment {
    std::string start;
    std::string end;
    bool operator==(const DaySegment&) const = default;
};
// Every run of set minutes of a day, in time order.
std::vector<DaySegment> DaySegmentsOf(const DayPlan& plan);
// The day rebuilt from segments: whole hours with all 64 bits, and an end of "24:00" (or
// "23:59", which the editor's time pickers show for it) through minute 59 of hour 23.
DayPlan DayPlanOf(const std::vector<DaySegment>& segments);
// Whether a time lies within a segment, both ends included.
bool IsInsideSegments(const std::string& time, const std::vector<DaySegment>& segments);

// One painted stretch of the bar: pixels [start, end).
struct BarRange {
    int start = 0;
    int end = 0;
    bool operator==(const BarRange&) const = default;
};

// The hour and minute a pixel of the bar stands for (a multiple of 4; 384 is 24:00).
struct BarTime {
    int hour = 0;
    int minute = 0;
    bool operator==(const BarTime&) const = default;
};

class DayBarModel {
public:
    static constexpr int kQuarterWidth = 4;
    static constexpr int kHourWidth = 16;
    static constexpr int kDayWidth = 384;

    // Pixel of a minute as a loaded plan draws it.
    static int PixelOfMinute(int hour, int minute);
    static BarTime TimeOfPixel(int x);
    // The tooltip text of a drag's end: "%2d : %2d\n".
    static std::string TimeText(int x);

    // Keeps the day plan and rebuilds the ranges from its minute bits.
    void SetDayPlan(const DayPlan& plan);
    const DayPlan& GetDayPlan() const { return plan_; }
    const std::vector<BarRange>& Ranges() const { return ranges_; }

    // Pen (false) sets the minutes a drag covers, erase (true) clears them.
    bool eraseMode = false;

    // The left button down at x: a drag begins.
    void Press(int x);
    // The pointer at x while dragging: the drag's new end, or none when nothing moves.
    std::optional<int> Move(int x);
    // The left button up at x: the stretch the drag covered, or none when it changed
    // nothing (a click without movement, no drag). The drag ends either way.
    std::optional<BarRange> Release(int x);
    // A move that arrives with the button already up ends the drag at its last end.
    std::optional<BarRange> ReleaseAtLastEnd() { return Release(tentative_.end); }

    bool Dragging() const { return dragging_; }
    int PressX() const { return pressX_; }
    // The range being dragged: from the press to the last previewed end.
    BarRange Tentative() const { return tentative_; }

private:
    void Pen(BarRange stretch);
    void Erase(BarRange stretch);
    // The minute bits of a stretch, set or cleared.
    void WriteBits(BarRange stretch, bool set);
    void Drop(std::size_t index);

    DayPlan plan_{};
    std::vector<BarRange> ranges_;
    BarRange tentative_;
    int pressX_ = -1;
    bool dragging_ = false;
};
