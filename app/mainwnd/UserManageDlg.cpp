/*
 * Manages the accounts in the C_USER_CONFIG_INFO table. CUserManageDlg lists them and shows the
 * rights of the selected row as checks in a tree; FillUserList loads the rows, and the selection
 * notice then sets the buttons and the checks. Changed checks are written back when the tree loses
 * focus or another row is selected. m_nShownRow ties list and tree together: it is the row that
 * the checks belong to. CUserAdd adds an account or changes a password and writes to the table
 * itself, so the page reads the list again after an addition.
 */
#include "mainwnd/UserManageDlg.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "controls/WarringDlg.h"
#include "core/ADODB.h"
#include "core/LangTable.h"
#include "core/OperationLog.h"
#include "mainwnd/CurrentUserInfo.h"
#include "mainwnd/ProgramBoxes.h"
#include "winui/DC.h"
#include "winui/DataExchange.h"
#include "winui/Edit.h"
#include "winui/Resources.h"

namespace {

constexpr COLORREF kBackground = RGB(50, 58, 81);
constexpr COLORREF kTreeBackground = RGB(188, 196, 217);
constexpr int kListId = 1607;
constexpr int kTreeId = 1611;
constexpr std::int32_t kNewAccountLevel = 4;
// 17667 is 16384 + 1024 + 256 + 2 + 1, the bits of rows 14, 10, 8, 1 and 0 in kRightRows.
constexpr std::int32_t kNewAccountRights = 17667;

// The rights bits, their captions and whether the tree offers them, by index.
struct RightRow {
    int textId;
    bool shown;
};
// The position is the bit number: row 8 stands for 1 << 8, or 256. User_Right stores these bits,
// so moving a row would change the meaning of rights already in the table.
constexpr RightRow kRightRows[17] = {
    {346, false}, {343, true},  {676, true}, {677, true}, {447, true},  {882, true},
    {884, false}, {662, false}, {292, true}, {883, true}, {756, true},  {671, false},
    {672, false}, {418, true},  {659, true}, {419, true}, {352, false},
};

// Any value but 1 and 2 gets the caption 656; that takes in 4, the level of new accounts, and the
// 0 that atol makes of text without a number.
std::string LevelText(std::int32_t level) {
    return Text(level == 1 ? 654 : level == 2 ? 655 : 656);
}

std::string CurrentUserName() {
    LocalUserInfo user{};
    GetCurrentUserInfo()->GetInfo(&user);
    return user.userName;
}

bool OpenUsers(CADODB& database) {
    return database.Open(MakeDatabaseConnectionString(GetSysDBPath()));
}

}  // namespace

// --- the page ---

BEGIN_MESSAGE_MAP(CUserManageDlg, CDialog)
ON_WM_CTLCOLOR()
ON_NOTIFY(LVN_ITEMCHANGED, kListId, &CUserManageDlg::OnUserItemChanged)
ON_NOTIFY(NM_KILLFOCUS, kTreeId, &CUserManageDlg::OnRightsKillFocus)
ON_BN_CLICKED(1037, &CUserManageDlg::OnBtnAdd)
ON_BN_CLICKED(1004, &CUserManageDlg::OnBtnEdit)
ON_BN_CLICKED(1039, &CUserManageDlg::OnBtnDelete)
END_MESSAGE_MAP()

CUserManageDlg::CUserManageDlg(CWnd* parent) : CDialog(IDD, parent) {}

void CUserManageDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kListId, m_listUsers);
    DDX_Control(dx, kTreeId, m_treeRights);
    DDX_Control(dx, 1037, m_btnAdd);
    DDX_Control(dx, 1004, m_btnEdit);
    DDX_Control(dx, 1039, m_btnDelete);
}

