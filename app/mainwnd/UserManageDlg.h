#pragma once

// CUserManageDlg: the local users page; CUserAdd: adding an account or changing the own
// password. Accounts live in C_USER_CONFIG_INFO of SysDB.mdb.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "controls/ButtonST.h"
#include "controls/CaptionDrag.h"
#include "controls/MutiTreeCtrl.h"
#include "controls/MyLsitCtrl.h"
#include "winui/ComboBox.h"
#include "winui/Dialog.h"
#include "winui/GdiObject.h"
#include "winui/ImageList.h"

struct RightsEntry {
    std::int32_t index;
    std::int32_t deviceSubtree;
    std::int32_t shown;
    std::int32_t right;
    char caption[64];
};

class CUserManageDlg : public CDialog {
public:
    explicit CUserManageDlg(CWnd* parent = nullptr);
    static constexpr UINT IDD = 553;
    static constexpr int kMaxAccounts = 64;

    void LayoutControls(std::int32_t extraWidth = 0, std::int32_t extraHeight = 0);
    // Reloads the accounts and selects the first.
    void FillUserList();
    int UserListFills() const { return userListFills_; }

    CMyLsitCtrl& UserList() { return m_listUsers; }
    CMutiTreeCtrl& RightsTree() { return m_treeRights; }
    const std::vector<RightsEntry>& RightsTable() const { return m_rights; }
    // Writes the tree's rights to the shown account; false when nothing could be stored.
    bool SaveRights();

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}

    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT controlType);
    afx_msg void OnUserItemChanged(NMHDR* header, LRESULT* result);
    afx_msg void OnRightsKillFocus(NMHDR* header, LRESULT* result);
    afx_msg void OnBtnAdd();
    afx_msg void OnBtnEdit();
    afx_msg void OnBtnDelete();
    DECLARE_MESSAGE_MAP()

private:
    void BuildRightsTable();
    void FillRightsTree();
    void ShowUserRights(std::int32_t rights);
    void SelectRow(int row);
    void EnableForRow(int row);
    int SelectedRow() const;
    std::string RowName(int row) const;
    static void LogUserChange(const std::string& name, int actionTextId);

    CBrush m_brushBack;
    CMyLsitCtrl m_listUsers;
    CMutiTreeCtrl m_treeRights;
    CImageList m_stateImages;
    CButtonST m_btnAdd;
    CButtonST m_btnEdit;
    CButtonST m_btnDelete;
    std::vector<RightsEntry> m_rights;
    int m_nShownRow = -1;
    int m_nUserCount = 0;
    int userListFills_ = 0;
};

class CUserAdd : public CDialog {
public:
    CUserAdd(CWnd* parent, int mode);
    static constexpr UINT IDD = 554;
    static constexpr int kMaxLength = 32;
    void SetUserName(const CString& name) { m_strUserName = name; }

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnBtnOk();
    afx_msg void OnBtnCancel();
    afx_msg void OnNameChange();
    afx_msg void OnPasswordChange();
    afx_msg void OnConfirmChange();
    afx_msg void OnNewPasswordChange();
    afx_msg void OnPaint();
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT controlType);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    // The filter of one edit: refuses the characters no name or password may hold.
    void FilterField(int slot, int editId, int refusalTextId);
    void ReadFields();
    void WriteFields();
    // The box over the dialog, then the dialog's end with IDCANCEL.
    void RefuseAndCancel(int textId);

    int m_nMode;
    CString m_strUserName;
    CString m_strPassword;
    CString m_strConfirm;
    CString m_strNewPassword;
    int m_nLevelIndex = 2;
    std::array<bool, 4> busy_{};
    CBrush m_brushBack;
    CBrush m_brushDisabled;
    CButtonST m_btnOk;
    CButtonST m_btnCancel;
    CButtonST m_btnClose;
    CComboBox m_cmbLevel;
    CaptionDrag drag_{32};  // by the top 32 pixels
};
