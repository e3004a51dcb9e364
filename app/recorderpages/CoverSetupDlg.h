#pragma once

// CCoverSetupDlg: the privacy-mask page. It only picks a channel on its strip and opens the
// area editor for it; the editor saves that channel's mask straight to the recorder. The page
// keeps a copy of the whole mask block and applies it like every page, which normally finds
// it unchanged.

#include <cstdint>
#include <vector>

#include "controls/CoverAreaBlock.h"
#include "recorderpages/PerChannelPage.h"

class CCoverSetupDlg : public CPerChannelPage {
public:
    static constexpr UINT IDD = 410;
    static constexpr UINT kAreaButton = 1419;

    CCoverSetupDlg();

    void LoadPage() override;
    int SavePage() override;

protected:
    BOOL OnInitDialog() override;
    bool PromptsOnHide() const override { return false; }
    void StoreControls(int) override {}
    void FillControls() override {}
    void CopyChannel(int, int) override {}

    afx_msg void OnBtnDefault();
    afx_msg void OnBtnApply();
    afx_msg void OnBtnArea();
    DECLARE_MESSAGE_MAP()

private:
    std::vector<std::uint8_t> masks_;
    CButtonST areaButton_;
};