BOOL CUserManageDlg::OnInitDialog() {
    // The base call comes first because it runs DoDataExchange, which binds the members used below
    // to their controls.
    CDialog::OnInitDialog();
    m_brushBack.CreateSolidBrush(kBackground);
    m_listUsers.SetExtendedStyle(m_listUsers.GetExtendedStyle() | LVS_EX_FULLROWSELECT |
                                 LVS_EX_GRIDLINES);
    CRect list;
    m_listUsers.GetClientRect(&list);
    // Column 0 has no width and holds the account's User_Right as decimal text, so each row
    // carries its rights and a selection needs no query.
    m_listUsers.InsertColumn(0, "", LVCFMT_LEFT, 0);
    m_listUsers.InsertColumn(1, Text(651).c_str(), LVCFMT_LEFT, list.Width() / 2);
    m_listUsers.InsertColumn(2, Text(652).c_str(), LVCFMT_LEFT, list.Width() / 2 - 5);
    const struct {
        CButtonST* button;
        UINT hot;
        UINT normal;
        int tip;
    } buttons[] = {
        {&m_btnAdd, 558, 557, 878}, {&m_btnEdit, 562, 561, 879}, {&m_btnDelete, 560, 559, 880}};
    for (const auto& b : buttons) {
        b.button->SetBitmaps(b.hot, 0, b.normal, 0);
        b.button->SetTooltipText(Text(b.tip).c_str());
        b.button->DrawBorder(FALSE);
        b.button->DrawTransparent();
    }
    m_stateImages.Create(388, 13, 1, RGB(255, 255, 255));
    m_treeRights.SetImageList(&m_stateImages, TVSIL_STATE);
    m_treeRights.SetBkColor(kTreeBackground);
    // The tree is filled from m_rights, so the table has to be built first. The user list stays
    // empty until FillUserList is called.
    BuildRightsTable();
    FillRightsTree();
    return TRUE;
}

// Entry i lands at position i of m_rights, which lets a tree item store just the index and find
// its bit by it. Clearing first keeps this true when the table is built again.
void CUserManageDlg::BuildRightsTable() {
    m_rights.clear();
    for (int i = 0; i < 17; ++i) {
        RightsEntry entry{};
        entry.index = i;
        entry.shown = kRightRows[i].shown ? 1 : 0;
        entry.right = 1 << i;
        std::snprintf(entry.caption, sizeof(entry.caption), "%s",
                      Text(kRightRows[i].textId).c_str());
        m_rights.push_back(entry);
    }
}

void CUserManageDlg::FillRightsTree() {
    m_treeRights.DeleteAllItems();
    HTREEITEM first = nullptr;
    for (const RightsEntry& entry : m_rights) {
        if (entry.shown == 0) {
            continue;
        }
        HTREEITEM item = m_treeRights.InsertItem(entry.caption);
        // The index is stored because it differs from the position in the tree: row 0 is not
        // shown, so the first item has index 1.
        m_treeRights.SetItemData(item, static_cast<DWORD_PTR>(entry.index));
        m_treeRights.SetItemState(item, INDEXTOSTATEIMAGEMASK(1), TVIS_STATEIMAGEMASK, FALSE);
        if (first == nullptr) {
            first = item;
        }
    }
    if (first != nullptr) {
        m_treeRights.EnsureVisible(first);
    }
}

void CUserManageDlg::LayoutControls(std::int32_t, std::int32_t) {
    if (m_hWnd == nullptr) {
        return;
    }
    CRect page;
    GetClientRect(&page);
    // A page of 894 by 694 gives a width of 400 and a height of 600: the list gets x 0 to 400, the
    // tree starts at 490 and is 402 wide, and both start at y 90.
    const int width = (page.Width() - 94) / 2;
    const int height = page.Height() - 94;
    PlaceWrappedList(this, m_listUsers, CRect(0, 90, width, 90 + height));
    m_listUsers.SetColumnWidth(0, 0);
    m_listUsers.SetColumnWidth(1, width / 2);
    m_listUsers.SetColumnWidth(2, width / 2 - 5);
    m_listUsers.SkinScrollBars();
    m_treeRights.MoveWindow(width + 90, 90, width + 2, height);
}

