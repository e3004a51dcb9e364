#pragma once

// The login: the operator chooses the language, picks or types a user name and types the
// password. The last login (name, language) is remembered in LogFile/Login.dat.

#include "controls/ButtonST.h"
#include "controls/CaptionDrag.h"
#include "mainwnd/LoginInfoObject.h"
#include "winui/Button.h"
#include "winui/ComboBox.h"
#include "winui/Dialog.h"
#include "winui/Edit.h"
#include "winui/GdiObject.h"

class CLoginDlg : public CDialog {
public:
    explicit CLoginDlg(CWnd* parent = nullptr);
    static constexpr UINT IDD = 313;
    static constexpr int kMaxNameLength = 32;

    // Reads the remembered record; a missing, empty or damaged file leaves it unchanged.
    void LoadLoginFile(const CString& path);
    // Stores the record (never its password); nothing is kept when the save fails.
    void SaveLoginFile(const CString& path, const LoginRecord& record);
    // <program folder>/LogFile/Login.dat
    static CString LoginFilePath();
    const LoginRecord& Record() const { return m_record; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnLanguageChanged();
    afx_msg void OnUserChanged();
    afx_msg void OnLogin();
    afx_msg void OnExit();
    afx_msg void OnPaint();
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT controlType);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    void FillUserList();

    LoginRecord m_record;
    CComboBox languages_;
    CComboBox users_;
    CEdit password_;
    CButtonST login_;
    CButtonST exit_;
    CButtonST close_;
    CBrush background_;
    CaptionDrag drag_{32};  // by the top 32 pixels
};
