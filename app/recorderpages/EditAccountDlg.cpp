/*
 * Edits one account record: a scrolling form shows a private copy of it, and the surrounding
 * editor checks the result and writes it into the account table owned by the caller. SetEditMode
 * has to come before LoadUser, because the form reads the add flag while it fills its controls. On
 * OK, ReadForm validates the input and builds a new record, an all-zero record standing for
 * refusal; OnBtnOK then rejects duplicate names, stores the record in its slot and notifies the
 * parent frame. The table is held by pointer, so it must stay at the same address while the editor
 * can be used.
 */
#include "recorderpages/EditAccountDlg.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "controls/MessageBoxes.h"
#include "controls/WarringDlg.h"
#include "core/LangTable.h"
#include "core/LittleEndian.h"
#include "recorderpages/EditAccount.h"
#include "recorderpages/alarm/AlarmLinkage.h"
#include "winui/DC.h"
#include "winui/DataExchange.h"
#include "winui/Edit.h"

namespace {

namespace ur = user_record;

// These ids span two dialogs. 1410 is the frame control in the editor but a function box in the
// form, just as 1411 is the editor's OK button and a channel grid in the form.
enum : int {
    kNameEdit = 1112,
    kPasswordEdit = 1118,
    kConfirmEdit = 1120,
    kLevelList = 1348,
    kEnableBox = 1349,
    kBindMacBox = 1350,
    kFormFrame = 1410,
};
constexpr int kFirstMacEdit = 1480;
constexpr int kFirstRightBox = 1352;  // 1352-1363
// The position in this array is the byte index of the flag in the record, so the order matters and
// not the id.
constexpr int kFunctionBoxes[] = {1426, 1409, 1410, 1412, 1414, 1416};
// The position is the index of the channel mask in the record.
constexpr int kGridIds[] = {1425, 1407, 1408, 1411, 1413, 1415, 1417, 1419, 1421, 1424};
// Hidden boxes still take part in the data exchange, so the rights they stand for are carried from
// the old record to the new one.
constexpr int kHiddenRights[] = {1358, 1359, 1361, 1362, 1363};
// Includes the ids of the last four grids; their masks are still loaded and stored like the
// visible ones.
constexpr int kHiddenRows[] = {1418, 1417, 1420, 1419, 1422, 1421, 1423, 1424};
// Level list entries.
constexpr int kAdvanceUser = 0;
// These follow the order in which OnInitDialog adds the list strings. They are not the record's
// level values: entry 0 is stored as 2 and entry 1 as 4.
constexpr int kUsualUser = 1;
// 1352 + 4 = 1356.
constexpr int kRemoteLogin = 4;  // index of 1356 among the rights
constexpr int kTalk = 5;

bool EqualNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Zeroes the whole field first and copies at most 131 bytes, so the text always ends in a zero and
// nothing of an older text is left.
void PutText(std::uint8_t* record, std::size_t field, const std::string& text) {
    std::memset(record + field, 0, ur::kTextRoom);
    std::memcpy(record + field, text.data(), std::min(text.size(), ur::kTextRoom - 1));
}

}  // namespace

// ---- the form ----

BEGIN_MESSAGE_MAP(CEditAccountChildDlg, CScrollingForm)
ON_CBN_SELCHANGE(1348, &CEditAccountChildDlg::OnLevelChanged)
ON_BN_CLICKED(1350, &CEditAccountChildDlg::OnCheckBindMac)
ON_EN_CHANGE(1112, &CEditAccountChildDlg::OnNameChanged)
ON_EN_CHANGE(1118, &CEditAccountChildDlg::OnPasswordChanged)
ON_EN_CHANGE(1120, &CEditAccountChildDlg::OnConfirmChanged)
END_MESSAGE_MAP()

CEditAccountChildDlg::CEditAccountChildDlg() : CScrollingForm(IDD) {
    nameGuard_ = {kNameEdit, ur::kMaxText, 979, "account user name"};
    passwordGuard_ = {kPasswordEdit, ur::kMaxText, 980, "account password"};
    confirmGuard_ = {kConfirmEdit, ur::kMaxText, 980, "account confirm password"};
}

