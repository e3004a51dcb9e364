/*
 * Lists the recorder's user accounts and handles deleting them here, while adding and modifying
 * are passed to the parent frame with the address of the page's table. table_ is the shared state:
 * LoadPage fills it, FillUserList shows it, and SaveTable sends a table to the recorder. Row
 * numbers in the list equal slot numbers in the table, and the used slots must stay packed from
 * slot 0, because counting stops at the first empty name.
 */
#include "recorderpages/EditAccount.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "controls/DialogDataHelpers.h"
#include "controls/MessageBoxes.h"
#include "core/LittleEndian.h"
#include "corvane/DvrConfig.h"
#include "rcframe/RemoteConfigMessages.h"
#include "winui/DataExchange.h"

namespace user_record {

// The length is capped at the 132 bytes of the field, so a text that fills it without a zero does
// not run into the next field.
std::string Text(const std::uint8_t* record, std::size_t field) {
    const char* text = reinterpret_cast<const char*>(record + field);
    return std::string(text, strnlen(text, kTextRoom));
}

// A gap would hide the users behind it, which is why OnBtnDelete closes the hole it makes. A full
// table ends the loop at 64.
int UserCount(const std::uint8_t* table) {
    int count = 0;
    while (count < kSlots && table[count * kBytes + kName] != 0) {
        ++count;
    }
    return count;
}

}  // namespace user_record

