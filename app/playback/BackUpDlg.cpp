#include "playback/BackUpDlg.h"

CBackUpDlg::CBackUpDlg(CWnd* parent) : CDialog(IDD, parent) {}

void CBackUpDlg::LayoutControls(std::int32_t, std::int32_t) {}

void CBackUpDlg::ClearList() {
    items_.clear();
    ++clears_;
}

void CBackUpDlg::FillList(const RecordTimeItem* items, std::int32_t count) {
    items_.clear();
    if (items != nullptr && count > 0) {
        items_.assign(items, items + count);
    }
}
