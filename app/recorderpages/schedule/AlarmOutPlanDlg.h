#pragma once

// CAlarmOutPlanDlg: when alarm handling is armed, for the sensor inputs (kind 0), the
// motion alarms (kind 1) or the alarm outputs (kind 2): one week schedule per item, opened
// by the schedule button of the sensor, motion or alarm-output page, which its back button
// returns to. It keeps no leave prompt: edits not applied are gone at the next opening.

#include <cstdint>
#include <vector>

#include "recorderpages/schedule/SchedulePage.h"

class CAlarmOutPlanDlg : public CSchedulePage {
public:
    static constexpr UINT IDD = 693;

    CAlarmOutPlanDlg();

    void SetScheduleKind(int kind) override;
    int ScheduleKind() const { return kind_; }
    void LoadPage() override { LoadSchedules(); }
    void LoadSchedules();
    int SavePage() override;
    const std::vector<std::uint8_t>& Weeks() const { return weeks_; }

protected:
    std::vector<std::uint8_t>& Weeks() override { return weeks_; }
    UINT DefaultButtonId() const override { return 1805; }
    UINT ApplyButtonId() const override { return 1804; }
    bool PromptsOnHide() const override { return false; }
    void OnOK() override {}
    BOOL OnInitDialog() override;

    afx_msg void OnBtnDefault();
    afx_msg void OnBtnApply();
    afx_msg void OnBtnBack();
    DECLARE_MESSAGE_MAP()

private:
    std::uint32_t BlockId() const;

    int kind_ = 0;
    std::vector<std::uint8_t> weeks_;
    CButtonST backButton_;
};
