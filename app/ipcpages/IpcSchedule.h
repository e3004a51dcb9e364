#pragma once

// The weekly schedule of the camera's alarm, record, snapshot and colour-to-black blocks
// (seven days of four periods, Sunday first) and the editor six pages share: one day shown
// at a time, edits of the shown day written into the block only by Save.

#include <cstddef>
#include <cstdint>

class CWnd;

namespace ipcpages {

inline constexpr std::size_t kIpcSchedulePeriodBytes = 8;  // start h m s, end h m s, 2 kept
inline constexpr std::size_t kSchedulePeriods = 4;
inline constexpr std::size_t kIpcScheduleDayBytes = kIpcSchedulePeriodBytes * kSchedulePeriods;
inline constexpr int kScheduleDays = 7;
inline constexpr std::size_t kIpcWeekScheduleBytes = kIpcScheduleDayBytes * kScheduleDays;  // 224

// Apply-to choices: 0 the shown day only, 1 every day, 2 to 8 Sunday to Saturday.
inline constexpr int kApplyToCurrent = 0;
inline constexpr int kApplyToEveryday = 1;

// 0 when every period of the day ends at or after its start, else the 1-based number of the
// first period that ends before it starts.
int CheckScheduleDay(const std::uint8_t* day);
// Spreads day `dayIndex` of the 224-byte schedule as the apply-to choice says; whole day
// records, the two kept bytes of each period included.
void CopyScheduleDay(int dayIndex, int applyTo, std::uint8_t* schedule);
// The list entry that shows a stored value of a list of `count` entries 0 to count - 1, or
// -1 (no choice) for a value outside it.
int ListIndexOf(int value, int count);
// The byte Save writes from a list: its selection, or the stored byte when the list has no
// choice (so a value outside the list goes back as it came).
std::uint8_t ListByte(int selection, std::uint8_t stored);
// Today's day index by the local clock, Sunday 0.
int TodayScheduleDay();

// The editor's controls on a page: day list 1250, apply-to list 1251, the enable check box
// (1480, or 1729 on the snapshot page) and the 24 time lists 1255 to 1278.
class CIpcScheduleEditor {
public:
    static constexpr int kDayList = 1250;
    static constexpr int kApplyToList = 1251;

    explicit CIpcScheduleEditor(int enableCheckId = 1480) : enableCheck_(enableCheckId) {}

    int EnableCheckId() const { return enableCheck_; }
    // Fills the lists and labels once, when the page is created.
    void Create(CWnd& page) const;
    // Enable box from the flag, the controls enabled with it, the day selected and its times.
    void Fill(CWnd& page, std::uint8_t flag, const std::uint8_t* schedule, int day) const;
    // The times of `day` from the schedule; the day list and enabling stay.
    void ShowDay(CWnd& page, const std::uint8_t* schedule, int day) const;
    // The day list, apply-to list and time lists follow the enable box.
    void EnableControls(CWnd& page, bool enable) const;
    void ResetApplyTo(CWnd& page) const;
    // The day the day list shows (0 when it has no choice).
    int ShownDay(CWnd& page) const;
    // The schedule part of a save: flag, the shown day's times, the check (its warning box
    // shown on failure) and the apply-to copy. False when the save has to stop.
    bool Read(CWnd& page, std::uint8_t& flag, std::uint8_t* schedule) const;

private:
    int enableCheck_;
};

}  // namespace ipcpages
