#pragma once

// COSDPage: per channel, whether the recorder overlays the channel name and the time stamp on
// the picture (DVR_CFG_OSD), and where; the positions are edited in COSDPostionDlg. Edits
// not applied are dropped at the next load: the page does not ask when it is left.

#include <cstdint>
#include <vector>

#include "controls/MyDialog.h"
#include "recorderpages/PerChannelPage.h"

// The four positions of one channel, in percent: name x and y, time stamp x and y.
class COSDPostionDlg : public CMyDialog {
public:
    static constexpr UINT IDD = 743;

    explicit COSDPostionDlg(CWnd* parent = nullptr) : CMyDialog(IDD, parent) {}

    BOOL OnInitDialog() override;

    CString title;
    int nameX = 0;
    int nameY = 0;
    int timeX = 0;
    int timeY = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    CButtonST okButton_;
    CButtonST cancelButton_;
};

class COSDPage : public CPerChannelPage {
public:
    static constexpr UINT IDD = 698;
    static constexpr int kItemBytes = 200;

    COSDPage();

    void LoadPage() override;
    int SavePage() override;

    const std::vector<std::uint8_t>& Items() const { return osd_; }

protected:
    BOOL OnInitDialog() override;
    bool PromptsOnHide() const override { return false; }
    bool HollowStatics() const override { return true; }
    void StoreControls(int button) override;
    void FillControls() override { FillControlsFrom(osd_.data(), osd_.size()); }
    void CopyChannel(int from, int to) override;

    afx_msg void OnBtnPosition();
    afx_msg void OnBtnDefault();
    afx_msg void OnBtnApply();
    DECLARE_MESSAGE_MAP()

private:
    void FillControlsFrom(const std::uint8_t* block, std::size_t size);
    std::uint8_t* Item(int channel);

    std::vector<std::uint8_t> osd_;
    CButtonST positionButton_;
};
