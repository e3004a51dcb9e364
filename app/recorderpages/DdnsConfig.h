#pragma once

// CDdnsConfig: the recorder's dynamic DNS registration (DVR_CFG_DDNS) with one of the
// providers the recorder lists (DVR_CFG_DDNS_SERVERS): on or off, update period, account and
// host domain. Two providers known by name get a layout of their own.

#include <cstdint>
#include <vector>

#include "recorderpages/RecorderPage.h"
#include "winui/Rect.h"

class CDdnsConfig : public CRecorderPage {
public:
    static constexpr UINT IDD = 404;
    static constexpr int kBlockBytes = 540;
    static constexpr int kProviderBytes = 68;

    CDdnsConfig();

    void LoadPage() override;
    bool IsPageUnchanged() override;
    int SavePage() override;

    int ProviderCount() const { return static_cast<int>(providerTypes_.size()); }
    // The block the controls make; `whole` false: with DDNS off, only the on field.
    std::vector<std::uint8_t> BuildBlock(bool whole);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override {}
    UINT ApplyButtonId() const override { return 1216; }
    bool HollowStatics() const override { return true; }

    afx_msg void OnCheckEnable();
    afx_msg void OnSelChangeServer();
    afx_msg void OnChangeUser();
    afx_msg void OnChangePassword();
    afx_msg void OnChangeDomain();
    afx_msg void OnBtnDefault();
    afx_msg void OnBtnApply();
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    DECLARE_MESSAGE_MAP()

private:
    void TakeFields();
    void EnableFields();

    int ddnsOn_ = 0;
    CString account_;
    CString password_;
    CString domain_;
    int providerIndex_ = 0;
    int periodIndex_ = 0;
    int domainUsed_ = 0;
    std::vector<std::uint8_t> providerTypes_;
    // The block the page shows: zeros until the first load.
    std::vector<std::uint8_t> held_;
    CRect rects_[4];  // 1337, 1338, 1339, 1473 as the template places them
    TextGuard accountGuard_;
    TextGuard passwordGuard_;
    TextGuard domainGuard_;
    CBrush disabledBrush_;
};
