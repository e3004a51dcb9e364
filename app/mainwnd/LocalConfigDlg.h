#pragma once

// CLocalConfigDlg: the local settings page.

#include <cstdint>

#include "winui/Dialog.h"

class CLocalConfigDlg : public CDialog {
public:
    explicit CLocalConfigDlg(CWnd* parent = nullptr) : CDialog(IDD, parent) {}
    static constexpr UINT IDD = 351;
    void ResizePage(std::int32_t, std::int32_t) {}

protected:
    void OnOK() override {}
    void OnCancel() override {}
};
