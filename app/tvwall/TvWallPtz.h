#pragma once

// CTvWallPtz: the PTZ panel beside the wall canvas: a direction pad, zoom, focus and iris
// buttons, a speed slider and a preset list. It steers nothing in this system: every command
// goes to SendPtzCommand, which has no effect.

#include <array>

#include "controls/ButtonST.h"
#include "controls/MyLsitCtrl.h"
#include "winui/SliderCtrl.h"
#include "winui/WinUI.h"

class CTvWallPtz : public CDialog {
public:
    static constexpr UINT IDD = 509;
    static constexpr int kSpeedId = 1034;
    static constexpr int kPresetListId = 1036;
    static constexpr int kCentreId = 1030;
    static constexpr COLORREF kBrushColour = RGB(0x21, 0x21, 0x29);  // 0x292121

    explicit CTvWallPtz(CWnd* pParent = nullptr);
    ~CTvWallPtz() override;

    // Has no effect; 1.
    int SendPtzCommand(int code);
    int LastCommand() const { return lastCommand_; }
    CMyLsitCtrl& Presets() { return presets_; }

    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override {}
    void OnCancel() override;
    afx_msg LRESULT OnButtonPressed(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnButtonReleased(WPARAM wParam, LPARAM lParam);
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    DECLARE_MESSAGE_MAP()

private:
    std::array<CButtonST, 15> buttons_;
    CSliderCtrl speed_;
    CMyLsitCtrl presets_;
    CBrush brush_;
    int lastCommand_ = -1;
};