// When the database or the query fails, the old rows stay, because clearing starts only once the
// records are there.
void CUserManageDlg::FillUserList() {
    ++userListFills_;
    CADODB database;
    if (!OpenUsers(database)) {
        return;
    }
    auto records =
        database.OpenRecordset("select * from C_USER_CONFIG_INFO order by User_Level asc");
    if (records == nullptr) {
        return;
    }
    // SaveRights does nothing while this is -1, so checks cannot be written to a row that is being
    // cleared or replaced.
    m_nShownRow = -1;
    m_listUsers.DeleteAllItems();
    m_nUserCount = 0;
    std::string name;
    std::string level;
    std::string rights;
    for (records->MoveFirst(); !records->IsEOF(); records->MoveNext()) {
        db::Error error;
        // A field that cannot be read ends the load with its error message; the rows added before
        // it stay in the list.
        if (!GetFieldText(*records, "User_Name", &name, &error) ||
            !GetFieldText(*records, "User_Level", &level, &error) ||
            !GetFieldText(*records, "User_Right", &rights, &error)) {
            AfxMessageBox(error.message.c_str());
            break;
        }
        m_listUsers.InsertItem(m_nUserCount, rights.c_str());
        m_listUsers.SetItemText(m_nUserCount, 1, name.c_str());
        m_listUsers.SetItemText(
            m_nUserCount, 2,
            LevelText(static_cast<std::int32_t>(std::atol(level.c_str()))).c_str());
        ++m_nUserCount;
    }
    if (m_nUserCount > 0) {
        SelectRow(0);
    }
}

void CUserManageDlg::SelectRow(int row) {
    m_listUsers.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    // If the list sent its notice from within SetItemState, OnUserItemChanged has already set
    // m_nShownRow and the call below is skipped.
    if (m_nShownRow != row) {
        // The list's notice may not come for a row that was selected already.
        NMLISTVIEW notice{};
        notice.iItem = row;
        notice.uNewState = LVIS_SELECTED;
        LRESULT ignored = 0;
        OnUserItemChanged(&notice.hdr, &ignored);
    }
}

int CUserManageDlg::SelectedRow() const {
    return m_listUsers.GetNextItem(-1, LVNI_SELECTED);
}

std::string CUserManageDlg::RowName(int row) const {
    return std::string(m_listUsers.GetItemText(row, 1));
}

// On their own row the administrator has all three buttons but a locked tree; on another row the
// tree opens too. Any other user gets only the edit button, and only on the row with their own
// name.
void CUserManageDlg::EnableForRow(int row) {
    const std::string current = CurrentUserName();
    const bool admin = current == kAdministratorAccountName;
    const bool own = RowName(row) == current;
    const bool tree = !own && admin;
    m_treeRights.EnableWindow(tree ? TRUE : FALSE);
    m_treeRights.EnableCheck(tree ? TRUE : FALSE);
    m_btnEdit.EnableWindow(own || admin ? TRUE : FALSE);
    m_btnAdd.EnableWindow(admin ? TRUE : FALSE);
    m_btnDelete.EnableWindow(admin ? TRUE : FALSE);
}

void CUserManageDlg::OnUserItemChanged(NMHDR* header, LRESULT* result) {
    auto* notice = reinterpret_cast<NMLISTVIEW*>(header);
    *result = 0;
    // Only a row that turns from not selected to selected passes, and not the one already shown.
    // Notices for a lost selection or for a change of focus alone end here.
    if ((notice->uNewState & LVIS_SELECTED) == 0 || (notice->uOldState & LVIS_SELECTED) != 0 ||
        notice->iItem < 0 || notice->iItem == m_nShownRow) {
        return;
    }
    const int row = notice->iItem;
    EnableForRow(row);
    // Changed checks belong to the row being left. They must be saved before ShowUserRights
    // overwrites them, and while m_nShownRow still names that row.
    if (m_treeRights.IsCheckChanged()) {
        SaveRights();
        m_treeRights.ResetCheckChanged();
    }
    ShowUserRights(
        static_cast<std::int32_t>(std::atol(std::string(m_listUsers.GetItemText(row, 0)).c_str())));
    m_nShownRow = row;
}

void CUserManageDlg::OnRightsKillFocus(NMHDR*, LRESULT* result) {
    *result = 0;
    if (m_treeRights.IsCheckChanged()) {
        SaveRights();
        m_treeRights.ResetCheckChanged();
    }
}

void CUserManageDlg::ShowUserRights(std::int32_t rights) {
    for (HTREEITEM item = m_treeRights.GetRootItem(); item != nullptr;
         item = m_treeRights.GetNextSiblingItem(item)) {
        const auto index = static_cast<std::size_t>(m_treeRights.GetItemData(item));
        // Rights of 258, which is 256 + 2, mark the items with index 8 and 1 as held. The size
        // test keeps a stray index from reading past the table.
        const bool held = index < m_rights.size() && (rights & m_rights[index].right) != 0;
        m_treeRights.SetItemState(item, INDEXTOSTATEIMAGEMASK(held ? 3 : 1), TVIS_STATEIMAGEMASK,
                                  TRUE);
    }
}

