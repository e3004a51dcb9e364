#pragma once

// CRecPlan: when each channel records, on a timed schedule, on sensor alarms and on motion
// (one week schedule per channel in each of three blocks), for one channel and one kind at
// a time.

#include <cstdint>
#include <vector>

#include "recorderpages/schedule/SchedulePage.h"

class CRecPlan : public CSchedulePage {
public:
    static constexpr UINT IDD = 378;
    static constexpr UINT kTimedRadio = 1273;
    static constexpr UINT kSensorRadio = 1274;
    static constexpr UINT kMotionRadio = 1275;

    CRecPlan();

    void LoadPage() override;
    bool IsPageUnchanged() override;
    int SavePage() override;

    int ChannelCount() const { return ItemCount(); }
    UINT Kind() const { return kind_; }
    // The working copy of a kind's block.
    const std::vector<std::uint8_t>& Block(UINT kind) const;

protected:
    std::vector<std::uint8_t>& Weeks() override;
    BOOL OnInitDialog() override;

    afx_msg void OnKind(UINT id);
    afx_msg void OnBtnDefault();
    afx_msg void OnBtnApply();
    DECLARE_MESSAGE_MAP()

private:
    std::vector<std::uint8_t> timed_;
    std::vector<std::uint8_t> motion_;
    std::vector<std::uint8_t> sensor_;
    UINT kind_ = kTimedRadio;
};
