/*
 * Runs the dialog that names an area: OnInitDialog puts the caption, superior area and current
 * name from the members into the controls, and OnOK checks the edited name. A refused name shows a
 * message and leaves the dialog open with the members unchanged; an accepted one is stored in
 * m_strAreaName and flagged in m_bAccepted just before the dialog closes.
 */
#include "devices/AddAreaDlg.h"

#include "controls/MessageBoxDlg.h"
#include "controls/WarringDlg.h"
#include "core/DeviceManager.h"
#include "core/LangTable.h"
#include "winui/DC.h"

BEGIN_MESSAGE_MAP(CAddAreaDlg, CMyDialog)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CAddAreaDlg::CAddAreaDlg(CWnd* parent) : CMyDialog(IDD, parent) {}

BOOL CAddAreaDlg::OnInitDialog() {
    CMyDialog::OnInitDialog();
    SetWindowText(m_strCaption);
    SetDlgItemLangText(this, 1102, 919);
    SetDlgItemLangText(this, 1103, 928);
    okButton_.SubclassDlgItem(IDOK, this);
    cancelButton_.SubclassDlgItem(IDCANCEL, this);
    SetUpBoxButton(okButton_, 288);
    SetUpBoxButton(cancelButton_, 289);
    parentField_.SubclassDlgItem(kParentId, this);
    parentField_.SetWindowText(m_strParentName);
    parentField_.SetReadOnly(TRUE);
    if (!m_strAreaName.IsEmpty()) {
        SetDlgItemText(kNameId, m_strAreaName);
    }
    static_cast<CEdit*>(GetDlgItem(kNameId))->LimitText(32);
    parentField_.LimitText(32);
    readOnlyBrush_.CreateSolidBrush(RGB(236, 233, 216));
    return TRUE;
}

HBRUSH CAddAreaDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT controlType) {
    if (wnd != nullptr && wnd->GetDlgCtrlID() == kParentId) {
        dc->SetTextColor(RGB(0, 0, 0));
        dc->SetBkColor(RGB(236, 233, 216));
        // The brush is a member because the system paints with the returned handle after this call
        // ends. The text background above has the same colour, so the name does not stand on a
        // patch of another shade.
        return static_cast<HBRUSH>(readOnlyBrush_.GetSafeHandle());
    }
    return CMyDialog::OnCtlColor(dc, wnd, controlType);
}

void CAddAreaDlg::Refuse(int textIndex, int argument) {
    std::string text = Text(textIndex);
    if (argument >= 0) {
        const std::size_t at = text.find("%d");
        if (at != std::string::npos) {
            text.replace(at, 2, std::to_string(argument));
        }
    }
    CMessageBoxDlg(Text(714).c_str(), text.c_str(), nullptr).DoModal();
    GetDlgItem(kNameId)->SetFocus();
}

void CAddAreaDlg::OnOK() {
    CString name;
    GetDlgItemText(kNameId, name);
    if (name.IsEmpty()) {
        Refuse(800);
        return;
    }
    if (name.GetLength() > kMaxNameLength) {
        Refuse(801, kMaxNameLength);
        return;
    }
    // An unchanged name skips the lookup, since an area being renamed could otherwise collide with
    // its own entry.
    if (name != m_strAreaName &&
        GetDeviceManager().RegionNameExists(m_nParentId, std::string(name).c_str())) {
        Refuse(802);
        return;
    }
    m_strAreaName = name;
    m_bAccepted = 1;
    EndDialog(IDOK);
}
