#pragma once

// The rules of the search panes and result views that need no window: the record-type mask,
// the channel-check bookkeeping of the channel tree, the order of results of IP cameras, the
// time line's geometry and cursor time, the event text and the reading back of a row's time.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/BusTypes.h"

struct RecordTypeChecks {
    bool all = false;
    bool motion = false;
    bool sensor = false;
    bool schedule = false;
    bool pir = false;
};

// All gives every type the device can search (with PIR 0x7F, else 0x1F); otherwise the OR of
// the checked boxes, Pir only counting on a device that has PIR.
std::uint32_t RecordTypeMask(const RecordTypeChecks& checks, bool hasPir);

// The channel tree's record of which device's channels are checked and how many.
struct ChannelCheckState {
    std::int32_t checkedDevice = 0;
    std::int32_t checkedCount = 0;

    // One channel of `device` loses its check.
    void Uncheck();
    // A click on the check box of a channel of `device` that was clear: true when every
    // other checked channel must be cleared first (they belong to another device).
    bool CheckByBox(std::int32_t device);
    // A double click on a clear channel of `device`: false when refused (another device's
    // channels are checked), the check stays clear and the warning is shown.
    bool CheckByDoubleClick(std::int32_t device);
};

// Lock, unlock and delete of the file list: which checked rows go to the recorder, or the
// UI string of the refusal (no row checked; every checked row locked for Lock and Delete; none
// locked for Unlock). A row counts as locked by its record's flag.
enum class FileOperation { Lock, Unlock, Delete };
struct FileOperationPlan {
    int refusalTextId = 0;  // 0 when the rows are sent
    std::vector<int> rows;
};
FileOperationPlan PlanFileOperation(FileOperation operation, const std::vector<int>& checkedRows,
                                    const std::vector<bool>& lockedRows);

// Results of IP cameras are listed by channel, then start, both ascending: each position i
// takes, by exchanges, the lowest of the records from i on.
template <typename Item>
void SortByChannelThenStart(std::vector<Item>& items) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        for (std::size_t j = i + 1; j < items.size(); ++j) {
            const Item& a = items[i];
            const Item& b = items[j];
            if (b.channel < a.channel || (b.channel == a.channel && b.start < a.start)) {
                std::swap(items[i], items[j]);
            }
        }
    }
}

// The time line: 2 minutes a pixel, 00:00 at x 70, 30 pixels an hour, 19-pixel rows.
inline constexpr int kTimeLineScale = 2;
inline constexpr int kTimeLineMargin = 70;
inline constexpr int kTimeLineRowHeight = 19;
inline constexpr int kTimeLineMaxRows = 32;
inline constexpr int kTimeLineMaxSegments = 360;

struct TimeSegment {
    std::int32_t left = 0;
    std::int32_t right = 0;
    bool operator==(const TimeSegment&) const = default;
};

// The bar of a record from minute of day m1 to m2; a record over midnight (m2 < m1) runs
// from 00:00 when it is the row's first, else to 24:00.
TimeSegment TimeLineSegment(int startMinute, int endMinute, bool firstOfRow);

// The time of day at client x: 30 pixels an hour, 2 minutes a pixel; before the axis 00:00,
// past 23 hours 23:59.
void TimeLineTimeAt(int x, int* hour, int* minute);

// The tooltip text at client x, or false where the axis does not reach (the text stays).
bool TimeLineTooltip(int x, std::string* text);

// The string-table index of an event's text: the first type bit found in the order sensor,
// behaviour, motion, manual, schedule, RF, cover, PIR, video loss; 0 for none.
int EventTextId(std::uint32_t eventType);

// "%Y-%m-%d %H:%M:%S" of the recorder's wall clock.
std::string RecordTimeText(std::uint32_t seconds);
// Reads a row's time back: cut at the first and last hyphen, the first blank and the first
// and last colon, each part decimal; the recorder's wall clock, no zone shift. 0 when the
// text has not those parts.
std::uint32_t ParseRecordTimeText(const std::string& text);
