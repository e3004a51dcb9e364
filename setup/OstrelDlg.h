#pragma once

// COstrelDlg: the launcher's one window (dialog 102). A background picture, a title, a welcome
// text and five image buttons; Install opens the package that fits the running system, Browse
// the launcher's folder, ReadMe its read-me. Every path is under the folder given at start.

#include "GdipButton.h"

#include "winui/WinUI.h"

class COstrelDlg : public CDialog {
public:
    enum { IDD = 102 };
    // Dialog controls.
    enum : int {
        kVersion = 1000,
        kInstall = 1001,
        kStatus = 1002,
        kExit = 1003,
        kUninstall = 1004,
        kBrowse = 1005,
        kTitle = 1006,
        kWelcome = 1007,
        kSubtitle = 1008,
        kReadMe = 1009,
        kNotice = 1010,
    };
    static constexpr UINT kAboutCommand = 0x0010;

    explicit COstrelDlg(CString folder, CWnd* pParent = nullptr);
    ~COstrelDlg() override;

    // Opens the package of the running system under path; ends the program when it opened.
    void StartPackage(CString path);

    CGdipButton* Button(int id);
    // The last of Install, Browse and ReadMe used; null before.
    CGdipButton* CurrentButton() const { return current_; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnCancel() override;

    afx_msg void OnBtnInstall();
    afx_msg void OnBtnUninstall();
    afx_msg void OnBtnBrowse();
    afx_msg void OnBtnReadMe();
    afx_msg void OnBtnExit();
    afx_msg LRESULT OnStatusText(WPARAM wParam, LPARAM lParam);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
    afx_msg void OnPaint();
    afx_msg HCURSOR OnQueryDragIcon();
    DECLARE_MESSAGE_MAP()

private:
    void MakeCurrent(CGdipButton* button);
    void SetStatus(const CString& text);

    CString folder_;
    CGdipButton install_;
    CGdipButton uninstall_;
    CGdipButton browse_;
    CGdipButton readMe_;
    CGdipButton exit_;
    CFont titleFont_;
    CFont textFont_;
    CFont subtitleFont_;
    CRgn region_;
    HICON icon_ = nullptr;
    CGdipButton* current_ = nullptr;
};

// The About box (dialog 100).
class CAboutDlg : public CDialog {
public:
    enum { IDD = 100 };
    CAboutDlg() : CDialog(IDD) {}
};
