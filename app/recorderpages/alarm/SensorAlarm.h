#pragma once

// CSensorAlarm: the recorder's alarm inputs: whether each is enabled, its contact type, how
// long its alarm is held and its name. What an input's alarm does is edited in the frame's
// alarm-handling popup, which the page keeps filled with the shown input's linkage. The page
// does not ask on hide (showing the popup hides it); the frame asks through
// PromptSaveIfChanged.

#include <cstdint>
#include <vector>

#include "recorderpages/PerChannelPage.h"
#include "recorderpages/alarm/AlarmLinkage.h"
#include "winui/ComboBox.h"

class CDealAlarmDlg;

class CSensorAlarm : public CPerChannelPage {
public:
    static constexpr UINT IDD = 413;
    static constexpr std::size_t kInputBytes = 140;
    static constexpr std::uint16_t kAlwaysDelay = 0xFFFF;

    CSensorAlarm();

    void LoadPage() override;
    bool IsPageUnchanged() override;
    int SavePage() override;
    bool PromptSaveIfChanged() override;

    const std::vector<std::uint8_t>& Inputs() const { return inputs_; }
    const std::vector<std::uint8_t>& Triggers() const { return triggers_; }
    const std::vector<std::uint8_t>& Channels() const { return channels_; }
    const std::vector<std::uint8_t>& Ptz() const { return ptz_; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    bool PromptsOnHide() const override { return false; }
    void StoreControls(int button) override;
    void FillControls() override;
    void CopyChannel(int from, int to) override;

    afx_msg void OnBtnDefault();
    afx_msg void OnBtnApply();
    afx_msg void OnBtnLinkage();
    afx_msg void OnBtnSchedule();
    afx_msg void OnNameChanged();
    DECLARE_MESSAGE_MAP()

private:
    CDealAlarmDlg* Popup() const;
    AlarmLinkageBlocks Blocks();
    // Shows one input item (the held one, or a default).
    void ShowInput(const std::uint8_t* item);

    std::vector<std::uint8_t> inputs_;
    std::vector<std::uint8_t> triggers_;
    std::vector<std::uint8_t> channels_;
    std::vector<std::uint8_t> ptz_;
    int shownInput_ = -1;
    // The delay last shown and the entry the list showed for it: a delay the list does not
    // hold exactly is kept until the operator chooses another entry.
    std::uint16_t filledDelay_ = 0;
    int filledDelayChoice_ = -1;
    CComboBox contactList_;
    CComboBox delayList_;
    CString contactText_;
    CString delayText_;
    CString name_;
    int enabled_ = 0;
    TextGuard nameGuard_;
    CButtonST linkageButton_;
    CButtonST scheduleButton_;
};
