#pragma once

// CMainMonitor: the main monitor page. It edits the recorder's main output sequence
// (DVR_CFG_MAIN_OUTPUT): the display mode, the channel of every pane and the dwell time of
// each step. The frame cannot leave it while a step shows one channel in two panes.

#include <cstdint>
#include <vector>

#include "controls/SeparationCombo.h"
#include "recorderpages/RecorderPage.h"
#include "remotecfg/MainOutput.h"
#include "winui/ComboBox.h"

class CMainMonitor : public CRecorderPage {
public:
    static constexpr UINT IDD = 397;

    CMainMonitor();

    void LoadPage() override;
    bool IsPageUnchanged() override;
    int SavePage() override;
    bool PromptSaveIfChanged() override;

    int Step() const { return step_; }
    int Steps() const { return steps_; }
    std::uint32_t CurrentCode() const { return code_; }
    // Whether the panes can be edited (not for a mode of more panes than the picker holds).
    bool PanesEditable() const { return editable_; }
    const std::vector<std::uint8_t>& Block() const { return block_; }
    CSeparationCombo& Picker() { return picker_; }

    afx_msg void OnBtnDefault();
    afx_msg void OnBtnApply();
    afx_msg void OnBtnPrevItem();
    afx_msg void OnBtnNextItem();
    afx_msg void OnDisplayModeChange();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    bool PromptsOnHide() const override { return false; }
    DECLARE_MESSAGE_MAP()

private:
    // Takes a block (current or default) as the page's copy and shows its first step.
    void Take(const std::uint8_t* block, int size, bool rebuildModes);
    void ApplyMode(const main_output::DisplayMode& mode);
    void ShowItem();
    // Stores the controls into the shown step; false for a channel in two panes.
    bool StoreItem();
    int ItemCount() const;

    CComboBox modeList_;
    CComboBox dwellList_;
    CSeparationCombo picker_;
    CButtonST previousButton_;
    CButtonST nextButton_;
    std::vector<std::uint8_t> block_;  // the cached block's size; only its first 128 steps edited
    int channels_ = 0;
    std::uint32_t code_ = 0;
    std::uint32_t storedCode_ = 0;  // the code at the last load or store
    int steps_ = 0;
    int step_ = 0;
    bool editable_ = true;
};
