#pragma once

// The small dialog that picks one point of a patrol line: for a recorder the preset, rate and
// dwell; for a camera the point, the preset and the dwell.

#include "controls/ButtonST.h"
#include "controls/MyDialog.h"
#include "winui/ComboBox.h"

class CPresetToCurise : public CMyDialog {
public:
    static constexpr UINT IDD = 463;
    enum : int { kFirst = 1508, kSecond = 1510, kThird = 1512 };

    CPresetToCurise();

    void SetMode(int mode) { mode_ = mode; }
    // The index chosen in the first (1), second (2) or third (3) combo; -1 for another n.
    int GetChoice(int n) const;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT controlType);
    DECLARE_MESSAGE_MAP()

private:
    CButtonST ok_;
    CButtonST cancel_;
    CComboBox combos_[3];
    int mode_ = 0;
    int choices_[3] = {0, 0, 0};
};
