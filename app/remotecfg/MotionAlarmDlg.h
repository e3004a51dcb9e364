#pragma once

// CMotionAlarmDlg: the motion alarm page. Per channel it edits whether motion detection is
// on and the alarm delay, leads to the linkage popup, the area editor and the motion
// schedule, copies a channel's settings to others, and writes the four motion blocks.

#include <cstdint>
#include <vector>

#include "recorderpages/PerChannelPage.h"
#include "winui/Button.h"
#include "winui/ComboBox.h"

class CMotionAlarmDlg : public CPerChannelPage {
public:
    static constexpr UINT IDD = 416;
    static constexpr int kItemBytes = 2056;
    static constexpr int kTriggerBytes = 8;
    static constexpr int kChannelsBytes = 32;

    CMotionAlarmDlg();

    void LoadPage() override;
    bool IsPageUnchanged() override;
    int SavePage() override;
    void SetRestoreFlag(int flag) override { restoreFlag_ = flag; }

    // The page's copies, for the checks of the frame and the tests.
    const std::vector<std::uint8_t>& MotionCopy() const { return motion_; }
    const std::vector<std::uint8_t>& TriggerCopy() const { return trigger_; }
    const std::vector<std::uint8_t>& ChannelsCopy() const { return channels_; }
    const std::vector<std::uint8_t>& PtzCopy() const { return ptz_; }
    // The record posted with the last area button: enable, 0, delay.
    const std::uint8_t* EditorRecord() const { return editorRecord_; }

    afx_msg void OnBtnDefault();
    afx_msg void OnBtnApply();
    afx_msg void OnBtnAlarmTreatment();
    afx_msg void OnBtnAreaEdit();
    afx_msg void OnBtnSchedule();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void StoreControls(int button) override;
    void FillControls() override;
    void CopyChannel(int from, int to) override;
    // The frame asks before it leaves the page.
    bool PromptsOnHide() const override { return false; }

    afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
    DECLARE_MESSAGE_MAP()

private:
    // The delay the list's text stands for; `fallback` when it is no number.
    std::uint16_t DelayOfText(std::uint16_t fallback);
    void ShowDelay(std::uint16_t delay);
    int PtzItemBytes() const;
    // Applies the first `size` bytes of a copy; a block not cached (size 0) is not sent.
    int ApplyCopy(std::uint32_t configId, const std::vector<std::uint8_t>& copy, int size);

    CButton enableCheck_;
    CComboBox delayList_;
    CButtonST linkageButton_;
    CButtonST areaButton_;
    CButtonST scheduleButton_;
    std::vector<std::uint8_t> motion_;
    std::vector<std::uint8_t> trigger_;
    std::vector<std::uint8_t> channels_;
    std::vector<std::uint8_t> ptz_;
    // The sizes as cached: what is compared and sent (the copies may be padded).
    int triggerSize_ = 0;
    int channelsSize_ = 0;
    int ptzSize_ = 0;
    int restoreFlag_ = 0;
    int rememberedButton_ = 0;
    std::uint8_t editorRecord_[4] = {};
};
