/*
 * Collects the old and the new password, checks the entries and passes both to the parent frame in
 * one record. OnBtnOK compares the two new entries, asks for confirmation when the new password is
 * empty, then fills record_ and posts its address. Hiding the page empties the record.
 */
#include "recorderpages/AccountConfig.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "controls/MessageBoxDlg.h"
#include "controls/MessageBoxes.h"
#include "rcframe/RemoteConfigMessages.h"
#include "winui/Edit.h"

namespace {

constexpr int kOldEdit = 1343;
constexpr int kNewEdit = 1345;
constexpr int kConfirmEdit = 1347;
constexpr int kLimit = 32;

std::string Trimmed(const CString& text) {
    std::string value = text.Str();
    // isspace needs a value in the unsigned char range, so bytes above 127 must not arrive as
    // negative numbers.
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    value.erase(value.begin(), std::find_if_not(value.begin(), value.end(), blank));
    value.erase(std::find_if_not(value.rbegin(), value.rend(), blank).base(), value.end());
    return value;
}

}  // namespace

BEGIN_MESSAGE_MAP(CAccountConfig, CRecorderPage)
ON_BN_CLICKED(1340, &CAccountConfig::OnBtnOK)
ON_BN_CLICKED(1471, &CAccountConfig::OnBtnCancel)
ON_WM_SHOWWINDOW()
END_MESSAGE_MAP()

CAccountConfig::CAccountConfig() : CRecorderPage(IDD) {}

BOOL CAccountConfig::OnInitDialog() {
    CRecorderPage::OnInitDialog();
    okButton_.SubclassDlgItem(1340, this);
    StylePageButton(okButton_, 710, 711, 288);
    cancelButton_.SubclassDlgItem(1471, this);
    StylePageButton(cancelButton_, 710, 711, 289);
    SetLabels({{1342, 646}, {1344, 647}, {1346, 648}});
    for (int id : {kOldEdit, kNewEdit, kConfirmEdit}) {
        static_cast<CEdit*>(GetDlgItem(id))->LimitText(kLimit);
    }
    return TRUE;
}

void CAccountConfig::OnBtnOK() {
    CString text;
    GetDlgItemText(kOldEdit, text);
    const std::string oldPassword = Trimmed(text);
    GetDlgItemText(kNewEdit, text);
    const std::string newPassword = Trimmed(text);
    GetDlgItemText(kConfirmEdit, text);
    const std::string confirm = Trimmed(text);
    if (newPassword != confirm) {
        ShowWarningMsg(851, FALSE);
        return;
    }
    // The entries are already trimmed, so a password of blanks alone counts as empty and asks too.
    if (newPassword.empty()) {
        CMessageBoxDlg box(Text(719).c_str(), Text(724).c_str(), this);
        if (box.DoModal() != IDOK) {
            return;
        }
    }
    // The message is posted, so the frame may read the record after this function has returned; a
    // local buffer would be gone by then. Clearing first removes the tail of an earlier, longer
    // password, and copying at most 35 bytes leaves a zero at the end of each 36-byte field.
    record_.fill(0);
    std::memcpy(record_.data(), oldPassword.data(), std::min(oldPassword.size(), kFieldBytes - 1));
    std::memcpy(record_.data() + kFieldBytes, newPassword.data(),
                std::min(newPassword.size(), kFieldBytes - 1));
    if (CWnd* frame = GetParent(); frame != nullptr) {
        frame->PostMessage(WM_RC_MODIFY_PASSWORD, 0, reinterpret_cast<LPARAM>(record_.data()));
    }
}

void CAccountConfig::OnBtnCancel() {
    if (CWnd* frame = GetParent(); frame != nullptr) {
        frame->SendMessage(WM_COMMAND, 1471, 0);
    }
}

void CAccountConfig::OnShowWindow(BOOL bShow, UINT nStatus) {
    CRecorderPage::OnShowWindow(bShow, nStatus);
    // The frame has taken its copy by the time the page is left.
    if (!bShow) {
        record_.fill(0);
    }
}