bool CUserManageDlg::SaveRights() {
    if (m_nShownRow < 0 || m_treeRights.GetRootItem() == nullptr) {
        return false;
    }
    // The mask is rebuilt from the checked leaves on top of USER_RIGHT_LIVE, not from the stored
    // value. Checks on the items with index 1 and 8 add 2 and 256.
    std::int32_t rights = USER_RIGHT_LIVE;
    for (HTREEITEM item = m_treeRights.GetRootItem(); item != nullptr;
         item = m_treeRights.GetNextSiblingItem(item)) {
        const auto index = static_cast<std::size_t>(m_treeRights.GetItemData(item));
        if (!m_treeRights.ItemHasChildren(item) && index < m_rights.size() &&
            m_treeRights.GetCheckState(item) == CMutiTreeCtrl::kChecked) {
            rights |= m_rights[index].right;
        }
    }
    const std::string shown = std::string(m_listUsers.GetItemText(m_nShownRow, 0));
    // Checks that end up as they were count as saved, with neither an update nor a log entry.
    if (rights == static_cast<std::int32_t>(std::atol(shown.c_str()))) {
        return true;
    }
    CADODB database;
    const std::string name = RowName(m_nShownRow);
    if (!OpenUsers(database) ||
        !database.Execute("update C_USER_CONFIG_INFO set User_Right = ? where User_Name = ?",
                          {rights, name})) {
        return false;
    }
    // The hidden column changes only after the update has succeeded, as the next comparison and
    // the next display of this row read the rights from it.
    m_listUsers.SetItemText(m_nShownRow, 0, std::to_string(rights).c_str());
    LogUserChange(name, 904);
    return true;
}

void CUserManageDlg::LogUserChange(const std::string& name, int actionTextId) {
    WriteOperationLog({LOG_MAJOR_OPERATION, LOG_OP_USER_MANAGE,
                       Text(651) + "[" + name + "]: " + Text(actionTextId)});
}

void CUserManageDlg::OnBtnAdd() {
    if (m_listUsers.GetItemCount() == kMaxAccounts) {
        ShowWarningMsg(732, FALSE);
        return;
    }
    CUserAdd add(this, 1);
    if (add.DoModal() == IDOK) {
        FillUserList();
        ShowWarningMsg(877, FALSE);
    }
}

void CUserManageDlg::OnBtnEdit() {
    const int row = SelectedRow();
    if (row < 0) {
        ShowWarningMsg(731, FALSE);
        return;
    }
    const std::string name = RowName(row);
    // For the administrator on another account's row, the password is reset after a question and
    // the old one is not asked for. The other cases go to CUserAdd in mode 2, which asks for it.
    // The row's name is compared without regard to case.
    if (CurrentUserName() == kAdministratorAccountName &&
        ::strcasecmp(name.c_str(), kAdministratorAccountName) != 0) {
        if (ShowWarningMsg(724, TRUE) != IDOK) {
            return;
        }
        CADODB database;
        // The empty text is the empty password.
        if (!OpenUsers(database) ||
            !database.Execute("update C_USER_CONFIG_INFO set User_Password = ? where User_Name = ?",
                              {std::string(), name})) {
            return;
        }
        LogUserChange(name, 903);
        return;
    }
    CUserAdd change(this, 2);
    // The name has to be set before DoModal, as OnInitDialog copies it into the name edit.
    change.SetUserName(name.c_str());
    if (change.DoModal() == IDOK) {
        ShowWarningMsg(548, FALSE);
    }
}

