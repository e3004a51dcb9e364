#include "playback/SearchItemDlg.h"

#include "core/Utilities.h"

CSearchItemDlg::CSearchItemDlg(CWnd* parent) : CDialog(IDD, parent) {}

BOOL CSearchItemDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The date-time control starts on today, at midnight.
    const std::time_t now = std::time(nullptr);
    struct tm today {};
    localtime_r(&now, &today);
    struct tm midnight {};
    midnight.tm_year = today.tm_year;
    midnight.tm_mon = today.tm_mon;
    midnight.tm_mday = today.tm_mday;
    date_ = MakeUnixTime(midnight);
    return TRUE;
}

void CSearchItemDlg::LayoutControls(std::int32_t, std::int32_t) {}

void CSearchItemDlg::SetRecordTimes(const RecordTimeItem* items, std::int32_t count) {
    times_.clear();
    if (items != nullptr && count > 0) {
        times_.assign(items, items + count);
    }
}

BOOL CSearchItemDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    // Play is the main window's.
    if (LOWORD(wParam) == kPlayId && GetParent() != nullptr) {
        GetParent()->SendMessage(WM_COMMAND, wParam, lParam);
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}
