#include "playback/SearchItemDlg.h"

CSearchItemDlg::CSearchItemDlg(CWnd* parent) : CDialog(IDD, parent) {}

void CSearchItemDlg::LayoutControls(std::int32_t, std::int32_t) {}

void CSearchItemDlg::SetRecordTimes(const RecordTimeItem* items, std::int32_t count) {
    times_.clear();
    if (items != nullptr && count > 0) {
        times_.assign(items, items + count);
    }
}
