/*
 * Edits a weekly on/off schedule through combo boxes that show one day at a time, while the
 * schedule bytes stay with the caller. Create must come first, because Fill and ShowDay select
 * entries by index in the lists it fills. Each time list starts at 00, so an entry's index is the
 * very value stored in the schedule. Read goes the other way: it takes the shown day back into the
 * bytes, checks it and then copies it to the days chosen in the apply-to list.
 */
#include "ipcpages/IpcSchedule.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "controls/WarringDlg.h"
#include "core/LangTable.h"
#include "winui/ComboBox.h"
#include "winui/Dialog.h"

namespace ipcpages {

namespace {

// Per period: start hour, minute, second, end hour, minute, second.
constexpr int kTimeLists[kSchedulePeriods][6] = {
    {1255, 1256, 1257, 1261, 1262, 1263},
    {1258, 1259, 1260, 1264, 1265, 1266},
    {1267, 1268, 1269, 1273, 1274, 1275},
    {1270, 1271, 1272, 1276, 1277, 1278},
};
constexpr int kDayLabel = 1290;
constexpr int kApplyToLabel = 1291;
constexpr int kPeriodLabels[kSchedulePeriods] = {1292, 1293, 1294, 1295};
constexpr int kEndLabels[kSchedulePeriods] = {1296, 1297, 1298, 1299};

CComboBox* Combo(CWnd& page, int id) {
    return static_cast<CComboBox*>(page.GetDlgItem(id));
}

std::string Lang(int index) {
    return GetLangTable().GetLangText(index);
}

// The six fields are two hour, minute, second triples, so fields 0 and 3 are the hours.
int EntriesOf(int field) {
    return field % 3 == 0 ? 24 : 60;  // hours, else minutes and seconds
}

}  // namespace

// Returns the one-based number of the first period that ends before it starts, or 0 if there is
// none. Equal times pass. 08:30:00 to 08:15:00 fails on the minutes, and 22:00:00 to 06:00:00
// fails on the hours, so a period cannot run past midnight.
int CheckScheduleDay(const std::uint8_t* day) {
    for (std::size_t period = 0; period < kSchedulePeriods; ++period) {
        const std::uint8_t* p = day + period * kIpcSchedulePeriodBytes;
        // Field by field (hour, then minute, then second), so bytes beyond the lists compare
        // as they stand.
        const bool before = p[3] < p[0] || (p[3] == p[0] && p[4] < p[1]) ||
                            (p[3] == p[0] && p[4] == p[1] && p[5] < p[2]);
        if (before) {
            return static_cast<int>(period) + 1;
        }
    }
    return 0;
}

void CopyScheduleDay(int dayIndex, int applyTo, std::uint8_t* schedule) {
    if (dayIndex < 0 || dayIndex >= kScheduleDays) {
        return;
    }
    // The everyday loop also writes over the source day, and memcpy must not have the same bytes
    // as source and target; the local copy avoids that.
    std::uint8_t day[kIpcScheduleDayBytes];
    std::memcpy(day, schedule + dayIndex * kIpcScheduleDayBytes, kIpcScheduleDayBytes);
    if (applyTo == kApplyToEveryday) {
        for (int other = 0; other < kScheduleDays; ++other) {
            std::memcpy(schedule + other * kIpcScheduleDayBytes, day, kIpcScheduleDayBytes);
        }
    } else if (applyTo >= 2 && applyTo <= 8) {
        // The weekdays follow two other entries in the apply-to list, so selection 2 is day 0 and
        // selection 5 is day 3. Selections that match neither branch copy nothing.
        std::memcpy(schedule + (applyTo - 2) * kIpcScheduleDayBytes, day, kIpcScheduleDayBytes);
    }
}

// An index of -1 leaves a combo box without a selection, so a stored hour of 25 shows as blank.
int ListIndexOf(int value, int count) {
    return value >= 0 && value < count ? value : -1;
}

// Counterpart of ListIndexOf: a blank list keeps the stored byte, so a value the list cannot show
// survives a save unless the operator picks another.
std::uint8_t ListByte(int selection, std::uint8_t stored) {
    return selection >= 0 && selection <= 255 ? static_cast<std::uint8_t>(selection) : stored;
}

int TodayScheduleDay() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_wday counts from 0 for Sunday, so using the result as a day index relies on day 0 of the
    // schedule being Sunday.
    return local.tm_wday;
}

