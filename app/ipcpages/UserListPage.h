#pragma once

// CIPCUserManageDlg: the camera's user accounts, listed and added, changed and deleted
// through the camera network library. Row 0 is the camera's first user, its administrator.
// The frame keeps the last list the page read and hands it over on every opening; the page's
// own list lives only while it is shown.

#include <vector>

#include "camnet/Halvo.h"
#include "controls/MyLsitCtrl.h"
#include "ipcpages/IpcPage.h"

class CIPCUserManageDlg : public CIpcPage {
public:
    static constexpr UINT IDD = 724;
    // The most users one read holds: the library copies no more.
    static constexpr int kMaxUsers = kHalvoMaxUsers;
    static constexpr UINT_PTR kRowTimer = 1;
    CIPCUserManageDlg();

    void FillControls() override {}
    // Appends `count` records of kUserInfoBytes.
    void AddUsers(int count, const std::uint8_t* records);
    void FillUserList();
    void ClearUsers();
    void FillUserForm(int row);
    bool CollectUserForm();
    void EnableConfigRights(bool on);
    void OnBtnQuery();
    void OnBtnAdd();
    void OnBtnModify();
    void OnBtnDelete();
    void OnSelectAllClicked();
    void OnDeviceConfigClicked();

    int UserCount() const { return static_cast<int>(users_.size()); }
    const _msg_user_info_t& User(int row) const { return users_[static_cast<std::size_t>(row)]; }
    const _msg_user_info_t& FormRecord() const { return form_; }
    CMyLsitCtrl& List() { return list_; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnShown() override { FillUserList(); }
    afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    // Add or Modify: the form's record to the camera, then the list read again.
    void SendForm(bool add);

    std::vector<_msg_user_info_t> users_;
    _msg_user_info_t shown_{};
    _msg_user_info_t form_{};
    int lastShownRow_ = -1;
    CMyLsitCtrl list_;
    CButtonST queryButton_;
    CButtonST addButton_;
    CButtonST modifyButton_;
    CButtonST deleteButton_;
};
