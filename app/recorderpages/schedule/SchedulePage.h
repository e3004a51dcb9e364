#pragma once

// CSchedulePage: what the record and alarm schedule pages share: one item's week (a
// channel, alarm input or alarm output) on seven day bars, pen and erase, the item list,
// and the copy of a week to one or all other items. The page says which block of weeks
// the bars edit.

#include <cstdint>
#include <vector>

#include "recorderpages/RecorderPage.h"
#include "recorderpages/schedule/StaticBar.h"
#include "winui/ComboBox.h"

class CSchedulePage : public CRecorderPage {
public:
    // The bar of each weekday, Sunday first.
    static constexpr int kDayBars[7] = {1221, 1217, 1219, 1220, 1222, 1223, 1224};
    static constexpr int kItemList = 1225;
    static constexpr int kCopyTargetList = 1230;

    int ItemCount() const { return itemCount_; }
    int ShownItem() const { return shownItem_; }
    CStaticBar& Bar(int day) { return bars_[day]; }

protected:
    explicit CSchedulePage(UINT templateId) : CRecorderPage(templateId) {}

    // The working block of weeks the bars edit now.
    virtual std::vector<std::uint8_t>& Weeks() = 0;

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    void SetItemCount(int count) { itemCount_ = count; }
    int SelectedItem() const;
    void FillItemList();
    void FillCopyTargetList();
    // The days of the selected item from a block of `size` bytes; a block without that
    // item leaves the bars as they are.
    void FillControlsFrom(const std::uint8_t* block, std::size_t size);
    void FillControls();
    void StoreDayBars(int item);

    afx_msg void OnItemChange();
    afx_msg void OnPen();
    afx_msg void OnErase();
    afx_msg void OnCopy();
    afx_msg void OnEditPlan();
    DECLARE_MESSAGE_MAP()

private:
    void SetEraseMode(bool erase);

    int itemCount_ = 0;
    int shownItem_ = 0;
    CStaticBar bars_[7];
    CButtonST penButton_;
    CButtonST eraseButton_;
    CButtonST editPlanButton_;
    CButtonST copyButton_;
    CComboBox itemList_;
    CComboBox copyTargetList_;
};
