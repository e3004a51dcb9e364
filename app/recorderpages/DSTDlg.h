#pragma once

// CDSTDlg: the recorder's daylight saving (DVR_CFG_DST): on or off, one or two hours, and
// the period by week rules (month, week of the month, weekday) or by dates, each with a time
// of day. A period whose start lies after its end is refused.

#include <array>
#include <cstdint>
#include <vector>

#include "recorderpages/RecorderPage.h"
#include "winui/ComboBox.h"
#include "winui/DateTimeCtrl.h"

class CDSTDlg : public CRecorderPage {
public:
    static constexpr UINT IDD = 374;
    static constexpr int kBlockBytes = 28;

    CDSTDlg();

    void LoadPage() override;
    bool IsPageUnchanged() override;
    int SavePage() override;
    void FillControls();

    // True when the period of a built block does not start after it ends.
    static bool IsPeriodValid(const std::uint8_t* block);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    UINT ApplyButtonId() const override { return 1216; }

    afx_msg void OnBtnDefault();
    afx_msg void OnBtnApply();
    afx_msg void OnWeekMode();
    afx_msg void OnDateMode();
    DECLARE_MESSAGE_MAP()

private:
    // Steps shared by the unchanged test and the save; the offset only with `withOffset`.
    std::vector<std::uint8_t> BuildBlock(bool withOffset);
    void MoveToDialogRect(int id, int left, int top, int right, int bottom);

    std::array<std::uint8_t, kBlockBytes> zeroBlock_{};
    const std::uint8_t* held_ = zeroBlock_.data();
    CComboBox offsetList_;
    CComboBox startMonthList_;
    CComboBox startWeekList_;
    CComboBox startDayList_;
    CComboBox endMonthList_;
    CComboBox endWeekList_;
    CComboBox endDayList_;
    CDateTimeCtrl startDatePicker_;
    CDateTimeCtrl startTimePicker_;
    CDateTimeCtrl endDatePicker_;
    CDateTimeCtrl endTimePicker_;
};
