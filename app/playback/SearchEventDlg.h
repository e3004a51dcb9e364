#pragma once

// CSearchEventDlg: the event list (list control 1081). A double click on a row reaches the main
// window.

#include <cstdint>
#include <vector>

#include "controls/MyLsitCtrl.h"
#include "core/BusTypes.h"
#include "winui/Dialog.h"

class CSearchEventDlg : public CDialog {
public:
    explicit CSearchEventDlg(CWnd* parent = nullptr);
    static constexpr UINT IDD = 317;
    static constexpr UINT kListId = 1081;

    void LayoutControls(std::int32_t extraWidth, std::int32_t extraHeight);
    void ClearList();
    void FillList(const RecordEventItem* items, std::int32_t count);
    std::size_t ItemCount() const { return items_.size(); }
    int Clears() const { return clears_; }
    const std::vector<RecordEventItem>& Items() const { return items_; }
    CMyLsitCtrl& List() { return list_; }
    std::int32_t GetSelectedEvent(std::int32_t row, std::uint32_t* start, std::uint32_t* end,
                                  std::int32_t* channel);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    CMyLsitCtrl list_;
    std::vector<RecordEventItem> items_;
    int clears_ = 0;
};
