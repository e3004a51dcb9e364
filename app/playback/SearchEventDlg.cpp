/*
 * Shows the result of an event search as rows and turns a row back into the values needed to play
 * it. FillList keeps a copy of the records, takes the device from the first one and writes the
 * rows; GetSelectedEvent later reads the times and channel from the list itself. The column
 * numbers and text formats of these two must therefore change together. Records can arrive before
 * the window exists: they are kept, but no rows are made for them then.
 */
#include "playback/SearchEventDlg.h"

#include <cstdlib>
#include <string>

#include "core/DeviceManager.h"
#include "playback/ResultView.h"
#include "playback/ResultViewParts.h"
#include "playback/SearchRules.h"
#include "winui/DC.h"
#include "winui/DataExchange.h"

CSearchEventDlg::CSearchEventDlg(CWnd* parent) : CResultView(IDD, kListId, parent) {}

BOOL CSearchEventDlg::OnInitDialog() {
    CResultView::OnInitDialog();
    SetUpList({290, 376, 377, 378}, false);
    ShowTotal(this, 0);
    LayoutControls();
    return TRUE;
}

void CSearchEventDlg::LayoutControls(std::int32_t, std::int32_t) {
    PlaceList([](int w) {
        // The last column takes what the division by 7 leaves, less 5 pixels. A width of 705 gives
        // 0, 100, 200, 200 and 200.
        return std::vector<int>{0, w / 7, 2 * (w / 7), 2 * (w / 7), w - 5 * (w / 7) - 5};
    });
}

void CSearchEventDlg::ClearList() {
    ++clears_;
    items_.clear();
    deviceId_ = 0;
    if (list_.m_hWnd != nullptr) {
        list_.DeleteAllItems();
    }
    if (m_hWnd != nullptr) {
        ShowTotal(this, 0);
    }
}

void CSearchEventDlg::FillList(const RecordEventItem* items, std::int32_t count) {
    std::vector<RecordEventItem> records;
    if (items != nullptr && count > 0) {
        records.assign(items, items + count);
    }
    if (list_.m_hWnd != nullptr) {
        list_.DeleteAllItems();
    }
    if (!records.empty()) {
        // An empty result leaves deviceId_ as it was; ClearList is what sets it to 0.
        deviceId_ = records.front().deviceId;
    }
    // A camera answers in no particular order.
    if (!records.empty() && GetDeviceManager().GetDeviceType(deviceId_) != 0) {
        SortByChannelThenStart(records);
    }
    items_ = records;
    if (list_.m_hWnd == nullptr) {
        return;
    }
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const RecordEventItem& item = items_[i];
        const int row = list_.InsertItem(static_cast<int>(i), "");
        list_.SetItemText(row, 1, std::to_string(item.channel + 1).c_str());
        list_.SetItemText(row, 2, RecordTimeText(item.start).c_str());
        list_.SetItemText(row, 3, RecordTimeText(item.end).c_str());
        const int text = EventTextId(item.eventType);
        list_.SetItemText(row, 4, text != 0 ? Text(text).c_str() : "");
        // The start is kept as a number beside the row, so GetSelectedEvent needs to parse only
        // the end time from its text.
        list_.SetItemData(row, item.start);
    }
    ShowTotal(this, static_cast<long>(items_.size()));
}

std::int32_t CSearchEventDlg::GetSelectedEvent(std::int32_t row, std::uint32_t* start,
                                               std::uint32_t* end, std::int32_t* channel) {
    // For a row outside the list the result is 0 and the three output values stay untouched, so
    // the caller must test the result first.
    if (list_.m_hWnd == nullptr || row < 0 || row >= list_.GetItemCount()) {
        return 0;
    }
    *start = static_cast<std::uint32_t>(list_.GetItemData(row));
    *end = ParseRecordTimeText(std::string(list_.GetItemText(row, 3)));
    *channel = std::atoi(std::string(list_.GetItemText(row, 1)).c_str()) - 1;
    return deviceId_;
}

BOOL CSearchEventDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    // Playback from a row is the main window's.
    if (header != nullptr && header->idFrom == kListId && header->code == NM_DBLCLK &&
        GetParent() != nullptr) {
        *result = GetParent()->SendMessage(WM_NOTIFY, wParam, lParam);
        return TRUE;
    }
    return CResultView::OnNotify(wParam, lParam, result);
}
