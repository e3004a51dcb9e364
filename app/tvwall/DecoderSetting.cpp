/*
 * Runs the form that collects a decoder's name, address, port, user and password. The fields start
 * from shared defaults, and an online search can overwrite the first three. OK checks the entries
 * and copies them into members, from which GetSettings hands them out, so it should be called
 * after the dialog has ended with IDOK.
 */
#include "tvwall/DecoderSetting.h"

#include <cstdio>

#include "controls/MessageBoxDlg.h"
#include "core/LangTable.h"
#include "tvwall/OnlineDecode.h"

namespace {

constexpr int kPromptCaption = 714;
constexpr int kNameEmpty = 849;
constexpr int kNameTooLong = 850;
constexpr int kPortEmpty = 806;
constexpr int kUserEmpty = 723;
constexpr int kUserTooLong = 807;
constexpr int kPasswordTooLong = 809;

// Text(index) as a CString, the form the window calls and Format take.
CString LangText(int index) {
    return CString(Text(index));
}

// The table's text with the limit put in, in a buffer of 100 characters as the box shows it.
CString WithLimit(int index, int limit) {
    char text[100];
    std::snprintf(text, sizeof(text), "%s", LangText(index).GetString());
    CString format = text;
    CString message;
    // The table text itself is the format, so it must hold one integer placeholder for the limit
    // and no other.
    message.Format(format, limit);
    if (message.GetLength() >= 100) {
        // 99 characters and a terminator fill the box's 100.
        message = message.Left(99);
    }
    return message;
}

}  // namespace

// One object for the whole process, created on the first call. It is returned by reference, so a
// change made by a caller shows the next time the form opens.
DecoderFormDefaults& DecoderDefaults() {
    static DecoderFormDefaults defaults;
    return defaults;
}

BEGIN_MESSAGE_MAP(CDecoderSetting, CMyDialog)
ON_BN_CLICKED(CDecoderSetting::kOnlineDecodeId, &CDecoderSetting::OnBtnOnlineDecode)
END_MESSAGE_MAP()

CDecoderSetting::CDecoderSetting(CWnd* pParent) : CMyDialog(IDD, pParent) {}

CDecoderSetting::~CDecoderSetting() = default;

BOOL CDecoderSetting::OnInitDialog() {
    CMyDialog::OnInitDialog();
    const auto& defaults = DecoderDefaults();
    SetDlgItemText(kNameId, defaults.name.c_str());
    SetDlgItemText(kAddressId, defaults.address.c_str());
    SetDlgItemText(kPortId, defaults.port.c_str());
    SetDlgItemText(kUserId, defaults.user.c_str());
    SetDlgItemText(kPasswordId, defaults.password.c_str());
    return TRUE;
}

void CDecoderSetting::Refuse(const CString& message, int controlId) {
    CMessageBoxDlg box(LangText(kPromptCaption), message);
    box.DoModal();
    // The focus is set after the message box has closed, so that it ends up in the field to
    // correct.
    if (CWnd* control = GetDlgItem(controlId)) {
        control->SetFocus();
    }
}

void CDecoderSetting::OnOK() {
    CString name, address, port, user, password;
    GetDlgItemText(kNameId, name);
    GetDlgItemText(kAddressId, address);
    GetDlgItemText(kPortId, port);
    GetDlgItemText(kUserId, user);
    GetDlgItemText(kPasswordId, password);
    // The checks stop at the first failure, so the user sees one message at a time.
    if (name.IsEmpty()) {
        return Refuse(LangText(kNameEmpty), kNameId);
    }
    if (name.GetLength() > kMaxText) {
        return Refuse(WithLimit(kNameTooLong, kMaxText), kNameId);
    }
    if (port.IsEmpty()) {
        return Refuse(LangText(kPortEmpty), kPortId);
    }
    if (user.IsEmpty()) {
        return Refuse(LangText(kUserEmpty), kUserId);
    }
    if (user.GetLength() > kMaxText) {
        return Refuse(WithLimit(kUserTooLong, kMaxText), kUserId);
    }
    // An empty password passes; only its length is limited.
    if (password.GetLength() > kMaxText) {
        return Refuse(WithLimit(kPasswordTooLong, kMaxText), kPasswordId);
    }
    // The members change only once every check has passed, so a refused OK leaves the earlier
    // values in place.
    name_ = name;
    address_ = address;
    port_ = port;
    user_ = user;
    password_ = password;
    CMyDialog::OnOK();
}

// Replaces name, address and port with those of the chosen decoder. User and password stay as
// typed, and a cancelled search or one without a selection changes nothing.
void CDecoderSetting::OnBtnOnlineDecode() {
    COnlineDecode search;
    if (search.DoModal() != IDOK) {
        return;
    }
    CString name;
    std::uint32_t address = 0;
    std::uint16_t port = 0;
    if (search.GetSelectedDecoder(name, address, port) != 1) {
        return;
    }
    CString text;
    SetDlgItemText(kNameId, name);
    // The address has its first octet in the lowest byte, so 0x0201A8C0 is written as 192.168.1.2.
    text.Format("%d.%d.%d.%d", address & 0xFF, (address >> 8) & 0xFF, (address >> 16) & 0xFF,
                address >> 24);
    SetDlgItemText(kAddressId, text);
    text.Format("%d", port);
    SetDlgItemText(kPortId, text);
}

int CDecoderSetting::GetSettings(CString& name, CString& address, CString& port, CString& user,
                                 CString& password) const {
    name = name_;
    address = address_;
    port = port_;
    user = user_;
    password = password_;
    return 1;
}
