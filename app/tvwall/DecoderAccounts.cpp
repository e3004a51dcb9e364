/*
 * Edits the user accounts of a TV wall decoder in two dialogs. CTVAccountManage keeps the records
 * in users_ and shows them in a list whose row n is always entry n, so both must change together.
 * Adding or modifying opens CUserInfomation, which checks the input on OK, keeps it in its members
 * and writes it to a record through GetUser. For a modify, SetUser has to run before DoModal,
 * because the controls are filled from the members when the dialog starts. The changes stay in
 * users_ until GetUsers copies them out.
 */
#include "tvwall/DecoderAccounts.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "controls/MessageBoxDlg.h"
#include "core/LangTable.h"
#include "winui/DataExchange.h"

namespace {

constexpr int kPromptCaption = 714;
constexpr int kWarningCaption = 719;
constexpr std::uint32_t kAllRights = 0xFFFFFFFFu;

// Text(index) as a CString, the form the window calls and Format take.
CString LangText(int index) {
    return CString(Text(index));
}

// The text at the index is a format that takes the limit as an integer. A result of 100 characters
// or more is cut to 99.
CString WithLimit(int index, int limit) {
    CString message;
    message.Format(LangText(index), limit);
    return message.GetLength() >= 100 ? message.Left(99) : message;
}

// Bytes 0, 26, 5 begin as "00:1a:05" when padded and as "0:1a:5" otherwise. The edit dialog needs
// the padded form, since its OK accepts exactly 17 characters.
CString MacText(const std::uint8_t* mac, bool padded) {
    CString text;
    text.Format(padded ? "%02x:%02x:%02x:%02x:%02x:%02x" : "%x:%x:%x:%x:%x:%x", mac[0], mac[1],
                mac[2], mac[3], mac[4], mac[5]);
    return text;
}

// Zeroing first removes the tail of a longer earlier value. A text as long as the field fills it
// without a terminator, which is why fields are read back through FieldText.
void PutText(char* field, std::size_t size, const CString& text) {
    std::memset(field, 0, size);
    std::memcpy(field, text.GetString(), std::min<std::size_t>(text.GetLength(), size));
}

// Stops at the first zero byte or at the field's end, so a completely filled field is not read
// past.
std::string FieldText(const char* field, std::size_t size) {
    return std::string(field, strnlen(field, size));
}

}  // namespace

// ---- CUserInfomation ---------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CUserInfomation, CMyDialog)
ON_BN_CLICKED(CUserInfomation::kBindId, &CUserInfomation::OnBindMac)
END_MESSAGE_MAP()

CUserInfomation::CUserInfomation(CWnd* pParent) : CMyDialog(IDD, pParent) {}

CUserInfomation::~CUserInfomation() = default;

// Marks the dialog as a modify and remembers the starting name; OnOK needs both to decide whether
// an empty password is allowed. The name and password must point to fields of kMaxText bytes
// unless they end earlier, and mac to six bytes.
void CUserInfomation::SetUser(std::uint32_t binding, std::uint32_t rights, const char* name,
                              const char* password, const std::uint8_t* mac) {
    modifying_ = true;
    binding_ = binding;
    rights_ = rights;
    name_ = FieldText(name, kMaxText).c_str();
    originalName_ = name_;
    password_ = FieldText(password, kMaxText).c_str();
    mac_ = MacText(mac, true);
}

BOOL CUserInfomation::OnInitDialog() {
    CMyDialog::OnInitDialog();
    SetDlgItemText(kNameId, name_);
    SetDlgItemText(kPasswordId, password_);
    // The confirmation starts with the same password, so pressing OK without touching either field
    // passes the equality check.
    SetDlgItemText(kConfirmId, password_);
    SetDlgItemText(kMacId, mac_);
    CheckDlgButton(kBindId, binding_ != 0 ? BST_CHECKED : BST_UNCHECKED);
    // Bit n of the rights belongs to box n. The value for all rights has each bit set and
    // therefore ticks all the boxes.
    for (std::size_t bit = 0; bit < kRightIds.size(); ++bit) {
        CheckDlgButton(kRightIds[bit], (rights_ >> bit) & 1 ? BST_CHECKED : BST_UNCHECKED);
    }
    if (name_ == "admin") {
        // Only the administrator's password can change.
        for (int id : {kNameId, kBindId}) {
            GetDlgItem(id)->EnableWindow(FALSE);
        }
        for (int id : kRightIds) {
            GetDlgItem(id)->EnableWindow(FALSE);
        }
    }
    GetDlgItem(kMacId)->EnableWindow(binding_ != 0);
    return TRUE;
}

void CUserInfomation::OnBindMac() {
    GetDlgItem(kMacId)->EnableWindow(IsDlgButtonChecked(kBindId) == BST_CHECKED);
}

