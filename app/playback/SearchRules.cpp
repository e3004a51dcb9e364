/*
 * Turns what a user picks in a recording search into values, and values back into text: record
 * type masks, which device's channels are checked, which file rows an operation may touch, time
 * line pixels and record times. The free functions work from their arguments alone and report
 * refusal through their result, as a text id, false or 0. Only ChannelCheckState carries state
 * between calls, and its count stays right only if each check and uncheck is reported to it once.
 */
#include "playback/SearchRules.h"

#include <cstdio>
#include <ctime>

#include "core/Utilities.h"

std::uint32_t RecordTypeMask(const RecordTypeChecks& checks, bool hasPir) {
    // "All" overrides the single boxes, so they are not looked at.
    if (checks.all) {
        return hasPir ? 0x7F : 0x1F;
    }
    std::uint32_t mask = 0;
    if (checks.motion) {
        mask |= RECORD_TYPE_MOTION;
    }
    if (checks.sensor) {
        mask |= RECORD_TYPE_SENSOR;
    }
    if (checks.schedule) {
        mask |= RECORD_TYPE_SCHEDULE;
    }
    // A PIR check counts only where the device has PIR.
    if (checks.pir && hasPir) {
        mask |= RECORD_TYPE_PIR;
    }
    return mask;
}

// Dropping to zero also forgets the device, so the next check may start on another one.
void ChannelCheckState::Uncheck() {
    --checkedCount;
    if (checkedCount < 1) {
        checkedDevice = 0;
        checkedCount = 0;
    }
}

// Returns true only when the checks moved from another device; the count then restarts at 1,
// whatever it was before.
bool ChannelCheckState::CheckByBox(std::int32_t device) {
    if (checkedCount < 1) {
        checkedDevice = device;
        checkedCount = 1;
        return false;
    }
    if (device == checkedDevice) {
        ++checkedCount;
        return false;
    }
    // The checks move to the other device without asking.
    checkedDevice = device;
    checkedCount = 1;
    return true;
}

// Unlike the box, a double click on another device is refused with false and changes nothing.
bool ChannelCheckState::CheckByDoubleClick(std::int32_t device) {
    if (checkedCount < 1) {
        checkedDevice = device;
        // The shared increment below makes this 1.
        checkedCount = 0;
    } else if (device != checkedDevice) {
        return false;
    }
    ++checkedCount;
    return true;
}

FileOperationPlan PlanFileOperation(FileOperation operation, const std::vector<int>& checkedRows,
                                    const std::vector<bool>& lockedRows) {
    struct Texts {
        int none;
        int refused;
    };
    const Texts texts = operation == FileOperation::Lock     ? Texts{820, 821}
                        : operation == FileOperation::Unlock ? Texts{823, 824}
                                                             : Texts{826, 827};
    FileOperationPlan plan;
    if (checkedRows.empty()) {
        plan.refusalTextId = texts.none;
        return plan;
    }
    std::vector<int> locked;
    for (int row : checkedRows) {
        // A row outside lockedRows counts as unlocked.
        const bool isLocked = row >= 0 && static_cast<std::size_t>(row) < lockedRows.size() &&
                              lockedRows[static_cast<std::size_t>(row)];
        if (isLocked) {
            locked.push_back(row);
        }
    }
    // Unlock narrows a mixed selection to its locked rows; the other operations are refused only
    // when every checked row is locked, and otherwise keep all checked rows.
    if (operation == FileOperation::Unlock) {
        if (locked.empty()) {
            plan.refusalTextId = texts.refused;
        } else {
            plan.rows = locked;
        }
        return plan;
    }
    if (locked.size() == checkedRows.size()) {
        plan.refusalTextId = texts.refused;
        return plan;
    }
    plan.rows = checkedRows;
    return plan;
}

TimeSegment TimeLineSegment(int startMinute, int endMinute, bool firstOfRow) {
    TimeSegment segment{startMinute / kTimeLineScale + kTimeLineMargin,
                        endMinute / kTimeLineScale + kTimeLineMargin};
    // An end before the start means the record crosses midnight. For 23:00 to 01:00 (1380 to 60),
    // the first of the row covers minutes 0 to 60, any other 1380 to 1440.
    if (endMinute < startMinute) {
        if (firstOfRow) {
            segment.left = kTimeLineMargin;
        } else {
            segment.right = kTimeLineMargin + 1440 / kTimeLineScale;
        }
    }
    return segment;
}

