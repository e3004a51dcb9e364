#pragma once

// CSpot: the recorder's spot monitor sequence (DVR_CFG_SPOT_OUTPUT): pages of the output's
// fixed split layout, one channel per cell, each shown for its dwell time. The split mode is
// the recorder's; the page shows it and keeps it.

#include <cstdint>
#include <vector>

#include "controls/SeparationCombo.h"
#include "recorderpages/RecorderPage.h"
#include "winui/ComboBox.h"

class CSpot : public CRecorderPage {
public:
    static constexpr UINT IDD = 398;
    static constexpr int kItemBytes = 136;
    static constexpr int kCopyBytes = 128 * kItemBytes;

    CSpot();

    void LoadPage() override;
    bool IsPageUnchanged() override;
    int SavePage() override;

    int ShownPage() const { return shownPage_; }
    int PageCount() const { return pages_; }
    // False for the layouts the picker cannot hold (7 x 7, 8 x 8): shown, never changed.
    bool Editable() const { return editable_; }
    std::vector<std::uint8_t> Held() const {
        return std::vector<std::uint8_t>(copy_.begin(), copy_.begin() + loaded_);
    }
    CSeparationCombo& Picker() { return picker_; }

    // Shows one sequence page of a block laid out like the page's copy.
    void ShowSequencePage(const std::uint8_t* block, int page);
    // Stores the shown page into the copy; false when a channel sits in two cells.
    bool StoreSequencePage();

protected:
    BOOL OnInitDialog() override;
    bool HollowStatics() const override { return true; }

    afx_msg void OnBtnPrevPage();
    afx_msg void OnBtnNextPage();
    afx_msg void OnBtnDefault();
    afx_msg void OnBtnApply();
    DECLARE_MESSAGE_MAP()

private:
    // Takes count, mode and layout from the first item of the copy; shows page 0.
    void TakeLayout();
    void MovePage(int step);

    std::vector<std::uint8_t> copy_;
    int loaded_ = 0;
    int channels_ = 0;
    std::uint32_t mode_ = 0;
    int panes_ = 1;
    int pages_ = 0;
    int shownPage_ = 0;
    bool editable_ = true;
    CSeparationCombo picker_;
    CComboBox modeList_;
    CComboBox dwellList_;
    CButtonST previousButton_;
    CButtonST nextButton_;
};
