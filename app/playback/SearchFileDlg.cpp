#include "playback/SearchFileDlg.h"

CSearchFileDlg::CSearchFileDlg(CWnd* parent) : CDialog(IDD, parent) {}

void CSearchFileDlg::LayoutControls(std::int32_t, std::int32_t) {}

void CSearchFileDlg::ClearList() {
    items_.clear();
    ++clears_;
}

void CSearchFileDlg::FillList(const RecordFileItem* items, std::int32_t count) {
    items_.clear();
    if (items != nullptr && count > 0) {
        items_.assign(items, items + count);
    }
}

void CSearchFileDlg::KeepSearchReply(const RecordSearchRequest*, std::int32_t) {}

void CSearchFileDlg::HideFileButtons(int) {}

std::int32_t CSearchFileDlg::GetSelectedFile(std::int32_t, std::uint32_t*, std::uint32_t*,
                                             std::int32_t*) {
    return 0;
}
