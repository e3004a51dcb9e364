#pragma once

// CSearchEventDlg: the event search view: the recordings an event search found on one
// device, one row per event recording with its channel, times and cause. A double click on
// a row reaches the main window, which plays the event.

#include <cstdint>
#include <vector>

#include "controls/MyLsitCtrl.h"
#include "core/BusTypes.h"
#include "playback/ResultView.h"

class CSearchEventDlg : public CResultView {
public:
    explicit CSearchEventDlg(CWnd* parent = nullptr);
    static constexpr UINT IDD = 317;
    static constexpr UINT kListId = 1081;

    void LayoutControls(std::int32_t extraWidth = 0, std::int32_t extraHeight = 0);
    void ClearList();
    void FillList(const RecordEventItem* items, std::int32_t count);
    // The row's device id; its start (item data), end (read back from the row) and channel.
    std::int32_t GetSelectedEvent(std::int32_t row, std::uint32_t* start, std::uint32_t* end,
                                  std::int32_t* channel);

    std::size_t ItemCount() const { return items_.size(); }
    int Clears() const { return clears_; }
    std::int32_t DeviceId() const { return deviceId_; }
    // The records as listed, for tests: the rows are what the view works from.
    const std::vector<RecordEventItem>& Items() const { return items_; }

protected:
    BOOL OnInitDialog() override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    std::int32_t deviceId_ = 0;
    std::vector<RecordEventItem> items_;
    int clears_ = 0;
};
