#pragma once

// CSystemEventDlg: the record-event list pane.

#include <cstdint>

#include "winui/Dialog.h"

class CSystemEventDlg : public CDialog {
public:
    explicit CSystemEventDlg(CWnd* parent = nullptr) : CDialog(IDD, parent) {}
    static constexpr UINT IDD = 656;

protected:
    void OnOK() override {}
    void OnCancel() override {}
};
