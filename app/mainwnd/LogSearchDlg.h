#pragma once

// CLogSearchDlg: the local log search page.

#include <cstdint>

#include "winui/Dialog.h"

class CLogSearchDlg : public CDialog {
public:
    explicit CLogSearchDlg(CWnd* parent = nullptr) : CDialog(IDD, parent) {}
    static constexpr UINT IDD = 563;
    void LayoutControls(std::int32_t, std::int32_t) {}

protected:
    void OnOK() override {}
    void OnCancel() override {}
};
