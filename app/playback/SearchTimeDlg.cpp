#include "playback/SearchTimeDlg.h"

#include <ctime>

#include "core/Utilities.h"
#include "winui/Button.h"

namespace {

// The record-type boxes and their bits.
struct RecordTypeBox {
    UINT id;
    std::uint32_t bits;
};
constexpr RecordTypeBox kRecordTypes[] = {
    {1083, 0x1}, {1084, 0x2}, {1085, 0x4}, {1086, 0x8}, {1088, 0x1FF},
};

}  // namespace

CSearchTimeDlg::CSearchTimeDlg(CWnd* parent) : CDialog(IDD, parent) {}

BOOL CSearchTimeDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    calendar_.Create(POINT{2, 2}, this);
    calendar_.ShowWindow(SW_SHOW);
    return TRUE;
}

BOOL CSearchTimeDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    // Search is the main window's.
    if (LOWORD(wParam) == kSearchId && GetParent() != nullptr) {
        GetParent()->SendMessage(WM_COMMAND, wParam, lParam);
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CSearchTimeDlg::ShowRecordTypes(BOOL show) {
    recordTypesShown_ = show != FALSE;
    for (const RecordTypeBox& box : kRecordTypes) {
        if (CWnd* item = GetDlgItem(static_cast<int>(box.id))) {
            item->ShowWindow(show ? SW_SHOW : SW_HIDE);
        }
    }
}

int CSearchTimeDlg::GetSelectedDay(std::uint32_t* start, std::uint32_t* end) {
    if (calendar_.m_hWnd == nullptr) {
        return 0;
    }
    int year = 0;
    int month = 0;
    int day = 0;
    if (calendar_.GetSelDate(&year, &month, &day) < 1 || day > 31 ||
        day > CalendarDaysInMonth(year, month)) {
        return 0;
    }
    // Recorder wall clock: the day's bounds with no zone shift.
    struct tm fields {};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    *start = MakeUnixTime(fields);
    fields.tm_hour = 23;
    fields.tm_min = 59;
    fields.tm_sec = 59;
    *end = MakeUnixTime(fields);
    return 1;
}

std::uint32_t CSearchTimeDlg::GetRecordTypeMask() {
    std::uint32_t mask = 0;
    for (const RecordTypeBox& box : kRecordTypes) {
        if (IsDlgButtonChecked(static_cast<int>(box.id)) == BST_CHECKED) {
            mask |= box.bits;
        }
    }
    return mask;
}

void CSearchTimeDlg::SetRecordMonths(const std::uint32_t* monthMasks, std::int32_t monthCount,
                                     std::int32_t firstYear, std::int32_t firstMonth) {
    monthMasks_.clear();
    if (monthMasks != nullptr && monthCount > 0) {
        monthMasks_.assign(monthMasks, monthMasks + monthCount);
    }
    if (calendar_.m_hWnd != nullptr) {
        calendar_.SetMarkDays(monthMasks_.data(), static_cast<unsigned>(monthMasks_.size()),
                              firstYear, firstMonth);
    }
}

void CSearchTimeDlg::SetSearchDevice(std::int32_t, int) {}