void CUserManageDlg::OnBtnDelete() {
    if (m_listUsers.GetItemCount() == 0) {
        return;
    }
    const int row = SelectedRow();
    if (row < 0) {
        ShowWarningMsg(731, FALSE);
        return;
    }
    // Accounts of level 1 are not deleted. The level is recognized by its caption in column 2,
    // which LevelText took from the same text 654.
    if (CString(m_listUsers.GetItemText(row, 2)).CompareNoCase(Text(654).c_str()) == 0) {
        ShowWarningMsg(729, FALSE);
        return;
    }
    if (ShowWarningMsg(734, TRUE) != IDOK) {
        return;
    }
    // The name is copied now because the log entry needs it after the row is gone.
    const std::string name = RowName(row);
    CADODB database;
    // The row leaves the list only once it has left the table.
    if (!OpenUsers(database) ||
        !database.Execute("delete from C_USER_CONFIG_INFO where User_Name = ?", {name})) {
        ShowWarningMsg(64, FALSE);
        return;
    }
    m_listUsers.DeleteItem(row);
    --m_nUserCount;
    // Rows below the deleted one have moved up, so the old number may name another account. With
    // -1, SelectRow(0) also loads the rights when row 0 itself was deleted.
    m_nShownRow = -1;
    if (m_listUsers.GetItemCount() > 0) {
        SelectRow(0);
    }
    LogUserChange(name, 880);
}

HBRUSH CUserManageDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT controlType) {
    if (controlType == CTLCOLOR_DLG || controlType == CTLCOLOR_STATIC) {
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(RGB(255, 255, 255));
        return m_brushBack;
    }
    return CDialog::OnCtlColor(dc, wnd, controlType);
}

// --- adding an account, changing a password ---

namespace {
// The last accepted text of each edit, kept for the life of the program.
std::array<CString, 4>& AcceptedTexts() {
    static std::array<CString, 4> texts;
    return texts;
}
// The edits for the name, the password, its confirmation and the new password, in the order of the
// slots that FilterField is called with.
constexpr int kEditIds[4] = {1112, 1530, 1532, 1535};
}  // namespace

// CUserAdd works in two modes: 1 adds an account, 2 changes the password of the account given by
// SetUserName. In mode 2 the password edit takes the current password and 1535 the new one.
BEGIN_MESSAGE_MAP(CUserAdd, CDialog)
ON_BN_CLICKED(1, &CUserAdd::OnBtnOk)
ON_BN_CLICKED(2, &CUserAdd::OnBtnCancel)
ON_BN_CLICKED(1077, &CUserAdd::OnBtnCancel)
ON_EN_CHANGE(1112, &CUserAdd::OnNameChange)
ON_EN_CHANGE(1530, &CUserAdd::OnPasswordChange)
ON_EN_CHANGE(1532, &CUserAdd::OnConfirmChange)
ON_EN_CHANGE(1535, &CUserAdd::OnNewPasswordChange)
ON_WM_PAINT()
ON_WM_CTLCOLOR()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CUserAdd::CUserAdd(CWnd* parent, int mode) : CDialog(IDD, parent), m_nMode(mode) {}

BOOL CUserAdd::OnInitDialog() {
    // Setting a text below can raise EN_CHANGE. With all slots busy, FilterField returns at once,
    // so ReadFields cannot replace m_strUserName with a still empty edit before it has been
    // written there.
    busy_ = {true, true, true, true};
    CDialog::OnInitDialog();
    m_brushBack.CreateSolidBrush(kBackground);
    m_brushDisabled.CreateSolidBrush(RGB(180, 180, 180));
    SetDlgItemLangText(this, 1080, m_nMode == 1 ? 878 : 879);
    SetDlgItemLangText(this, 1111, 651);
    SetDlgItemLangText(this, 1528, 635);
    SetDlgItemLangText(this, 1529, 647);
    SetDlgItemLangText(this, 1531, 648);
    SetDlgItemLangText(this, 1533, 652);
    for (CButtonST* button : {&m_btnOk, &m_btnCancel}) {
        button->SubclassDlgItem(button == &m_btnOk ? 1 : 2, this);
        SetUpBoxButton(*button, button == &m_btnOk ? 288 : 289);
    }
    m_btnClose.SubclassDlgItem(1077, this);
    m_btnClose.SetWindowText("");
    m_btnClose.SetBitmaps(700, 0, 709, 0);
    m_btnClose.DrawBorder(FALSE);
    m_btnClose.DrawTransparent();
    m_cmbLevel.SubclassDlgItem(1608, this);
    for (int text : {654, 655, 656}) {
        m_cmbLevel.AddString(Text(text).c_str());
    }
    // The box is disabled, so it shows the level with the caption 656 and offers no choice.
    m_cmbLevel.SetCurSel(2);
    m_cmbLevel.EnableWindow(FALSE);
    // Adding hides the new password and its caption; changing hides the level and its caption and
    // locks the name.
    if (m_nMode == 1) {
        GetDlgItem(1529)->ShowWindow(SW_HIDE);
        GetDlgItem(1535)->ShowWindow(SW_HIDE);
    } else {
        GetDlgItem(1533)->ShowWindow(SW_HIDE);
        GetDlgItem(1608)->ShowWindow(SW_HIDE);
        GetDlgItem(1112)->EnableWindow(FALSE);
        SetDlgItemText(1112, m_strUserName);
    }
    for (int id : kEditIds) {
        static_cast<CEdit*>(GetDlgItem(id))->LimitText(kMaxLength);
    }
    busy_ = {};
    return TRUE;
}

