#pragma once

// CSearchEventDlg: the event list (list control 1081).

#include <cstdint>
#include <vector>

#include "core/BusTypes.h"
#include "winui/Dialog.h"

class CSearchEventDlg : public CDialog {
public:
    explicit CSearchEventDlg(CWnd* parent = nullptr);
    static constexpr UINT IDD = 317;

    void LayoutControls(std::int32_t extraWidth, std::int32_t extraHeight);
    void ClearList();
    void FillList(const RecordEventItem* items, std::int32_t count);
    std::size_t ItemCount() const { return items_.size(); }
    int Clears() const { return clears_; }
    std::int32_t GetSelectedEvent(std::int32_t row, std::uint32_t* start, std::uint32_t* end,
                                  std::int32_t* channel);

protected:
    void OnOK() override {}
    void OnCancel() override {}

private:
    std::vector<RecordEventItem> items_;
    int clears_ = 0;
};
