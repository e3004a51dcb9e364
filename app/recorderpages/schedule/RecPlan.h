#pragma once

// CRecPlan: when each channel records, on a timed schedule, on sensor alarms and on motion
// (one week schedule per channel in each of three blocks), painted on seven day bars for one
// channel and one kind at a time.

#include <cstdint>
#include <vector>

#include "recorderpages/RecorderPage.h"
#include "recorderpages/schedule/StaticBar.h"
#include "winui/ComboBox.h"

class CRecPlan : public CRecorderPage {
public:
    static constexpr UINT IDD = 378;
    static constexpr UINT kTimedRadio = 1273;
    static constexpr UINT kSensorRadio = 1274;
    static constexpr UINT kMotionRadio = 1275;
    // The bar of each weekday, Sunday first.
    static constexpr int kDayBars[7] = {1221, 1217, 1219, 1220, 1222, 1223, 1224};

    CRecPlan();

    void LoadPage() override;
    bool IsPageUnchanged() override;
    int SavePage() override;

    int ChannelCount() const { return channelCount_; }
    int ShownChannel() const { return shownChannel_; }
    UINT Kind() const { return kind_; }
    // The working copy of a kind's block.
    const std::vector<std::uint8_t>& Block(UINT kind) const;
    CStaticBar& Bar(int day) { return bars_[day]; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    afx_msg void OnKind(UINT id);
    afx_msg void OnChannelChange();
    afx_msg void OnPen();
    afx_msg void OnErase();
    afx_msg void OnCopy();
    afx_msg void OnBtnDefault();
    afx_msg void OnBtnApply();
    DECLARE_MESSAGE_MAP()

private:
    std::vector<std::uint8_t>& WorkingBlock(UINT kind);
    // The days of the selected channel of the current kind, from a block of `size` bytes;
    // a block without that channel leaves the bars as they are.
    void FillControlsFrom(const std::uint8_t* block, std::size_t size);
    void FillControls();
    void StoreDayBars(int channel);
    void FillChannelList();
    void FillCopyTargetList();
    int SelectedChannel() const;
    void SetPenMode(bool erase);

    std::vector<std::uint8_t> timed_;
    std::vector<std::uint8_t> motion_;
    std::vector<std::uint8_t> sensor_;
    int channelCount_ = 16;
    UINT kind_ = kTimedRadio;
    int shownChannel_ = 0;
    CStaticBar bars_[7];
    CButtonST penButton_;
    CButtonST eraseButton_;
    CButtonST editPlanButton_;
    CButtonST copyButton_;
    CComboBox channelList_;
    CComboBox copyTargetList_;
};
