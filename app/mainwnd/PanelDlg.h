#pragma once

// The home panel: large buttons that open the main functions, and a band at the bottom that
// names the button under the pointer.

#include <cstdint>

#include "controls/ButtonMessages.h"
#include "controls/MyButton.h"
#include "winui/Dialog.h"
#include "winui/Font.h"
#include "winui/GdiObject.h"

class CPanelDlg : public CDialog {
public:
    explicit CPanelDlg(CWnd* parent = nullptr);
    static constexpr UINT IDD = 619;
    static constexpr int kButtonCount = 12;

    // Moves the description to the band (the sizes are not used).
    void LayoutControls(std::int32_t extraWidth, std::int32_t extraHeight);
    // The description last written into the band.
    const CString& Description() const { return description_; }

    // The id of the last hovered button, for the whole process (1627 at start).
    static UINT LastHoveredId();

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnPaint();
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT controlType);
    afx_msg LRESULT OnButtonHover(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void PaintBand(CDC& dc);

    CMyButton buttons_[kButtonCount];
    CBrush background_;
    CString description_;
    CFont font_;
};
