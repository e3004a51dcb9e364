/*
 * Keeps a day in two forms that must agree: the plan's minute bits, which are what gets stored,
 * and pixel ranges, which are what gets drawn. Loading a plan derives the ranges from the bits. A
 * drag runs through Press, Move and Release, and Release rounds it outward to quarter hours, then
 * updates ranges and bits together through Pen or Erase. The segment functions convert the same
 * bits to and from texts for the week editor, independently of the bar.
 */
#include "recorderpages/schedule/WeekSchedule.h"

#include <algorithm>
#include <cstdio>

#include "byteorder/LittleEndian.h"
#include "core/Utilities.h"

namespace {

constexpr std::uint64_t kMinuteBits = (std::uint64_t{1} << 60) - 1;
constexpr std::uint64_t kSpareBits = ~kMinuteBits;

// Rounds down for negative x as well, where plain division would round toward zero: -1 gives -4,
// and 7 gives 4.
int FloorQuarter(int x) {
    return x >= 0 ? x / 4 * 4 : -((-x + 3) / 4 * 4);
}

int CeilQuarter(int x) {
    return -FloorQuarter(-x);
}

// Bits first..last-1 of an hour word.
std::uint64_t MinuteMask(int first, int last) {
    if (last <= first) {
        return 0;
    }
    // Shifting a 64-bit value by 64 is undefined, hence the separate case. MinuteMask(15, 45) sets
    // bits 15 to 44.
    const std::uint64_t upTo = last >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << last) - 1;
    return upTo & ~((std::uint64_t{1} << first) - 1);
}

}  // namespace

std::uint64_t HourWord(const DayPlan& plan, int hour) {
    // The hour is not checked and must be 0 to 23.
    return le::LoadU64(plan.data() + 8 * hour);
}

void SetHourWord(DayPlan& plan, int hour, std::uint64_t word) {
    le::StoreU64(plan.data() + 8 * hour, word);
}

bool IsMinuteSet(const DayPlan& plan, int hour, int minute) {
    return (HourWord(plan, hour) >> minute & 1) != 0;
}

int DayBarModel::PixelOfMinute(int hour, int minute) {
    // Minute 20 of hour 10 lands on 160 + 4 + 1 = 165. Integer division drops part of a pixel, so
    // several minutes share one.
    return kHourWidth * hour + kQuarterWidth * (minute / 15) + 4 * (minute % 15) / 15;
}

BarTime DayBarModel::TimeOfPixel(int x) {
    // Pixel 164 is 10:15. Pixels inside a quarter give the quarter's start, so 165 is 10:15 too.
    return {x / kHourWidth, x % kHourWidth / kQuarterWidth * 15};
}

std::string DayBarModel::TimeText(int x) {
    const BarTime time = TimeOfPixel(x);
    char text[24];
    std::snprintf(text, sizeof text, "%2d : %2d\n", time.hour, time.minute);
    return text;
}

void DayBarModel::SetDayPlan(const DayPlan& plan) {
    plan_ = plan;
    ranges_.clear();
    int start = -1;
    for (int hour = 0; hour < 24; ++hour) {
        const std::uint64_t word = HourWord(plan_, hour) & kMinuteBits;
        // A full hour can open a range or continue one but never ends it, so its minutes need no
        // scan.
        if (word == kMinuteBits) {
            if (start < 0) {
                start = kHourWidth * hour;
            }
            continue;
        }
        for (int minute = 0; minute < 60; ++minute) {
            const bool set = (word >> minute & 1) != 0;
            if (set && start < 0) {
                start = PixelOfMinute(hour, minute);
            } else if (!set && start >= 0) {
                // The first clear minute is the exclusive end. A run that stops on the hour is
                // closed by minute 0 of the next hour.
                ranges_.push_back({start, PixelOfMinute(hour, minute)});
                start = -1;
            }
        }
    }
    if (start >= 0) {
        // A run still open after the last hour reaches midnight.
        ranges_.push_back({start, kDayWidth});
    }
}

void DayBarModel::Press(int x) {
    // The anchor is rounded down while pressX_ keeps the raw position, which Release needs to
    // recognise a plain click and to round the other way on a leftward drag.
    const int at = FloorQuarter(x);
    tentative_ = {at, at};
    pressX_ = x;
    dragging_ = true;
}

