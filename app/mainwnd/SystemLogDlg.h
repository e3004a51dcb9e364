#pragma once

// CSystemLogDlg: the alarm list pane.

#include <cstdint>

#include "winui/Dialog.h"

class CSystemLogDlg : public CDialog {
public:
    explicit CSystemLogDlg(CWnd* parent = nullptr) : CDialog(IDD, parent) {}
    static constexpr UINT IDD = 312;

protected:
    void OnOK() override {}
    void OnCancel() override {}
};