void CUserAdd::ReadFields() {
    GetDlgItemText(1112, m_strUserName);
    GetDlgItemText(1530, m_strPassword);
    GetDlgItemText(1532, m_strConfirm);
    GetDlgItemText(1535, m_strNewPassword);
}

void CUserAdd::WriteFields() {
    SetDlgItemText(1112, m_strUserName);
    SetDlgItemText(1530, m_strPassword);
    SetDlgItemText(1532, m_strConfirm);
    SetDlgItemText(1535, m_strNewPassword);
}

// Checks an edit after each change. A text without the refused characters becomes the slot's
// accepted text; otherwise a warning comes up and the last accepted text is put back. With "ab"
// accepted, typing "ab:" brings back "ab" with the caret at 2.
void CUserAdd::FilterField(int slot, int editId, int refusalTextId) {
    auto index = static_cast<std::size_t>(slot);
    if (busy_[index]) {
        return;
    }
    busy_[index] = true;
    CString text;
    GetDlgItemText(editId, text);
    if (std::string(text).find_first_of("\"*/:<>?\\|") == std::string::npos) {
        AcceptedTexts()[index] = text;
        busy_[index] = false;
        ReadFields();
        return;
    }
    CWarringDlg warning(Text(714).c_str(), Text(refusalTextId).c_str(), FALSE, this);
    warning.DoModal();
    // The slot is still busy here, because writing the text raises EN_CHANGE again and would start
    // a second check inside this one.
    SetDlgItemText(editId, AcceptedTexts()[index]);
    ReadFields();
    busy_[index] = false;
    auto* edit = static_cast<CEdit*>(GetDlgItem(editId));
    const int end = AcceptedTexts()[index].GetLength();
    edit->SetSel(end, end);
}

void CUserAdd::OnNameChange() {
    FilterField(0, 1112, 979);
}
void CUserAdd::OnPasswordChange() {
    FilterField(1, 1530, 980);
}
void CUserAdd::OnConfirmChange() {
    FilterField(2, 1532, 980);
}
void CUserAdd::OnNewPasswordChange() {
    FilterField(3, 1535, 980);
}

// EndDialog only marks the dialog as finished and then returns, so callers must return right after
// this call or their remaining steps would still run.
void CUserAdd::RefuseAndCancel(int textId) {
    ShowWarningMsg(textId, FALSE);
    EndDialog(IDCANCEL);
}

