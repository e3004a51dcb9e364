#pragma once

// CLiveDisplayDlg: what the recorder overlays on its own monitor (DVR_CFG_LIVE_DISPLAY):
// time, network, disk, USB and alarm information, and per channel its name and recording
// state, edited in groups of four channels.

#include <array>
#include <cstdint>
#include <vector>

#include "controls/ChannelCheck.h"
#include "recorderpages/RecorderPage.h"
#include "winui/Button.h"

class CLiveDisplayDlg : public CRecorderPage {
public:
    static constexpr UINT IDD = 399;
    static constexpr int kBlockBytes = 292;
    static constexpr int kMaxChannels = 128;

    CLiveDisplayDlg();

    void LoadPage() override;
    bool IsPageUnchanged() override;
    int SavePage() override;

    // The page's copy (the cached block with the device's counts in it), and one built from
    // the controls.
    const std::vector<std::uint8_t>& Copy() const { return block_; }
    std::vector<std::uint8_t> BuildBlock();
    CChannelCheck& NameGrid() { return nameGrid_; }
    CChannelCheck& StateGrid() { return stateGrid_; }

    afx_msg void OnBtnDefault();
    afx_msg void OnBtnApply();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    UINT ApplyButtonId() const override { return 1216; }
    DECLARE_MESSAGE_MAP()

private:
    void LayoutChannelGrids(int channels);
    void FillControls(const std::uint8_t* block);

    std::array<CButton, 6> checks_;
    CChannelCheck nameGrid_;
    CChannelCheck stateGrid_;
    std::vector<std::uint8_t> block_;
    int channels_ = 0;
};
