/*
 * Offers three combos whose contents depend on the mode and keeps the chosen indexes for the
 * caller. SetMode has to come before DoModal, because the combos are filled once, as the dialog
 * opens. GetChoice is meaningful after IDOK, since a cancel leaves the earlier choices in place.
 */
#include "live/PresetToCurise.h"

#include <cstdio>

#include "controls/WarringDlg.h"
#include "live/PtzContext.h"

BEGIN_MESSAGE_MAP(CPresetToCurise, CMyDialog)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CPresetToCurise::CPresetToCurise() : CMyDialog(IDD, nullptr) {}

// Returns a row index, not the value shown, so the caller must convert it for the mode in use.
int CPresetToCurise::GetChoice(int n) const {
    return n >= 1 && n <= 3 ? choices_[n - 1] : -1;
}

BOOL CPresetToCurise::OnInitDialog() {
    CMyDialog::OnInitDialog();
    SetWindowText(PtzText(918));
    ok_.SubclassDlgItem(IDOK, this);
    cancel_.SubclassDlgItem(IDCANCEL, this);
    SetUpBoxButton(ok_, 288);
    SetUpBoxButton(cancel_, 289);
    const int ids[] = {kFirst, kSecond, kThird};
    for (int i = 0; i < 3; ++i) {
        combos_[i].SubclassDlgItem(static_cast<UINT>(ids[i]), this);
    }
    char text[24];
    if (mode_ == 1) {
        SetDlgItemText(1507, PtzText(15));
        SetDlgItemText(1509, PtzText(347));
        SetDlgItemText(1511, PtzText(294));
        // In this mode index 0 means "01" in the first combo and "preset001" in the second, but
        // "00" in the third, which starts at zero.
        for (int i = 1; i <= 32; ++i) {
            std::snprintf(text, sizeof(text), "%02d", i);
            combos_[0].AddString(text);
        }
        for (int i = 1; i <= 256; ++i) {
            std::snprintf(text, sizeof(text), "preset%03d", i);
            combos_[1].AddString(text);
        }
        for (int i = 0; i <= 99; ++i) {
            std::snprintf(text, sizeof(text), "%02d", i);
            combos_[2].AddString(text);
        }
    } else {
        SetDlgItemText(1507, PtzText(347));
        SetDlgItemText(1509, PtzText(859));
        SetDlgItemText(1511, PtzText(294));
        for (int i = 1; i <= 128; ++i) {
            std::snprintf(text, sizeof(text), "preset%03d", i);
            combos_[0].AddString(text);
        }
        for (int i = 1; i <= 8; ++i) {
            std::snprintf(text, sizeof(text), "%d", i);
            combos_[1].AddString(text);
        }
        // These steps are uneven, so the index needs a table: index 3 is 20 seconds and index 4 is
        // 30.
        for (const char* dwell : {"5sec", "10sec", "15sec", "20sec", "30sec", "60sec"}) {
            combos_[2].AddString(dwell);
        }
    }
    // Start on the first row, so that OK without any change gives index 0 three times instead of
    // -1 for no selection.
    for (CComboBox& combo : combos_) {
        combo.SetCurSel(0);
    }
    return TRUE;
}

void CPresetToCurise::OnOK() {
    // Copy the selections now, while the combo windows still exist; GetChoice is called after they
    // are gone.
    for (int i = 0; i < 3; ++i) {
        choices_[i] = combos_[i].GetCurSel();
    }
    EndDialog(IDOK);
}

HBRUSH CPresetToCurise::OnCtlColor(CDC* dc, CWnd* wnd, UINT controlType) {
    if (controlType == CTLCOLOR_STATIC) {
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(RGB(0, 0, 0));
    }
    return CMyDialog::OnCtlColor(dc, wnd, controlType);
}
