#pragma once

// CAddWeekPlan: the week schedule editor. It shows one item of a block of week schedules a
// day at a time as a list of segments, which are added, changed and deleted through
// CAddWeekDay, and copies a day to other days. The page takes the whole edited block back
// on OK; Cancel drops every change.

#include <cstdint>
#include <vector>

#include "controls/ButtonST.h"
#include "controls/MyDialog.h"
#include "controls/MyLsitCtrl.h"
#include "recorderpages/schedule/WeekSchedule.h"
#include "winui/ComboBox.h"
#include "winui/Font.h"

class CAddWeekPlan : public CMyDialog {
public:
    static constexpr UINT IDD = 385;

    explicit CAddWeekPlan(CWnd* parent = nullptr);

    // A copy of `count` week schedules; the item `channel` is edited.
    void SetPlans(const std::uint8_t* plans, int channel, int count);
    const std::uint8_t* GetPlans() const { return plans_.data(); }

    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnCancel() override { EndDialog(IDCANCEL); }
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    afx_msg void OnDayChange();
    afx_msg void OnAdd();
    afx_msg void OnModify();
    afx_msg void OnDelete();
    afx_msg void OnCopy();
    afx_msg void OnBtnOk();
    afx_msg void OnBtnCancel() { EndDialog(IDCANCEL); }
    DECLARE_MESSAGE_MAP()

private:
    std::uint8_t* Day(int day);
    std::vector<DaySegment> Rows() const;
    void ShowDay();
    void StoreDay(int day);
    int SelectedRow() const;
    void InsertRow(int at, const DaySegment& row);

    std::vector<std::uint8_t> plans_;
    int channel_ = 0;
    int count_ = 0;
    int shownDay_ = 0;
    CBrush pageBrush_;
    CFont font_;
    CComboBox dayList_;
    CComboBox copyTargetList_;
    CMyLsitCtrl segmentList_;
    CButtonST addButton_;
    CButtonST modifyButton_;
    CButtonST deleteButton_;
    CButtonST copyButton_;
    CButtonST okButton_;
    CButtonST cancelButton_;
};
