#pragma once

// CWaitDlg: the caption-less please-wait box (template 478) shown top-most while a long
// operation blocks the user interface thread. Create it modeless with Create(IDD, owner), place
// it with PlaceOver, show it, set static 1515's text, run the operation, then destroy it.

#include "winui/WinUI.h"

class CWaitDlg : public CDialog {
public:
    static constexpr UINT IDD = 478;
    static constexpr int kTextId = 1515;
    static constexpr COLORREF kBackgroundColour = RGB(115, 130, 171);

    explicit CWaitDlg(CWnd* pParent = nullptr);
    ~CWaitDlg() override;

    BOOL OnInitDialog() override;

    // Top-most at (width / 2 - 100, height / 2 - 100) of the main window (AfxGetMainWnd when
    // none is given; the screen's origin without one), size kept, not activated.
    void PlaceOver(CWnd* mainWindow);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    DECLARE_MESSAGE_MAP()

    CBrush brush_;
};
