#pragma once

// CSystemEventDlg: the record-event list pane (motion, sensor, schedule and manual recording).

#include "mainwnd/EventListPane.h"

class CSystemEventDlg : public CEventListPane {
public:
    explicit CSystemEventDlg(CWnd* parent = nullptr);
    static constexpr UINT IDD = 656;

    void AddEventRow(int category, int kind, const CString& type, const CString& device,
                     const CString& channel, const CString& details) {
        AddRow(category, kind, type, device, channel, details);
    }

protected:
    // Enter and Esc go to the main window as they do from the alarm pane.
    void OnOK() override {}
    void OnCancel() override;
};
