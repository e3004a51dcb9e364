#pragma once

// CMessageBoxDlg: the program's OK/Cancel question box (template 440), its text in a read-only
// multi-line edit; callers test DoModal for IDOK.

#include "controls/ButtonST.h"
#include "controls/MyDialog.h"

class CMessageBoxDlg : public CMyDialog {
public:
    static constexpr UINT IDD = 440;
    static constexpr int kTextId = 1803;

    CMessageBoxDlg(CString title, CString text, CWnd* pParent = nullptr);
    ~CMessageBoxDlg() override;

    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void DescribeModalRun(winui::ModalRun& run) const override;
    afx_msg void OnOkClicked();
    afx_msg void OnCancelClicked();
    DECLARE_MESSAGE_MAP()

    CString title_;
    CString text_;
    CButtonST okButton_;
    CButtonST cancelButton_;
};
