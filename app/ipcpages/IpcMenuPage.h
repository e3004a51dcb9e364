#pragma once

// CRemoteIPCMenu: the frame's IP camera menu, 31 clickable labels under group pictures; a
// click asks the frame to open that page. Enter and Esc hide it.

#include <array>

#include "ipcpages/IpcPage.h"

class CRemoteIPCMenu : public CIpcPage {
public:
    static constexpr UINT IDD = 684;
    CRemoteIPCMenu();

    struct Entry {
        int label;
        int textId;
        UINT message;
    };
    static const std::array<Entry, 31>& Entries();
    // The message of a label; 0 for none.
    static UINT MessageOfLabel(int label);

    void FillControls() override {}

protected:
    BOOL OnInitDialog() override;
    bool KeepsDialogDefault() const override { return true; }
    void OnShown() override {}
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    DECLARE_MESSAGE_MAP()
};
