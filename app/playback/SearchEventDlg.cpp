#include "playback/SearchEventDlg.h"

CSearchEventDlg::CSearchEventDlg(CWnd* parent) : CDialog(IDD, parent) {}

void CSearchEventDlg::LayoutControls(std::int32_t, std::int32_t) {}

void CSearchEventDlg::ClearList() {
    items_.clear();
    ++clears_;
}

void CSearchEventDlg::FillList(const RecordEventItem* items, std::int32_t count) {
    items_.clear();
    if (items != nullptr && count > 0) {
        items_.assign(items, items + count);
    }
}

std::int32_t CSearchEventDlg::GetSelectedEvent(std::int32_t, std::uint32_t*, std::uint32_t*,
                                               std::int32_t*) {
    return 0;
}
