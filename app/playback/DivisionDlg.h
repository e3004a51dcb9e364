#pragma once

// The split pop-up of the playback bar: seven image buttons that lay the video area out in
// 1 to 16 windows during a playback and remember the chosen split code for the bar's page
// label. It hides itself when it loses activation.

#include <cstdint>

#include "controls/ButtonST.h"
#include "winui/Dialog.h"
#include "winui/GdiObject.h"

class CDivisionDlg : public CDialog {
public:
    explicit CDivisionDlg(CWnd* parent = nullptr);
    static constexpr UINT IDD = 294;
    static constexpr UINT kFirstButtonId = 1061;
    static constexpr UINT kLastButtonId = 1067;

    // The split code of a button 1061-1067, 0 for another id.
    static std::uint32_t SplitCodeOf(UINT buttonId);

    std::uint32_t GetSplitMode() const { return splitMode_; }
    // Stores the code as the current choice; nothing is sent.
    void SetSplitMode(std::uint32_t code) { splitMode_ = code; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override { ShowWindow(SW_HIDE); }
    afx_msg void OnSplitButton(UINT id);
    afx_msg void OnActivate(UINT state, CWnd* other, BOOL minimized);
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT controlType);
    DECLARE_MESSAGE_MAP()

private:
    CBrush brush_;
    std::uint32_t splitMode_ = 0x10000;
    CButtonST buttons_[7];
};