void CIpcScheduleEditor::Create(CWnd& page) const {
    if (CComboBox* days = Combo(page, kDayList); days != nullptr) {
        // Emptying the lists first lets Create run again without doubling their entries.
        days->ResetContent();
        for (int text = 186; text <= 192; ++text) {
            days->AddString(Lang(text).c_str());
        }
    }
    if (CComboBox* apply = Combo(page, kApplyToList); apply != nullptr) {
        apply->ResetContent();
        // These two entries shift the weekdays by two, which CopyScheduleDay takes off again; the
        // order here and the numbers there must change together.
        apply->AddString(Lang(193).c_str());
        apply->AddString(Lang(194).c_str());
        for (int text = 186; text <= 192; ++text) {
            apply->AddString(Lang(text).c_str());
        }
        apply->SetCurSel(kApplyToCurrent);
    }
    for (const auto& period : kTimeLists) {
        for (int field = 0; field < 6; ++field) {
            CComboBox* list = Combo(page, period[field]);
            if (list == nullptr) {
                continue;
            }
            list->ResetContent();
            for (int value = 0; value < EntriesOf(field); ++value) {
                char text[12];
                std::snprintf(text, sizeof text, "%02d", value);
                list->AddString(text);
            }
        }
    }
    SetDlgItemLangText(&page, kDayLabel, 200);
    SetDlgItemLangText(&page, kApplyToLabel, 201);
    for (std::size_t period = 0; period < kSchedulePeriods; ++period) {
        // The four period labels use consecutive texts, 202 to 205, while the end labels all share
        // text 206.
        SetDlgItemLangText(&page, kPeriodLabels[period], 202 + static_cast<int>(period));
        SetDlgItemLangText(&page, kEndLabels[period], 206);
    }
}

// The enabling check box is left out on purpose of use: disabled with the rest, it could not be
// ticked to bring them back.
void CIpcScheduleEditor::EnableControls(CWnd& page, bool enable) const {
    auto enableItem = [&](int id) {
        if (CWnd* item = page.GetDlgItem(id); item != nullptr) {
            item->EnableWindow(enable ? TRUE : FALSE);
        }
    };
    enableItem(kDayList);
    enableItem(kApplyToList);
    for (const auto& period : kTimeLists) {
        for (int id : period) {
            enableItem(id);
        }
    }
}

void CIpcScheduleEditor::Fill(CWnd& page, std::uint8_t flag, const std::uint8_t* schedule,
                              int day) const {
    page.CheckDlgButton(enableCheck_, flag != 0 ? BST_CHECKED : BST_UNCHECKED);
    // Disabled lists still get their values below, so ticking the box later brings up the stored
    // times.
    EnableControls(page, flag != 0);
    if (CComboBox* days = Combo(page, kDayList); days != nullptr) {
        days->SetCurSel(ListIndexOf(day, kScheduleDays));
    }
    // A day outside the week leaves the day list blank and the time lists as they were.
    ShowDay(page, schedule, day);
}

void CIpcScheduleEditor::ShowDay(CWnd& page, const std::uint8_t* schedule, int day) const {
    if (day < 0 || day >= kScheduleDays) {
        return;
    }
    const std::uint8_t* record = schedule + day * kIpcScheduleDayBytes;
    for (std::size_t period = 0; period < kSchedulePeriods; ++period) {
        for (int field = 0; field < 6; ++field) {
            if (CComboBox* list = Combo(page, kTimeLists[period][field]); list != nullptr) {
                list->SetCurSel(ListIndexOf(record[period * kIpcSchedulePeriodBytes + field],
                                            EntriesOf(field)));
            }
        }
    }
}

void CIpcScheduleEditor::ResetApplyTo(CWnd& page) const {
    if (CComboBox* apply = Combo(page, kApplyToList); apply != nullptr) {
        // Back on the current day, the next Read changes only the shown day and does not repeat an
        // earlier copy to others.
        apply->SetCurSel(kApplyToCurrent);
    }
}

int CIpcScheduleEditor::ShownDay(CWnd& page) const {
    CComboBox* days = Combo(page, kDayList);
    const int day = days != nullptr ? days->GetCurSel() : -1;
    // Falling back to day 0 when nothing is selected keeps the offset that Read computes from it
    // inside the schedule.
    return day >= 0 && day < kScheduleDays ? day : 0;
}

// The flag and the shown day are already written when the check fails, so a caller that must keep
// its stored values on false passes copies.
bool CIpcScheduleEditor::Read(CWnd& page, std::uint8_t& flag, std::uint8_t* schedule) const {
    flag = page.IsDlgButtonChecked(enableCheck_) == BST_CHECKED ? 1 : 0;
    const int day = ShownDay(page);
    CComboBox* apply = Combo(page, kApplyToList);
    const int applyTo = apply != nullptr ? apply->GetCurSel() : kApplyToCurrent;
    std::uint8_t* record = schedule + day * kIpcScheduleDayBytes;
    for (std::size_t period = 0; period < kSchedulePeriods; ++period) {
        for (int field = 0; field < 6; ++field) {
            std::uint8_t& byte = record[period * kIpcSchedulePeriodBytes + field];
            CComboBox* list = Combo(page, kTimeLists[period][field]);
            // A missing list counts as no selection, so its byte stays as stored.
            byte = ListByte(list != nullptr ? list->GetCurSel() : -1, byte);
        }
    }
    // The check comes before the copy so that a day with a bad period is not spread over the rest
    // of the week.
    if (const int bad = CheckScheduleDay(record); bad != 0) {
        char text[256];
        std::snprintf(text, sizeof text, Lang(971).c_str(), bad);
        CWarringDlg(CString(Lang(714).c_str()), CString(text), FALSE, nullptr).DoModal();
        return false;
    }
    CopyScheduleDay(day, applyTo, schedule);
    return true;
}

}  // namespace ipcpages