// Shows the reason and puts the focus on the field to correct. The dialog stays open because OnOK
// returns without reaching the base class.
void CUserInfomation::Refuse(const CString& message, int controlId) {
    CMessageBoxDlg box(LangText(kPromptCaption), message);
    box.DoModal();
    if (CWnd* control = GetDlgItem(controlId)) {
        control->SetFocus();
    }
}

// Reads the controls into locals and stores them after the last check, so a refused OK leaves the
// members as they were. The checks run in order and stop at the first failure, giving one message
// at a time.
void CUserInfomation::OnOK() {
    CString name, password, confirm, mac;
    GetDlgItemText(kNameId, name);
    GetDlgItemText(kPasswordId, password);
    GetDlgItemText(kConfirmId, confirm);
    GetDlgItemText(kMacId, mac);
    const bool bound = IsDlgButtonChecked(kBindId) == BST_CHECKED;
    if (name.IsEmpty()) {
        return Refuse(LangText(723), kNameId);
    }
    if (name.GetLength() >= kMaxText) {
        return Refuse(WithLimit(807, kMaxText), kNameId);
    }
    // Decoders hand out no passwords: a modify that keeps the name may leave both fields
    // empty to keep the password; a new name needs one.
    const bool keepsPassword = modifying_ && confirm.IsEmpty() && name == originalName_;
    if (password.IsEmpty() && !keepsPassword) {
        return Refuse(LangText(808), kPasswordId);
    }
    if (password.GetLength() >= kMaxText) {
        return Refuse(WithLimit(809, kMaxText), kPasswordId);
    }
    // This also covers a kept name with a password typed but no confirmation: the rule above lets
    // it through, and the mismatch is refused here.
    if (password != confirm) {
        return Refuse(LangText(851), kConfirmId);
    }
    if (bound) {
        // Blanks around the address are dropped before counting. Six pairs of digits and five
        // colons make 17 characters, the layout GetUser relies on for its fixed offsets.
        mac.Trim();
        int colons = 0;
        for (int i = 0; i < mac.GetLength(); ++i) {
            colons += mac.GetString()[i] == ':' ? 1 : 0;
        }
        if (mac.GetLength() != 17 || colons != 5) {
            return Refuse(LangText(852), kMacId);
        }
    }
    name_ = name;
    password_ = password;
    mac_ = mac;
    binding_ = bound ? 1 : 0;
    std::uint32_t rights = 0;
    for (std::size_t bit = 0; bit < kRightIds.size(); ++bit) {
        if (IsDlgButtonChecked(kRightIds[bit]) == BST_CHECKED) {
            rights |= 1u << bit;
        }
    }
    // Bits 0 to 6 all set give 0x7F, which is stored as the all-rights value instead. Ticking
    // boxes 0 and 2 alone gives 1 + 4 = 5 and is stored as it is.
    rights_ = rights == 0x7F ? kAllRights : rights;
    CMyDialog::OnOK();
}

// Overwrites the binding, rights, name, password and MAC of the record; any other member keeps
// what the caller had in it.
void CUserInfomation::GetUser(CORVANE::_dec_ncfg_info_user& user) const {
    user.bindMac = binding_;
    user.rights = rights_;
    PutText(user.name, sizeof(user.name), name_);
    PutText(user.password, sizeof(user.password), password_);
    // Six groups: at 0, 3, 6, 9 and 12, and the last two characters.
    const std::string text = mac_.GetString();
    // The range test comes first because substr throws when the start lies past the end. An empty
    // address thus gives zero bytes.
    auto group = [&](std::size_t at) -> std::uint8_t {
        if (at >= text.size()) {
            return 0;
        }
        return static_cast<std::uint8_t>(std::strtoul(text.substr(at, 2).c_str(), nullptr, 16));
    };
    for (std::size_t i = 0; i < 5; ++i) {
        user.mac[i] = group(i * 3);
    }
    // "00:1a:2b:3c:4d:5e" takes its last byte from position 15. The length test keeps size() - 2
    // from wrapping around on a shorter text.
    user.mac[5] = text.size() >= 2 ? group(text.size() - 2) : 0;
}

// ---- CTVAccountManage --------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CTVAccountManage, CDialog)
ON_BN_CLICKED(CTVAccountManage::kAddId, &CTVAccountManage::OnBtnAdd)
ON_BN_CLICKED(CTVAccountManage::kModifyId, &CTVAccountManage::OnBtnModify)
ON_BN_CLICKED(CTVAccountManage::kDeleteId, &CTVAccountManage::OnBtnDelete)
END_MESSAGE_MAP()

CTVAccountManage::CTVAccountManage(CWnd* pParent) : CDialog(IDD, pParent) {}

CTVAccountManage::~CTVAccountManage() = default;

void CTVAccountManage::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kListId, list_);
}

