#include "playback/SearchFileDlg.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/LangTable.h"
#include "core/Utilities.h"
#include "winui/DataExchange.h"

namespace {

std::string TimeText(std::uint32_t seconds) {
    const struct tm fields = UnixTimeToLocalTm(seconds);
    char text[96];
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d", fields.tm_year + 1900,
                  fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec);
    return text;
}

}  // namespace

CSearchFileDlg::CSearchFileDlg(CWnd* parent) : CDialog(IDD, parent) {}

void CSearchFileDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, static_cast<int>(kListId), list_);
}

BOOL CSearchFileDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    list_.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    list_.InsertColumn(0, "No.", LVCFMT_LEFT, 50);
    list_.InsertColumn(1, "Channel", LVCFMT_LEFT, 80);
    list_.InsertColumn(2, "Start", LVCFMT_LEFT, 150);
    list_.InsertColumn(3, "End", LVCFMT_LEFT, 150);
    list_.SkinScrollBars();
    return TRUE;
}

void CSearchFileDlg::LayoutControls(std::int32_t, std::int32_t) {}

void CSearchFileDlg::ClearList() {
    items_.clear();
    ++clears_;
    if (list_.m_hWnd != nullptr) {
        list_.DeleteAllItems();
    }
    CString total;
    total.Format(GetLangTable().GetLangText(819).c_str(), 0L);
    SetDlgItemText(1090, total);
}

void CSearchFileDlg::FillList(const RecordFileItem* items, std::int32_t count) {
    items_.clear();
    if (items != nullptr && count > 0) {
        items_.assign(items, items + count);
    }
    if (list_.m_hWnd == nullptr) {
        return;
    }
    list_.DeleteAllItems();
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const int row = static_cast<int>(i);
        list_.InsertItem(row, std::to_string(i + 1).c_str());
        list_.SetItemText(row, 1, std::to_string(items_[i].channel + 1).c_str());
        list_.SetItemText(row, 2, TimeText(items_[i].start).c_str());
        list_.SetItemText(row, 3, TimeText(items_[i].end).c_str());
    }
    CString total;
    total.Format(GetLangTable().GetLangText(819).c_str(), static_cast<long>(items_.size()));
    SetDlgItemText(1090, total);
}

std::int32_t CSearchFileDlg::GetSelectedFile(std::int32_t row, std::uint32_t* start,
                                             std::uint32_t* end, std::int32_t* channel) {
    if (row < 0 || static_cast<std::size_t>(row) >= items_.size()) {
        return 0;
    }
    const RecordFileItem& item = items_[static_cast<std::size_t>(row)];
    *start = item.start;
    *end = item.end;
    *channel = item.channel;
    return item.deviceId;
}

BOOL CSearchFileDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    // Playback from a row is the main window's.
    if (header != nullptr && header->idFrom == kListId && header->code == NM_DBLCLK &&
        GetParent() != nullptr) {
        *result = GetParent()->SendMessage(WM_NOTIFY, wParam, lParam);
        return TRUE;
    }
    return CDialog::OnNotify(wParam, lParam, result);
}

void CSearchFileDlg::KeepSearchRequest(const RecordSearchRequest* request, std::int32_t length) {
    keptRequest_.clear();
    if (request != nullptr && length > 0) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(request);
        keptRequest_.assign(bytes, bytes + length);
    }
}

void CSearchFileDlg::HideFileButtons(int) {}
