#pragma once

// The box shown while a configuration session is entered: a text and a progress bar. The
// entry does not pump messages, so a progress step repaints the box at once.

#include "winui/Dialog.h"
#include "winui/GdiObject.h"
#include "winui/ProgressCtrl.h"

class CLoadingDlg : public CDialog {
public:
    explicit CLoadingDlg(CWnd* parent = nullptr);
    static constexpr UINT IDD = 528;

    BOOL OnInitDialog() override;
    void SetProgress(int percent);
    int Progress() const { return progress_; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override {}
    void OnCancel() override {}
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    DECLARE_MESSAGE_MAP()

private:
    CProgressCtrl bar_;
    CBrush brush_;
    int progress_ = 0;
};
