#pragma once

// CChannelBasic: the channel names (DVR_CFG_CHANNEL) in a grid, one row a channel, with the
// recorder's show-name flag of each, and one box switching the recorder's record-state
// display (flags of DVR_CFG_LIVE_DISPLAY) for all channels at once.

#include <cstdint>
#include <vector>

#include "recorderpages/RecorderPage.h"
#include "winui/GridCtrl.h"

class CChannelBasic : public CRecorderPage {
public:
    static constexpr UINT IDD = 395;
    static constexpr int kItemBytes = 140;
    static constexpr int kDisplayBytes = 292;
    static constexpr int kRowHeight = 25;

    CChannelBasic();

    void LoadPage() override;
    bool IsPageUnchanged() override;
    int SavePage() override;

    // Stores the count and builds the grid's rows for it.
    void SetChannelCount(int count);
    int ChannelCount() const { return channels_; }
    CGridCtrl& Grid() { return grid_; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    afx_msg void OnBtnDefault();
    afx_msg void OnBtnApply();
    DECLARE_MESSAGE_MAP()

private:
    void BuildGrid();
    void FillRows(const std::uint8_t* block, int size);
    // The record-state flags the page looks at and writes: whole groups of four.
    int InspectedFlags() const;
    std::vector<std::uint8_t> BuildChannelBlock() const;
    std::vector<std::uint8_t> BuildDisplayBlock() const;

    int channels_ = 0;
    int showRecordState_ = 0;
    // The page's copy of the live-display block, with the recorder's channel count in it.
    std::vector<std::uint8_t> display_;
    CGridCtrl grid_;
};