void CEditAccountChildDlg::DoDataExchange(CDataExchange* pDX) {
    CScrollingForm::DoDataExchange(pDX);
    DDX_Text(pDX, kNameEdit, name_);
    DDX_Text(pDX, kPasswordEdit, password_);
    DDX_Text(pDX, kConfirmEdit, confirm_);
    DDX_Control(pDX, kLevelList, levelList_);
    DDX_CBIndex(pDX, kLevelList, level_);
    DDX_Check(pDX, kEnableBox, enabled_);
    DDX_Check(pDX, kBindMacBox, bindMac_);
    for (int i = 0; i < 6; ++i) {
        DDX_Control(pDX, kFirstMacEdit + i, macEdits_[static_cast<std::size_t>(i)]);
        DDX_Text(pDX, kFirstMacEdit + i, mac_[static_cast<std::size_t>(i)]);
    }
    // There are twelve boxes but eleven right flags in the record, so the last box is neither
    // loaded from it nor stored.
    for (int i = 0; i < 12; ++i) {
        DDX_Check(pDX, kFirstRightBox + i, rights_[static_cast<std::size_t>(i)]);
    }
    for (int i = 0; i < 6; ++i) {
        DDX_Check(pDX, kFunctionBoxes[i], functions_[static_cast<std::size_t>(i)]);
    }
    for (int i = 0; i < kGrids; ++i) {
        DDX_Control(pDX, kGridIds[i], grids_[static_cast<std::size_t>(i)]);
    }
}

BOOL CEditAccountChildDlg::OnInitDialog() {
    CScrollingForm::OnInitDialog();
    levelList_.AddString(Text(655).c_str());
    levelList_.AddString(Text(656).c_str());
    // Sets only the member; the list shows it at the next UpdateData(FALSE).
    level_ = kAdvanceUser;
    SetDlgItemLangText(this, 1111, 651);
    SetDlgItemLangText(this, 1117, 635);
    SetDlgItemLangText(this, 1119, 648);
    SetDlgItemLangText(this, 1113, 652);
    SetDlgItemLangText(this, 1114, 657);
    SetDlgItemLangText(this, 1115, 658);
    SetDlgItemLangText(this, 1116, 653);
    SetDlgItemLangText(this, 1352, 659);
    SetDlgItemLangText(this, 1353, 448);
    SetDlgItemLangText(this, 1354, 409);
    // Nine consecutive boxes and texts: 1355 gets text 660, and 1363 gets 668.
    for (int i = 0; i < 9; ++i) {
        SetDlgItemLangText(this, 1355 + i, 660 + i);
    }
    const int functionTexts[] = {669, 670, 309, 672, 673, 674};
    for (int i = 0; i < 6; ++i) {
        SetDlgItemLangText(this, kFunctionBoxes[i], functionTexts[i]);
    }
    SetDlgItemLangText(this, 1418, 675);
    SetDlgItemLangText(this, 1420, 676);
    SetDlgItemLangText(this, 1422, 677);
    SetDlgItemLangText(this, 1423, 678);
    SetDlgItemLangText(this, 1364, 679);
    for (int id : kHiddenRights) {
        GetDlgItem(id)->ShowWindow(SW_HIDE);
    }
    for (int id : kHiddenRows) {
        GetDlgItem(id)->ShowWindow(SW_HIDE);
    }
    for (CNumEdit& edit : macEdits_) {
        edit.SetHexMode(TRUE);
        edit.LimitText(2);
    }
    for (int id : {kNameEdit, kPasswordEdit, kConfirmEdit}) {
        static_cast<CEdit*>(GetDlgItem(id))->LimitText(ur::kMaxText);
    }
    EnableMacEdits();
    // Released last, once the limits are in place.
    nameGuard_.busy = passwordGuard_.busy = confirmGuard_.busy = false;
    return TRUE;
}

void CEditAccountChildDlg::EnableMacEdits() {
    for (CNumEdit& edit : macEdits_) {
        if (edit.m_hWnd != nullptr) {
            edit.EnableWindow(bindMac_ != 0);
        }
    }
}