// Runs the checks from cheap to costly: the texts first, then the table. A password that is too
// long leaves the dialog open for another try, while a missing name, a failed confirmation or a
// wrong current password closes it as cancelled.
void CUserAdd::OnBtnOk() {
    ReadFields();
    const std::string name(m_strUserName);
    if (name.empty()) {
        RefuseAndCancel(723);
        return;
    }
    char text[256];
    if (name.size() > kMaxLength) {
        std::snprintf(text, sizeof(text), Text(807).c_str(), kMaxLength);
        CWarringDlg(Text(714).c_str(), text, FALSE, this).DoModal();
        EndDialog(IDCANCEL);
        return;
    }
    // This is the password to be stored. In mode 2 m_strPassword holds the current one instead, so
    // its length is tested separately and the confirmation is compared with the new one.
    const std::string password(m_nMode == 1 ? m_strPassword : m_strNewPassword);
    if (std::string(m_strPassword).size() > kMaxLength || password.size() > kMaxLength) {
        std::snprintf(text, sizeof(text), Text(809).c_str(), kMaxLength);
        CWarringDlg(Text(714).c_str(), text, FALSE, this).DoModal();
        return;
    }
    if (password != std::string(m_strConfirm)) {
        RefuseAndCancel(851);
        return;
    }
    CADODB database;
    if (!OpenUsers(database)) {
        return;
    }
    auto records = database.OpenRecordset(
        "select User_Password from C_USER_CONFIG_INFO where User_Name = ?", {name});
    if (records == nullptr) {
        return;
    }
    // The modes need opposite answers: adding requires that the name is free, changing that it is
    // there.
    const bool exists = records->RecordCount() > 0;
    std::string stored;
    if (m_nMode == 1) {
        if (exists) {
            RefuseAndCancel(726);
            return;
        }
        // The table gets what HashUserPassword produced, not the typed password, and the insert is
        // not tried when hashing fails. The level is a bit made from the index: 1 << 2 is 4.
        if (!HashUserPassword(password, &stored) ||
            !database.Execute("insert into C_USER_CONFIG_INFO (User_Name, User_Password, "
                              "User_Level, User_Right, User_Login) values (?, ?, ?, ?, 0)",
                              {name, stored, 1 << m_nLevelIndex, kNewAccountRights})) {
            EndDialog(IDCANCEL);
            return;
        }
        static_assert(kNewAccountLevel == 1 << 2);
    } else {
        if (!exists) {
            EndDialog(IDCANCEL);
            return;
        }
        records->MoveFirst();
        std::string current;
        db::Error error;
        GetFieldText(*records, "User_Password", &current, &error);
        // The current password has to match before anything is written.
        if (!UserPasswordMatches(current, std::string(m_strPassword))) {
            RefuseAndCancel(743);
            return;
        }
        if (!HashUserPassword(password, &stored) ||
            !database.Execute("update C_USER_CONFIG_INFO set User_Password = ? where User_Name = ?",
                              {stored, name})) {
            EndDialog(IDCANCEL);
            return;
        }
        // The login held in memory is given the new password and checked again; otherwise it would
        // still carry the one just replaced.
        GetCurrentUserInfo()->SetLogin(name, password);
        GetCurrentUserInfo()->CheckLogin();
    }
    // Reached only after the insert or the update has succeeded, so refused attempts leave no
    // entry here. IDOK then tells the page to show its success message.
    WriteOperationLog({LOG_MAJOR_OPERATION, LOG_OP_USER_MANAGE,
                       Text(651) + "[" + name + "]: " + Text(m_nMode == 2 ? 572 : 878)});
    EndDialog(IDOK);
}

void CUserAdd::OnBtnCancel() {
    EndDialog(IDCANCEL);
}

void CUserAdd::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    PaintBandFrame(&dc, client.Width(), client.Height(), 132);
}

HBRUSH CUserAdd::OnCtlColor(CDC* dc, CWnd* wnd, UINT controlType) {
    if (controlType == CTLCOLOR_DLG) {
        return m_brushBack;
    }
    // This test comes before the one for static controls, because a disabled edit asks for its
    // colours as a static control and would get white text on the dark brush.
    if (wnd != nullptr && wnd->GetDlgCtrlID() == 1112 && !wnd->IsWindowEnabled()) {
        dc->SetTextColor(RGB(0, 0, 0));
        dc->SetBkColor(RGB(180, 180, 180));
        return m_brushDisabled;
    }
    if (controlType == CTLCOLOR_STATIC) {
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(RGB(255, 255, 255));
        return m_brushBack;
    }
    return CDialog::OnCtlColor(dc, wnd, controlType);
}

void CUserAdd::OnLButtonDown(UINT flags, CPoint point) {
    // The three mouse handlers pass the event to drag_ first and then to the base class, so that
    // the dialog, which has no caption, can be moved with the pointer.
    drag_.ButtonDown(point);
    CDialog::OnLButtonDown(flags, point);
}

void CUserAdd::OnMouseMove(UINT flags, CPoint point) {
    drag_.Move(this, flags, point);
    CDialog::OnMouseMove(flags, point);
}

void CUserAdd::OnLButtonUp(UINT flags, CPoint point) {
    drag_.ButtonUp();
    CDialog::OnLButtonUp(flags, point);
}
