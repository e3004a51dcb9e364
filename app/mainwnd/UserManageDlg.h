#pragma once

// CUserManageDlg: the local users page.

#include <cstdint>

#include "winui/Dialog.h"

class CUserManageDlg : public CDialog {
public:
    explicit CUserManageDlg(CWnd* parent = nullptr) : CDialog(IDD, parent) {}
    static constexpr UINT IDD = 553;
    void LayoutControls(std::int32_t, std::int32_t) {}
    void FillUserList() { ++userListFills_; }
    int UserListFills() const { return userListFills_; }

private:
    int userListFills_ = 0;

protected:
    void OnOK() override {}
    void OnCancel() override {}
};
