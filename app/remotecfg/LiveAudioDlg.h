#pragma once

// CLiveAudioDlg: the live audio of the recorder's output (DVR_CFG_LIVE_AUDIO), one 4-byte
// item at a time: the channel whose audio plays and the volume. The shown item's index
// survives reloads.

#include <cstdint>
#include <vector>

#include "recorderpages/RecorderPage.h"
#include "winui/ComboBox.h"
#include "winui/SliderCtrl.h"

class CLiveAudioDlg : public CRecorderPage {
public:
    static constexpr UINT IDD = 400;
    static constexpr int kItemBytes = 4;

    CLiveAudioDlg();

    void LoadPage() override;
    bool IsPageUnchanged() override;
    int SavePage() override;

    int Index() const { return index_; }
    const std::vector<std::uint8_t>& Copy() const { return copy_; }

    afx_msg void OnBtnDefault();
    afx_msg void OnBtnApply();
    afx_msg void OnBtnPrevItem();
    afx_msg void OnBtnNextItem();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    UINT ApplyButtonId() const override { return 1216; }
    DECLARE_MESSAGE_MAP()

private:
    int ItemCount() const { return static_cast<int>(copy_.size() / kItemBytes); }
    void ShowItem();
    void StoreItem();

    CComboBox channelList_;
    CComboBox delayList_;
    CSliderCtrl volume_;
    CButtonST previousButton_;
    CButtonST nextButton_;
    std::vector<std::uint8_t> copy_;
    int index_ = 0;
    std::uint8_t heldByte_ = 0;
};
