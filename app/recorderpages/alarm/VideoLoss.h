#pragma once

// CVideoLoss: what a recorder does when a channel loses its video, one linkage per channel,
// edited in an embedded linkage form. The page holds copies of the trigger, channel and PTZ
// blocks; the channel count is the channel block's size over 32.

#include <cstdint>
#include <vector>

#include "recorderpages/PerChannelPage.h"
#include "recorderpages/alarm/DealAlarmChildDlg.h"

class CVideoLoss : public CPerChannelPage {
public:
    static constexpr UINT IDD = 417;

    CVideoLoss();

    void SetDeviceType(std::uint8_t code) override;
    void LoadPage() override;
    bool IsPageUnchanged() override;
    int SavePage() override;

    CDealAlarmChildDlg& Form() { return form_; }
    const std::vector<std::uint8_t>& Triggers() const { return triggers_; }
    const std::vector<std::uint8_t>& Channels() const { return channels_; }
    const std::vector<std::uint8_t>& Ptz() const { return ptz_; }

protected:
    BOOL OnInitDialog() override;
    void StoreControls(int button) override;
    void FillControls() override;
    void CopyChannel(int from, int to) override;

    afx_msg void OnBtnDefault();
    afx_msg void OnBtnApply();
    DECLARE_MESSAGE_MAP()

private:
    AlarmLinkageBlocks Blocks();
    std::size_t PtzShare() const;

    CDealAlarmChildDlg form_;
    std::vector<std::uint8_t> triggers_;
    std::vector<std::uint8_t> channels_;
    std::vector<std::uint8_t> ptz_;
    std::uint8_t deviceType_ = 0;
};
