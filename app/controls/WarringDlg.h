#pragma once

// CWarringDlg: the program's warning and confirmation box (template 441): a centred text, OK
// and an optional Cancel. ShowWarningMsg, ShowWarningText and ShowPromptMsg put it up with texts
// of the string table; each returns IDOK or IDCANCEL.

#include "controls/ButtonST.h"
#include "controls/MyDialog.h"

class CWarringDlg : public CMyDialog {
public:
    static constexpr UINT IDD = 441;
    static constexpr int kTextId = 1495;
    static constexpr UINT kButtonHotBitmap = 316;
    static constexpr UINT kButtonBitmap = 315;

    CWarringDlg(CString title, CString text, BOOL showCancel, CWnd* pParent = nullptr);
    ~CWarringDlg() override;

    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void DescribeModalRun(winui::ModalRun& run) const override;
    afx_msg void OnOkClicked();
    afx_msg void OnCancelClicked();
    DECLARE_MESSAGE_MAP()

    CButtonST okButton_;
    CButtonST cancelButton_;
    BOOL showCancel_ = FALSE;
    CString text_;
    CString title_;
};

// Sets up a box button: the 316/315 images with a white caption over them.
void SetUpBoxButton(CButtonST& button, int captionIndex);

// The warning box with UI string `textIndex` under the title "Warning"; Cancel when asked.
INT_PTR ShowWarningMsg(int textIndex, BOOL showCancel);
// The warning box with the given text under the title "Warning", OK only.
INT_PTR ShowWarningText(const char* text);
// The warning box with UI string `textIndex` under the title "Prompt", OK only.
INT_PTR ShowPromptMsg(int textIndex);