std::optional<int> DayBarModel::Move(int x) {
    if (!dragging_ || x == pressX_) {
        return std::nullopt;
    }
    // Rounds away from the anchor, so a quarter counts once touched: pressed at 10 the anchor is
    // 8, and moving to 21 gives end 24.
    int end = x < tentative_.start ? FloorQuarter(x) : CeilQuarter(x);
    end = std::clamp(end, 0, kDayWidth);
    tentative_.end = end;
    return end;
}

std::optional<BarRange> DayBarModel::Release(int x) {
    const bool pending = dragging_ && pressX_ >= 0;
    const int pressX = pressX_;
    // The drag state is cleared before the early returns, so the drag ends whatever the outcome.
    dragging_ = false;
    pressX_ = -1;
    if (!pending || x == pressX) {
        return std::nullopt;
    }
    // The stretch covers every quarter hour the drag touched.
    BarRange stretch = x < tentative_.start ? BarRange{FloorQuarter(x), CeilQuarter(pressX)}
                                            : BarRange{FloorQuarter(pressX), CeilQuarter(x)};
    // Press 10 and release 21 give [8, 24), which is 00:30 to 01:30. Press 10 and release 3 give
    // [0, 12). The limits matter when the pointer was released beyond the bar.
    stretch.start = std::max(stretch.start, 0);
    stretch.end = std::min(stretch.end, kDayWidth);
    if (stretch.end <= stretch.start) {
        return std::nullopt;
    }
    if (eraseMode) {
        Erase(stretch);
    } else {
        Pen(stretch);
    }
    return stretch;
}

void DayBarModel::Drop(std::size_t index) {
    // Fills the gap with the last range, so the order of ranges_ is not kept. The callers walk
    // backwards, so the range moved in is one they have already handled.
    ranges_[index] = ranges_.back();
    ranges_.pop_back();
}

void DayBarModel::Pen(BarRange stretch) {
    // Ranges that overlap the stretch are absorbed into it, which keeps the list free of overlaps.
    // Painting [8, 24) over [16, 40) leaves [8, 40). Ranges that merely touch stay separate.
    for (std::size_t i = ranges_.size(); i-- > 0;) {
        const BarRange range = ranges_[i];
        if (range.start <= stretch.start && range.end >= stretch.end) {
            return;  // already painted: nothing changes
        }
        if (range.start >= stretch.start && range.end <= stretch.end) {
            Drop(i);
        } else if (range.start < stretch.start && range.end > stretch.start) {
            stretch.start = range.start;
            Drop(i);
        } else if (range.start > stretch.start && range.start < stretch.end) {
            stretch.end = range.end;
            Drop(i);
        }
    }
    ranges_.push_back(stretch);
    WriteBits(stretch, true);
}

void DayBarModel::Erase(BarRange stretch) {
    for (std::size_t i = ranges_.size(); i-- > 0;) {
        BarRange& range = ranges_[i];
        if (range.start >= stretch.start && range.end <= stretch.end) {
            Drop(i);
        } else if (range.start < stretch.start && range.end > stretch.end) {
            const int oldEnd = range.end;
            // The left part is cut before push_back, which may move the vector's storage and leave
            // the reference dangling.
            range.end = stretch.start;
            ranges_.push_back({stretch.end, oldEnd});
            // Ranges do not overlap, so no other one can meet a stretch lying inside this one.
            break;
        } else if (range.start < stretch.start && range.end > stretch.start) {
            range.end = stretch.start;
        } else if (range.start < stretch.end && range.end > stretch.end) {
            range.start = stretch.end;
        }
    }
    WriteBits(stretch, false);
}