// Works on a copy of the record, so cancelling leaves the table as it was. A null record is shown
// as zeros.
void CEditAccountChildDlg::SetUser(const std::uint8_t* record, int channels) {
    channels_ = channels;
    const unsigned groups = LinkageGroups(channels);
    // Two groups a row above four channels, so that 32 channels fit four rows.
    for (CChannelCheck& grid : grids_) {
        grid.SetLayout(groups, groups > 1 ? 10 : 5);
    }
    record_.fill(0);
    if (record != nullptr) {
        std::memcpy(record_.data(), record, record_.size());
    }
    // Reset for each account, as ReadForm uses it to tell a level the operator picked from one
    // merely shown.
    levelChanged_ = false;
    ShowUser();
    EnableMacEdits();
    ScrollToTop();
    // The focus goes to the enable box once for each account shown, never on a paint: focus
    // given while painting takes clicks and typing away from the control the user works in.
    if (CWnd* box = GetDlgItem(kEnableBox); box != nullptr) {
        box->SetFocus();
    }
}

void CEditAccountChildDlg::ShowUser() {
    const std::uint8_t* r = record_.data();
    bindMac_ = le::LoadU32(r + ur::kBindMac) != 0 ? 1 : 0;
    enabled_ = le::LoadU32(r + ur::kEnabled) != 0 ? 1 : 0;
    const std::uint32_t level = le::LoadU32(r + ur::kLevel);
    // The list has no administrator entry, so level 1 appears as the first one; ReadForm restores
    // the 1 if the level is not touched.
    if (level == 1 || level == 2) {
        level_ = kAdvanceUser;
    } else if (level == 4) {
        level_ = kUsualUser;
    }
    for (int i = 0; i < ur::kRightCount; ++i) {
        rights_[static_cast<std::size_t>(i)] = r[ur::kRights + static_cast<std::size_t>(i)] != 0;
    }
    name_ = ur::Text(r, ur::kName).c_str();
    password_ = ur::Text(r, ur::kPassword).c_str();
    confirm_ = password_;
    const unsigned groups = LinkageGroups(channels_);
    for (int i = 0; i < kGrids; ++i) {
        const std::uint8_t* mask = r + ur::kMasks + static_cast<std::size_t>(i) * ur::kMaskBytes;
        for (unsigned g = 0; g < groups; ++g) {
            // 15 sets the four low bits, one for each channel of a group, so a new account starts
            // with its channel boxes ticked.
            grids_[static_cast<std::size_t>(i)].SetCheck(g, addMode_ ? 15 : ChannelGroup(mask, g));
        }
    }
    for (int i = 0; i < ur::kFunctionCount; ++i) {
        functions_[static_cast<std::size_t>(i)] =
            addMode_ ? 1 : r[ur::kFunctions + static_cast<std::size_t>(i)] != 0;
    }
    for (int i = 0; i < 6; ++i) {
        char text[4];
        // Two hex digits and the zero need three of the four bytes.
        std::snprintf(text, sizeof text, "%02x", r[ur::kMac + static_cast<std::size_t>(i)]);
        mac_[static_cast<std::size_t>(i)] = text;
    }
    // The guards check what the operator types, not what the form shows.
    nameGuard_.busy = passwordGuard_.busy = confirmGuard_.busy = true;
    UpdateData(FALSE);
    nameGuard_.busy = passwordGuard_.busy = confirmGuard_.busy = false;
}

// Applies the preset of the chosen level, replacing rights ticked by hand: a usual user gets just
// the boxes at index 4 and 5, an advance user gets all twelve.
void CEditAccountChildDlg::OnLevelChanged() {
    // Reads the whole form first, because the UpdateData(FALSE) below writes every field back and
    // would undo what has been typed.
    UpdateData(TRUE);
    levelChanged_ = true;
    for (int i = 0; i < 12; ++i) {
        rights_[static_cast<std::size_t>(i)] =
            level_ == kUsualUser ? (i == kRemoteLogin || i == kTalk) : 1;
    }
    UpdateData(FALSE);
}

void CEditAccountChildDlg::OnCheckBindMac() {
    // EnableMacEdits tests bindMac_, which still holds the old state of the box until this read.
    UpdateData(TRUE);
    EnableMacEdits();
}

void CEditAccountChildDlg::OnNameChanged() {
    CRecorderPage::RunTextGuard(*this, nameGuard_, name_);
}

void CEditAccountChildDlg::OnPasswordChanged() {
    CRecorderPage::RunTextGuard(*this, passwordGuard_, password_);
}