// A pixel is two minutes, so dx 100 gives hour 3 and minute (100 % 30) * 2 = 20. Positions left of
// the line become 0:00, those from hour 24 on 23:59.
void TimeLineTimeAt(int x, int* hour, int* minute) {
    const int dx = x - kTimeLineMargin;
    int h = dx / 30;
    int m = (dx % 30) * 2;
    if (h < 0) {
        h = 0;
    }
    if (h > 23) {
        h = 23;
        m = 59;
    }
    if (m < 0) {
        m = 0;
    }
    if (m >= 60) {
        m = 59;
    }
    *hour = h;
    *minute = m;
}

bool TimeLineTooltip(int x, std::string* text) {
    const int dx = x - kTimeLineMargin;
    // Outside the line there is no tooltip, rather than a clamped time, and text stays untouched.
    if (dx < 0 || dx > 1440 / kTimeLineScale) {
        return false;
    }
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%2d : %2d\n", dx / 30, (dx % 30) * 2);
    *text = buffer;
    return true;
}

int EventTextId(std::uint32_t eventType) {
    static constexpr struct {
        std::uint32_t bit;
        int text;
    } kOrder[] = {
        {RECORD_TYPE_SENSOR, 424}, {RECORD_TYPE_BEHAVIOR, 973}, {RECORD_TYPE_MOTION, 423},
        {RECORD_TYPE_MANUAL, 940}, {RECORD_TYPE_SCHEDULE, 422}, {RECORD_TYPE_RF, 1050},
        {RECORD_TYPE_COVER, 1051}, {RECORD_TYPE_PIR, 1052},     {RECORD_TYPE_VIDEO_LOSS, 1053},
    };
    // The table order is the priority: an event with both sensor and motion bits gets 424.
    for (const auto& entry : kOrder) {
        if ((eventType & entry.bit) != 0) {
            return entry.text;
        }
    }
    return 0;
}

std::string RecordTimeText(std::uint32_t seconds) {
    const struct tm fields = UnixTimeToLocalTm(seconds);
    char text[96];
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d", fields.tm_year + 1900,
                  fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec);
    return text;
}

namespace {

// The decimal number at the start of the part (after blanks); 0 when none.
int PartNumber(const std::string& text, std::size_t from, std::size_t to) {
    while (from < to && text[from] == ' ') {
        ++from;
    }
    int value = 0;
    // The limit stops after at most six significant digits, so the value cannot overflow an int.
    for (std::size_t i = from; i < to && text[i] >= '0' && text[i] <= '9' && value < 100000; ++i) {
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

}  // namespace

std::uint32_t ParseRecordTimeText(const std::string& raw) {
    const std::size_t first = raw.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return 0;
    }
    const std::string text = raw.substr(first, raw.find_last_not_of(" \t\r\n") - first + 1);
    const std::size_t hyphen1 = text.find('-');
    const std::size_t hyphen2 = text.rfind('-');
    const std::size_t blank = text.find(' ');
    const std::size_t colon1 = text.find(':');
    const std::size_t colon2 = text.rfind(':');
    // Needs two separate hyphens and colons, with the date before the blank and the time after it;
    // anything else gives 0.
    if (hyphen1 == std::string::npos || hyphen1 == hyphen2 || blank == std::string::npos ||
        colon1 == std::string::npos || colon1 == colon2 || !(hyphen2 < blank) ||
        !(blank < colon1)) {
        return 0;
    }
    struct tm fields {};
    // tm counts years from 1900 and months from 0: "2024-03-05" gives 124, 2 and 5. Ranges are not
    // checked here.
    fields.tm_year = PartNumber(text, 0, hyphen1) - 1900;
    fields.tm_mon = PartNumber(text, hyphen1 + 1, hyphen2) - 1;
    fields.tm_mday = PartNumber(text, hyphen2 + 1, blank);
    fields.tm_hour = PartNumber(text, blank + 1, colon1);
    fields.tm_min = PartNumber(text, colon1 + 1, colon2);
    fields.tm_sec = PartNumber(text, colon2 + 1, text.size());
    return MakeUnixTime(fields);
}