void DayBarModel::WriteBits(BarRange stretch, bool set) {
    const BarTime from = TimeOfPixel(stretch.start);
    const BarTime to = TimeOfPixel(stretch.end);
    auto apply = [&](int hour, std::uint64_t mask) {
        if (hour < 0 || hour >= 24 || mask == 0) {
            return;
        }
        const std::uint64_t word = HourWord(plan_, hour);
        SetHourWord(plan_, hour, set ? word | mask : word & ~mask);
    };
    // Within one hour the spare bits stay as they are.
    if (from.hour == to.hour) {
        apply(from.hour, MinuteMask(from.minute, to.minute));
        return;
    }
    // A first hour entered past its start takes the spare bits too, as the recorder's own
    // writers do.
    apply(from.hour, MinuteMask(from.minute, 60) | (from.minute != 0 ? kSpareBits : 0));
    for (int hour = from.hour + 1; hour < to.hour; ++hour) {
        // Erasing clears the spare bits of whole hours too, while painting leaves them alone.
        apply(hour, set ? kMinuteBits : ~std::uint64_t{0});
    }
    // A stretch ending on the hour gives an empty mask here. One ending at 384 gives hour 24,
    // which apply ignores.
    apply(to.hour, MinuteMask(0, to.minute));
}

namespace {

std::string TimeText(int hour, int minute) {
    char text[24];
    std::snprintf(text, sizeof text, "%02d:%02d", hour, minute);
    return text;
}

// Hour and minute of "HH:MM"; the end of the day as 24:00.
BarTime ParseSegmentTime(const std::string& text, bool isEnd) {
    BarTime time;
    if (std::sscanf(text.c_str(), "%d:%d", &time.hour, &time.minute) != 2) {
        // Unreadable text counts as 00:00. As an end, that makes the segment add nothing.
        return {};
    }
    time.hour = std::clamp(time.hour, 0, 24);
    time.minute = std::clamp(time.minute, 0, 59);
    if (isEnd && ((time.hour == 23 && time.minute == 59) || time.hour == 24)) {
        return {24, 0};
    }
    if (time.hour == 24) {
        // A start has to lie within the day, so hour 24 becomes its last minute.
        return {23, 59};
    }
    return time;
}

}  // namespace

std::vector<DaySegment> DaySegmentsOf(const DayPlan& plan) {
    std::vector<DaySegment> segments;
    int startHour = -1;
    int startMinute = 0;
    for (int hour = 0; hour < 24; ++hour) {
        const std::uint64_t word = HourWord(plan, hour);
        // Stops at minute 59, so spare bits neither start nor split a segment. The open start
        // carries over the hour: bits from 00:30 through 01:29 give one segment, 00:30 to 01:30.
        for (int minute = 0; minute < 60; ++minute) {
            const bool set = (word >> minute & 1) != 0;
            if (set && startHour < 0) {
                startHour = hour;
                startMinute = minute;
            } else if (!set && startHour >= 0) {
                segments.push_back({TimeText(startHour, startMinute), TimeText(hour, minute)});
                startHour = -1;
            }
        }
    }
    if (startHour >= 0) {
        segments.push_back({TimeText(startHour, startMinute), "24:00"});
    }
    return segments;
}

DayPlan DayPlanOf(const std::vector<DaySegment>& segments) {
    DayPlan plan{};
    auto orInto = [&](int hour, std::uint64_t mask) {
        if (hour >= 0 && hour < 24) {
            SetHourWord(plan, hour, HourWord(plan, hour) | mask);
        }
    };
    // Segments are ORed together, so they may overlap and come in any order. One whose end is not
    // after its start adds nothing.
    for (const DaySegment& segment : segments) {
        const BarTime from = ParseSegmentTime(segment.start, false);
        const BarTime to = ParseSegmentTime(segment.end, true);
        if (from.hour == to.hour) {
            orInto(from.hour, MinuteMask(from.minute, to.minute));
            continue;
        }
        if (to.hour < from.hour) {
            continue;
        }
        // For 22:30 to 24:00, hour 22 gets bits 30 to 63 and hour 23 all 64. Hour 24 is dropped by
        // orInto.
        orInto(from.hour, MinuteMask(from.minute, 64));
        for (int hour = from.hour + 1; hour < to.hour; ++hour) {
            orInto(hour, ~std::uint64_t{0});
        }
        orInto(to.hour, MinuteMask(0, to.minute));
    }
    return plan;
}

bool IsInsideSegments(const std::string& time, const std::vector<DaySegment>& segments) {
    const std::time_t at = ParseHourMinute(time.c_str());
    for (const DaySegment& segment : segments) {
        // The end counts as inside here, although DayPlanOf leaves that minute clear. An empty
        // list gives false.
        if (ParseHourMinute(segment.start.c_str()) <= at &&
            at <= ParseHourMinute(segment.end.c_str())) {
            return true;
        }
    }
    return false;
}
