/*
 * Edits a single name in a modal box. The caller sets the caption, label and current name before
 * DoModal; OnOK then checks the entry for being empty, too long or a duplicate group name, in that
 * order. A refusal shows a box and leaves the editor open, and only an entry that passes reaches
 * m_strName.
 */
#include "devices/ModifyChannelDlg.h"

#include "controls/MessageBoxDlg.h"
#include "controls/WarringDlg.h"
#include "core/DeviceManager.h"
#include "core/LangTable.h"
#include "winui/Edit.h"

namespace {

// Replaces the first "%s" and the first "%d" as plain text, so a format lacking either is fine:
// "%s: %d" with "Group Name" and 63 gives "Group Name: 63".
std::string Filled(std::string format, const std::string& label, int number) {
    const std::size_t s = format.find("%s");
    if (s != std::string::npos) {
        format.replace(s, 2, label);
    }
    const std::size_t d = format.find("%d");
    if (d != std::string::npos) {
        format.replace(d, 2, std::to_string(number));
    }
    return format;
}

}  // namespace

CModifyChannelDlg::CModifyChannelDlg(CWnd* parent) : CMyDialog(IDD, parent) {}

BOOL CModifyChannelDlg::OnInitDialog() {
    CMyDialog::OnInitDialog();
    SetWindowText(m_strCaption);
    SetDlgItemText(kLabelId, m_strLabel);
    SetDlgItemText(kNameId, m_strName);
    // This limits typing only; text set by the program can be longer, and OnOK checks its length.
    static_cast<CEdit*>(GetDlgItem(kNameId))->LimitText(32);
    m_btnOk.SubclassDlgItem(IDOK, this);
    m_btnCancel.SubclassDlgItem(IDCANCEL, this);
    SetUpBoxButton(m_btnOk, 288);
    SetUpBoxButton(m_btnCancel, 289);
    return TRUE;
}

void CModifyChannelDlg::OnOK() {
    CString name;
    GetDlgItemText(kNameId, name);
    const std::string label(m_strLabel);
    auto refuse = [&](const std::string& title, const std::string& text) {
        CMessageBoxDlg(title.c_str(), text.c_str(), AfxGetMainWnd()).DoModal();
        GetDlgItem(kNameId)->SetFocus();
    };
    if (name.IsEmpty()) {
        refuse(Text(719), Filled(Text(814), label, 0));
        return;
    }
    if (name.GetLength() > kMaxNameLength) {
        refuse(Text(719), Filled(Text(815), label, kMaxNameLength));
        return;
    }
    // The label alone marks the group use, so it must equal text 799 in the current language. An
    // unchanged name skips the lookup, as it would find itself.
    if (label == Text(799) && name != m_strName &&
        GetDeviceManager().GroupNameExists(std::string(name).c_str())) {
        refuse(Text(714), Text(816));
        return;
    }
    m_strName = name;
    EndDialog(IDOK);
}
