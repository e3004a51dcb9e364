#pragma once

// CSystemLogDlg: the alarm list pane (motion, sensor, video loss or PIR, other alarms).

#include "mainwnd/EventListPane.h"

class CSystemLogDlg : public CEventListPane {
public:
    explicit CSystemLogDlg(CWnd* parent = nullptr);
    static constexpr UINT IDD = 312;

    void AddAlarmRow(int category, int kind, const CString& type, const CString& device,
                     const CString& channel, const CString& details) {
        AddRow(category, kind, type, device, channel, details);
    }

protected:
    void OnOK() override {}
    void OnCancel() override;
};