void CEditAccountChildDlg::OnConfirmChanged() {
    CRecorderPage::RunTextGuard(*this, confirmGuard_, confirm_);
}

// Builds a full record from the controls, or returns all zeros after telling the operator what is
// wrong. The caller recognises refusal by the empty name, which a valid record cannot have since
// it is rejected first.
std::array<std::uint8_t, 472> CEditAccountChildDlg::ReadForm() {
    std::array<std::uint8_t, 472> none{};
    UpdateData(TRUE);
    const std::string name = name_.Str();
    const std::string password = password_.Str();
    if (name.empty()) {
        ShowWarningMsg(723, FALSE);
        return none;
    }
    // The recorder never hands passwords out: in modify mode an empty one keeps the
    // account's, so only a typed new account is asked about it.
    if (addMode_ && password.empty() && ShowWarningMsg(724, TRUE) != IDOK) {
        return none;
    }
    // The comparison is exact, including letter case. In modify mode both edits are disabled and
    // were filled with the same text, so they match.
    if (password != confirm_.Str()) {
        ShowWarningMsg(725, FALSE);
        return none;
    }
    // size() counts bytes, so the limit holds for the stored form of the text.
    if (name.size() > ur::kMaxText || password.size() > ur::kMaxText) {
        const std::string text =
            PageTextWithNumber(name.size() > ur::kMaxText ? 807 : 809, ur::kMaxText);
        CWarringDlg box(Text(714).c_str(), text.c_str(), FALSE);
        box.DoModal();
        return none;
    }
    std::array<std::uint8_t, 472> out{};
    std::uint8_t* r = out.data();
    // The record begins with its own length, 472.
    le::StoreU32(r, ur::kBytes);
    le::StoreU32(r + ur::kEnabled, enabled_ != 0 ? 1 : 0);
    le::StoreU32(r + ur::kBindMac, bindMac_ != 0 ? 1 : 0);
    // No selection (-1) is stored as level 0.
    std::uint32_t level = level_ == kAdvanceUser ? 2 : level_ == kUsualUser ? 4 : 0;
    // An administrator other than "admin" stays one unless the operator picks a level.
    if (!levelChanged_ && le::LoadU32(record_.data() + ur::kLevel) == 1) {
        level = 1;
    }
    le::StoreU32(r + ur::kLevel, level);
    PutText(r, ur::kName, name);
    PutText(r, ur::kPassword, password);
    for (int i = 0; i < ur::kRightCount; ++i) {
        r[ur::kRights + static_cast<std::size_t>(i)] = rights_[static_cast<std::size_t>(i)] != 0;
    }
    for (int i = 0; i < ur::kFunctionCount; ++i) {
        r[ur::kFunctions + static_cast<std::size_t>(i)] =
            functions_[static_cast<std::size_t>(i)] != 0;
    }
    // Channels without boxes keep what the record held (all of them for a new account).
    const unsigned groups = LinkageGroups(channels_);
    for (int i = 0; i < kGrids; ++i) {
        const std::size_t at = ur::kMasks + static_cast<std::size_t>(i) * ur::kMaskBytes;
        // Lays down the base mask before the box states are written over its first groups, so the
        // order of these two steps matters.
        if (addMode_) {
            std::memset(r + at, 0xFF, ur::kMaskBytes);
        } else {
            std::memcpy(r + at, record_.data() + at, ur::kMaskBytes);
        }
        // groups must not exceed kAlarmGridMaxGroups, the size of this array.
        std::uint8_t states[kAlarmGridMaxGroups] = {};
        for (unsigned g = 0; g < groups; ++g) {
            states[g] = grids_[static_cast<std::size_t>(i)].GetCheck(g);
        }
        StoreChannelGroups(r + at, states, groups);
    }
    for (int i = 0; i < 6; ++i) {
        // An empty edit gives 0 and "1f" gives 31; the mask keeps the value within one byte.
        r[ur::kMac + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(
            std::strtoul(mac_[static_cast<std::size_t>(i)], nullptr, 16) & 0xFF);
    }
    return out;
}

// ---- the editor ----

BEGIN_MESSAGE_MAP(CEditAccountDlg, CRecorderPage)
ON_BN_CLICKED(1411, &CEditAccountDlg::OnBtnOK)
ON_BN_CLICKED(1341, &CEditAccountDlg::OnBtnCancel)
END_MESSAGE_MAP()

CEditAccountDlg::CEditAccountDlg() : CRecorderPage(IDD) {}

BOOL CEditAccountDlg::OnInitDialog() {
    CRecorderPage::OnInitDialog();
    okButton_.SubclassDlgItem(1411, this);
    StylePageButton(okButton_, 710, 711, 288);
    cancelButton_.SubclassDlgItem(1341, this);
    StylePageButton(cancelButton_, 710, 711, 289);
    // The form is a child of the editor and is laid over the placeholder control, one pixel inside
    // its border. If creation fails, m_hWnd stays null, which SetEditMode checks.
    if (form_.Create(CEditAccountChildDlg::IDD, this)) {
        if (CWnd* frame = GetDlgItem(kFormFrame); frame != nullptr) {
            CRect area;
            frame->GetWindowRect(&area);
            ScreenToClient(&area);
            area.DeflateRect(1, 1);
            form_.MoveWindow(&area);
        }
        form_.ShowWindow(SW_SHOW);
    }
    return TRUE;
}

void CEditAccountDlg::SetEditMode(int mode) {
    mode_ = mode;
    // Passed on before the window test, so the form has the right mode even if its window does not
    // exist yet.
    form_.SetAddMode(mode == 1);
    if (form_.m_hWnd == nullptr) {
        return;
    }
    for (int id : {kNameEdit, kPasswordEdit, kConfirmEdit}) {
        // Outside add mode (1) the name and both password edits are locked, so modifying cannot
        // rename an account.
        form_.GetDlgItem(id)->EnableWindow(mode == 1);
    }
}

// Accepts slots 0 to 63, including the first free one when an account is added. On false the
// previous table and index stay in force.
bool CEditAccountDlg::LoadUser(std::uint8_t* table, int index) {
    if (table == nullptr || index < 0 || index >= ur::kSlots) {
        return false;
    }
    // Zeroed up front, so without a frame the channel count passed to the form is 0.
    std::uint8_t info[kRemoteConfigDeviceInfoBytes] = {};
    if (IRemoteConfigFrame* frame = Frame(); frame != nullptr) {
        frame->GetDeviceInfo(info);
    }
    table_ = table;
    index_ = index;
    form_.SetUser(table + static_cast<std::size_t>(index) * ur::kBytes, info[0] + info[10]);
    return true;
}

void CEditAccountDlg::OnBtnOK() {
    // No user has been loaded yet, so there is no slot to write to.
    if (table_ == nullptr) {
        return;
    }
    std::array<std::uint8_t, 472> record = form_.ReadForm();
    std::string name = ur::Text(record.data(), ur::kName);
    if (name.empty()) {
        return;
    }
    // Names are stored in lower case; the comparison below still ignores case, because names
    // already in the table may contain capitals.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (int i = 0; i < ur::kSlots; ++i) {
        const std::uint8_t* other = table_ + static_cast<std::size_t>(i) * ur::kBytes;
        const std::string otherName = ur::Text(other, ur::kName);
        // Used slots are packed, so the first empty name ends the search. When adding, that is the
        // slot being filled.
        if (otherName.empty()) {
            break;
        }
        // The record's own slot is skipped, otherwise saving an account under its unchanged name
        // would count as a duplicate.
        if (i != index_ && EqualNoCase(otherName, name)) {
            ShowWarningMsg(726, FALSE);
            return;
        }
    }
    PutText(record.data(), ur::kName, name);
    // The first change to the caller's table; each refusal above returns before it.
    std::memcpy(table_ + static_cast<std::size_t>(index_) * ur::kBytes, record.data(),
                record.size());
    // The record holds the password only until the table is sent.
    record.fill(0);
    if (CWnd* frame = GetParent(); frame != nullptr) {
        // SendMessage returns only after the frame has handled the command, and the table already
        // holds the new record by then.
        frame->SendMessage(WM_COMMAND, 1411, 0);
    }
}

// Nothing needs undoing, since the edits live only in the form and its copy of the record.
void CEditAccountDlg::OnBtnCancel() {
    if (CWnd* frame = GetParent(); frame != nullptr) {
        frame->SendMessage(WM_COMMAND, 1341, 0);
    }
}