BOOL CTVAccountManage::OnInitDialog() {
    // The base call runs DoDataExchange, which attaches list_ to its control; the list calls below
    // need that first.
    CDialog::OnInitDialog();
    list_.SetExtendedStyle(list_.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    // Column 0 has no width and its cells stay empty, so the name is in column 1 and the MAC in
    // column 2 wherever rows are read or written.
    list_.InsertColumn(0, "", LVCFMT_LEFT, 0);
    list_.InsertColumn(1, "User name", LVCFMT_LEFT, 100);
    list_.InsertColumn(2, "MAC", LVCFMT_LEFT, 150);
    return TRUE;
}

void CTVAccountManage::AppendRow(const CORVANE::_dec_ncfg_info_user& user, const CString& mac) {
    const int row = list_.GetItemCount();
    list_.InsertItem(row, "");
    list_.SetItemText(row, 1, FieldText(user.name, sizeof(user.name)).c_str());
    list_.SetItemText(row, 2, mac);
}

void CTVAccountManage::UpdateAddButton() {
    // Sixteen accounts is all a decoder keeps.
    if (CWnd* add = GetDlgItem(kAddId)) {
        add->EnableWindow(users_.size() < corvane::kDecMaxUsers);
    }
}

// Appends to what is already listed and needs the list control to exist. Records without a name
// are skipped in both the list and users_, so a row number can differ from the index in the given
// array.
void CTVAccountManage::ShowUsers(const CORVANE::_dec_ncfg_info_user* users, int count) {
    for (int i = 0; i < count && users_.size() < corvane::kDecMaxUsers; ++i) {
        if (users[i].name[0] == 0) {
            continue;
        }
        AppendRow(users[i], MacText(users[i].mac, false));
        users_.push_back(users[i]);
    }
    UpdateAddButton();
}

// The caller's array must have room for the accounts held, at most kDecMaxUsers; entries after the
// returned count are not touched.
void CTVAccountManage::GetUsers(CORVANE::_dec_ncfg_info_user* users, int& count) const {
    count = static_cast<int>(users_.size());
    std::memcpy(users, users_.data(), users_.size() * sizeof(users_[0]));
}

void CTVAccountManage::OnBtnAdd() {
    if (users_.size() >= corvane::kDecMaxUsers) {
        return;
    }
    CUserInfomation dialog(AfxGetMainWnd());
    if (dialog.DoModal() != IDOK) {
        return;
    }
    // Starts zeroed, so members that GetUser does not fill are 0 in a new account.
    CORVANE::_dec_ncfg_info_user user{};
    dialog.GetUser(user);
    AppendRow(user, user.bindMac != 0 ? MacText(user.mac, false) : CString("00:00:00:00:00:00"));
    users_.push_back(user);
    UpdateAddButton();
}

void CTVAccountManage::OnBtnModify() {
    POSITION position = list_.GetFirstSelectedItemPosition();
    const int row = position ? list_.GetNextSelectedItem(position) : -1;
    if (row < 0 || row >= static_cast<int>(users_.size())) {
        CMessageBoxDlg box(LangText(kWarningCaption), LangText(855));
        box.DoModal();
        return;
    }
    // A reference to the stored record: GetUser changes it in place, and only after OK, so Cancel
    // leaves both record and row alone.
    auto& user = users_[static_cast<std::size_t>(row)];
    CUserInfomation dialog(AfxGetMainWnd());
    dialog.SetUser(user.bindMac, user.rights, user.name, user.password, user.mac);
    if (dialog.DoModal() != IDOK) {
        return;
    }
    dialog.GetUser(user);
    list_.SetItemText(row, 1, FieldText(user.name, sizeof(user.name)).c_str());
    list_.SetItemText(row, 2,
                      user.bindMac != 0 ? MacText(user.mac, true) : CString("00:00:00:00:00:00"));
}

void CTVAccountManage::OnBtnDelete() {
    POSITION position = list_.GetFirstSelectedItemPosition();
    const int row = position ? list_.GetNextSelectedItem(position) : -1;
    if (row < 0 || row >= static_cast<int>(users_.size())) {
        CMessageBoxDlg box(LangText(kWarningCaption), LangText(856));
        box.DoModal();
        return;
    }
    // Tested before the question, so the administrator's account is refused without asking for a
    // confirmation.
    if (list_.GetItemText(row, 1) == "admin") {
        CMessageBoxDlg box(LangText(kWarningCaption), LangText(729));
        box.DoModal();
        return;
    }
    CMessageBoxDlg question(LangText(kWarningCaption), LangText(734));
    if (question.DoModal() != IDOK) {
        return;
    }
    // Row and record go together; removing just one would make later rows point at the wrong
    // account. The freed place then lets the Add button be enabled again.
    list_.DeleteItem(row);
    users_.erase(users_.begin() + row);
    UpdateAddButton();
}