namespace {

enum : int {
    kUserList = 1345,
    kAddButton = 1037,
    kEditButton = 1004,
    kDeleteButton = 1039,
    kPasswordButton = 1105,
};
constexpr int kLogTitle = 581;
constexpr int kAdministratorText = 654;

// Other level values show as an empty cell.
std::string LevelText(std::uint32_t level) {
    switch (level) {
        case 1:
            return Text(654);
        case 2:
            return Text(655);
        case 4:
            return Text(656);
        default:
            return {};
    }
}

bool EqualNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // tolower is undefined for negative values, which a plain char above 127 can be,
               // hence the cast.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

BEGIN_MESSAGE_MAP(CEditAccount, CRecorderPage)
ON_BN_CLICKED(1037, &CEditAccount::OnBtnAdd)
ON_BN_CLICKED(1004, &CEditAccount::OnBtnEdit)
ON_BN_CLICKED(1039, &CEditAccount::OnBtnDelete)
ON_BN_CLICKED(1105, &CEditAccount::OnBtnPassword)
END_MESSAGE_MAP()

CEditAccount::CEditAccount() : CRecorderPage(IDD), table_(user_record::kTableBytes, 0) {}

BOOL CEditAccount::OnInitDialog() {
    CRecorderPage::OnInitDialog();
    list_.SubclassDlgItem(kUserList, this);
    list_.SkinScrollBars();
    list_.SetExtendedStyle(list_.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    CRect rect;
    list_.GetClientRect(&rect);
    const int w = rect.Width();
    // A list view does not centre its column 0, so that one is empty with width 0 and the visible
    // columns start at 1.
    list_.InsertColumn(0, "", LVCFMT_CENTER, 0);
    list_.InsertColumn(1, Text(651).c_str(), LVCFMT_CENTER, w / 3);
    list_.InsertColumn(2, Text(652).c_str(), LVCFMT_CENTER, w / 3);
    // The last column takes what the division leaves: a width of 400 gives 133, 133 and 134.
    list_.InsertColumn(3, Text(653).c_str(), LVCFMT_CENTER, w - 2 * (w / 3));
    struct Look {
        int id;
        CButtonST* button;
        UINT hot;
        UINT normal;
        int tip;
        int text;
    };
    const Look looks[] = {{kAddButton, &addButton_, 201, 200, 649, 649},
                          {kEditButton, &editButton_, 203, 202, 862, 650},
                          {kDeleteButton, &deleteButton_, 205, 204, 406, 406},
                          {kPasswordButton, &passwordButton_, 673, 672, 572, 0}};
    for (const Look& look : looks) {
        if (GetDlgItem(look.id) == nullptr) {
            continue;
        }
        look.button->SubclassDlgItem(static_cast<UINT>(look.id), this);
        look.button->SetBitmaps(look.hot, 0, look.normal, 0);
        look.button->DrawTransparent();
        look.button->DrawBorder(FALSE);
        look.button->SetShowText(FALSE);
        look.button->SetTooltipText(Text(look.tip).c_str());
        if (look.text != 0) {
            look.button->SetWindowText(Text(look.text).c_str());
        }
    }
    return TRUE;
}

void CEditAccount::LoadPage() {
    // Cleared in place, so the buffer keeps its address and slots beyond a short block have empty
    // names, which end the user count.
    std::fill(table_.begin(), table_.end(), 0);
    int size = 0;
    const std::uint8_t* block = CurrentBlock(corvane::DVR_CFG_USERS, &size);
    if (block != nullptr && size > 0) {
        std::memcpy(
            table_.data(), block,
            std::min<std::size_t>(user_record::kTableBytes, static_cast<std::size_t>(size)));
    }
    FillUserList();
}

void CEditAccount::FillUserList() {
    // LoadPage can run before the list window exists; userCount_ then keeps its old value.
    if (list_.m_hWnd == nullptr) {
        return;
    }
    list_.DeleteAllItems();
    userCount_ = user_record::UserCount(table_.data());
    for (int i = 0; i < userCount_; ++i) {
        const std::uint8_t* record = table_.data() + i * user_record::kBytes;
        const std::uint8_t* mac = record + user_record::kMac;
        char macText[24];
        std::snprintf(macText, sizeof macText, "%02x-%02x-%02x-%02x-%02x-%02x", mac[0], mac[1],
                      mac[2], mac[3], mac[4], mac[5]);
        const int row = list_.InsertItem(i, "");
        list_.SetItemText(row, 1, user_record::Text(record, user_record::kName).c_str());
        list_.SetItemText(row, 2, LevelText(le::LoadU32(record + user_record::kLevel)).c_str());
        list_.SetItemText(row, 3, macText);
    }
}

// Sends the given table and returns 1 only when the recorder took it. The caller's table is
// changed as well: once the send has been tried, its password fields are zeroed whether it
// succeeded or not.
int CEditAccount::SaveTable(std::vector<std::uint8_t>& table) {
    if (ReportClosedSession()) {
        return 0;
    }
    const int result = ApplyBlock(corvane::DVR_CFG_USERS, table);
    // Passwords typed in the editor are kept no longer than their save; an empty password
    // written later keeps the account's.
    for (int i = 0; i < user_record::kSlots; ++i) {
        std::memset(table.data() + i * user_record::kBytes + user_record::kPassword, 0,
                    user_record::kTextRoom);
    }
    ShowSaveResult(result);
    WriteSaveLog(kLogTitle, result == kApplySaved);
    return result == kApplySaved ? 1 : 0;
}

int CEditAccount::SavePage() {
    // Passes table_ itself, so the passwords are wiped from the page's own copy.
    return SaveTable(table_);
}

// Returns -1 when no row is selected; otherwise the row is also the slot index.
int CEditAccount::SelectedRow() const {
    return list_.GetNextItem(-1, LVNI_SELECTED);
}

void CEditAccount::OnBtnAdd() {
    if (list_.GetItemCount() >= user_record::kSlots) {
        ShowWarningMsg(732, FALSE);
        return;
    }
    if (CWnd* frame = GetParent(); frame != nullptr) {
        // userCount_ is the index of the first free slot, where the new record belongs. The check
        // above guarantees that one exists while list and table agree.
        frame->SendMessage(WM_RC_ADD_USER, reinterpret_cast<WPARAM>(table_.data()), userCount_);
    }
}

void CEditAccount::OnBtnEdit() {
    const int row = SelectedRow();
    if (row < 0) {
        ShowWarningMsg(731, FALSE);
        return;
    }
    // The account named "admin" is refused by name in any letter case; other administrators can be
    // edited.
    if (EqualNoCase(list_.GetItemText(row, 1).Str(), "admin")) {
        ShowWarningMsg(730, FALSE);
        return;
    }
    if (CWnd* frame = GetParent(); frame != nullptr) {
        frame->SendMessage(WM_RC_MODIFY_USER, reinterpret_cast<WPARAM>(table_.data()), row);
    }
}

void CEditAccount::OnBtnDelete() {
    if (list_.GetItemCount() == 0) {
        return;
    }
    const int row = SelectedRow();
    if (row < 0) {
        ShowWarningMsg(731, FALSE);
        return;
    }
    // Compares the level text shown in column 2, so each administrator is protected here, whatever
    // the name.
    if (EqualNoCase(list_.GetItemText(row, 2).Str(), Text(kAdministratorText))) {
        ShowWarningMsg(729, FALSE);
        return;
    }
    // The row is checked against userCount_ after the box closes, because a row at or past the end
    // would make the length of the move below wrap around.
    if (ShowWarningMsg(734, TRUE) != IDOK || row >= userCount_) {
        return;
    }
    // The table changes only when the recorder took the table without the user.
    std::vector<std::uint8_t> table = table_;
    const std::size_t at = static_cast<std::size_t>(row) * user_record::kBytes;
    const std::size_t end = static_cast<std::size_t>(userCount_) * user_record::kBytes;
    // Moves the later records down one slot. Deleting row 1 of 3 gives at = 472 and end = 1416, so
    // 472 bytes move from slot 2 to slot 1, and slot 2 is then zeroed. For the last user the move
    // is 0 bytes long.
    std::memmove(table.data() + at, table.data() + at + user_record::kBytes,
                 end - at - user_record::kBytes);
    std::memset(table.data() + end - user_record::kBytes, 0, user_record::kBytes);
    if (SaveTable(table) == 1) {
        // In place: the editor is handed the table's address.
        std::copy(table.begin(), table.end(), table_.begin());
        --userCount_;
        // The list renumbers the rows behind the deleted one, so they match the shifted slots
        // without a refill.
        list_.DeleteItem(row);
    }
}

void CEditAccount::OnBtnPassword() {
    if (CWnd* frame = GetParent(); frame != nullptr) {
        frame->SendMessage(WM_COMMAND, 1163, 0);
    }
}
