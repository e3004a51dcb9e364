/*
 * Lists the camera's users, shows the clicked one in a form, and adds, changes or deletes users on
 * the camera. A query fills users_ and the list in the same order, so a row number is also an
 * index into users_. A timer watches the list's clicked row and copies that user into the form.
 * Add and modify collect the form into form_ and send it; like a delete, they query again on
 * success, so the list shows what the camera now holds. Rights travel as one word of bits, which a
 * table ties to the check boxes.
 */
#include "ipcpages/UserListPage.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "ipcpages/IpcPageHelpers.h"

using namespace ipcpages;

namespace {

constexpr int kList = 1903;
constexpr int kNameEdit = 1802;
constexpr int kPasswordEdit = 1804;
constexpr int kConfirmEdit = 1805;
constexpr int kSelectAll = 1907;
constexpr int kDeviceConfig = 1911;
constexpr int kQueryButton = 1857;
constexpr int kAddButton = 1917;
constexpr int kModifyButton = 1918;
constexpr int kDeleteButton = 1919;

constexpr std::uint32_t kAllRights = 0xFFFF;
constexpr std::uint32_t kDeviceConfigBit = 0x004;

// Ties one bit of the rights word to its check box and caption. Showing, collecting and captioning
// all run over the same table, so a new right needs only a row there.
struct RightBox {
    std::uint32_t bit;
    int box;
    int caption;
};
constexpr RightBox kRightBoxes[] = {
    {0x001, 1908, 83}, {0x002, 1909, 84}, {0x004, 1911, 86}, {0x008, 1916, 91}, {0x010, 1912, 87},
    {0x020, 1913, 88}, {0x040, 1914, 89}, {0x080, 1915, 90}, {0x100, 1910, 85},
};
// The configuration boxes "Device Configure" governs.
constexpr int kConfigBoxes[] = {1912, 1913, 1914, 1915, 1916};

}  // namespace

BEGIN_MESSAGE_MAP(CIPCUserManageDlg, CIpcPage)
ON_BN_CLICKED(kQueryButton, &CIPCUserManageDlg::OnBtnQuery)
ON_BN_CLICKED(kAddButton, &CIPCUserManageDlg::OnBtnAdd)
ON_BN_CLICKED(kModifyButton, &CIPCUserManageDlg::OnBtnModify)
ON_BN_CLICKED(kDeleteButton, &CIPCUserManageDlg::OnBtnDelete)
ON_BN_CLICKED(kSelectAll, &CIPCUserManageDlg::OnSelectAllClicked)
ON_BN_CLICKED(kDeviceConfig, &CIPCUserManageDlg::OnDeviceConfigClicked)
ON_WM_SHOWWINDOW()
ON_WM_TIMER()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CIPCUserManageDlg::CIPCUserManageDlg() : CIpcPage(IDD, IpcLook::Grey) {}

void CIPCUserManageDlg::DoDataExchange(CDataExchange* pDX) {
    CIpcPage::DoDataExchange(pDX);
    DDX_Control(pDX, kList, list_);
}

BOOL CIPCUserManageDlg::OnInitDialog() {
    CIpcPage::OnInitDialog();
    SetUpButton(queryButton_, kQueryButton, 274);
    SetUpButton(addButton_, kAddButton, 99);
    SetUpButton(modifyButton_, kModifyButton, 101);
    SetUpButton(deleteButton_, kDeleteButton, 100);
    SetLabels({{1904, 77}, {1905, 78}, {1870, 79}, {1906, 80}, {1933, 81}, {kSelectAll, 82}});
    for (const RightBox& right : kRightBoxes) {
        SetItemText(right.box, Lang(right.caption));
    }
    list_.SkinScrollBars();
    list_.SetExtendedStyle(list_.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    // A list view does not centre its column 0, so that one stays empty with no width and the
    // names go into column 1.
    list_.InsertColumn(0, "", LVCFMT_CENTER, 0);
    list_.InsertColumn(1, Lang(78).c_str(), LVCFMT_CENTER, 150);
    EnableConfigRights(false);
    LimitEdit(kNameEdit, 16);
    LimitEdit(kPasswordEdit, 6);
    LimitEdit(kConfirmEdit, 6);
    // The form follows clicks through this timer, which compares the clicked row every 50 ms.
    SetTimer(kRowTimer, 50, nullptr);
    ApplyPageFont();
    return TRUE;
}

void CIPCUserManageDlg::OnDestroy() {
    KillTimer(kRowTimer);
    CIpcPage::OnDestroy();
}

// Hiding the page drops the fetched users and their rows, so it comes back with an empty list
// until users are supplied again.
void CIPCUserManageDlg::OnShowWindow(BOOL bShow, UINT nStatus) {
    CIpcPage::OnShowWindow(bShow, nStatus);
    if (!bShow) {
        ClearUsers();
    }
}

// Appends to users_, so a caller that wants a fresh list calls ClearUsers first. Record i starts
// at i * kUserInfoBytes and is copied out before its texts are ended, which leaves the caller's
// bytes unchanged.
void CIPCUserManageDlg::AddUsers(int count, const std::uint8_t* records) {
    if (records == nullptr || count <= 0) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        _msg_user_info_t user{};
        std::memcpy(&user, records + static_cast<std::size_t>(i) * kUserInfoBytes, sizeof user);
        // Texts end inside their fields whatever the camera sent.
        user.name[sizeof user.name - 1] = '\0';
        user.password[sizeof user.password - 1] = '\0';
        users_.push_back(user);
    }
}

// Rebuilds the rows from users_ and keeps row i equal to index i, which FillUserForm and
// OnBtnDelete rely on.
void CIPCUserManageDlg::FillUserList() {
    if (list_.m_hWnd == nullptr) {
        return;
    }
    list_.DeleteAllItems();
    for (int i = 0; i < UserCount(); ++i) {
        list_.InsertItem(i, "");
        list_.SetItemText(i, 1, users_[static_cast<std::size_t>(i)].name);
    }
}

void CIPCUserManageDlg::ClearUsers() {
    users_.clear();
    if (list_.m_hWnd != nullptr) {
        list_.DeleteAllItems();
    }
    // The rows are gone, and with them the click on one.
    list_.m_clickedItem = -1;
    // Without this, a click on the same row number after a new query would not count as a change,
    // and the form would keep the former user.
    lastShownRow_ = -1;
}

void CIPCUserManageDlg::EnableConfigRights(bool on) {
    for (int id : kConfigBoxes) {
        EnableItems({id}, on);
    }
}

void CIPCUserManageDlg::FillUserForm(int row) {
    if (row < 0 || row >= UserCount()) {
        return;
    }
    // Kept so that CollectUserForm can compare the name in the edit with the user on display.
    shown_ = users_[static_cast<std::size_t>(row)];
    SetItemText(kNameEdit, shown_.name);
    SetItemText(kPasswordEdit, shown_.password);
    SetItemText(kConfirmEdit, shown_.password);
    const std::uint32_t rights = shown_.rights;
    const bool device = (rights & kDeviceConfigBit) != 0;
    for (const RightBox& right : kRightBoxes) {
        // A governed box is checked only when the device bit 0x004 is set too. Rights of 0x011
        // check box 1908 but leave 1912 clear and disabled; 0x015 checks 1908, 1911 and 1912.
        const bool governed = std::find(std::begin(kConfigBoxes), std::end(kConfigBoxes),
                                        right.box) != std::end(kConfigBoxes);
        SetChecked(right.box, (rights & right.bit) != 0 && (device || !governed));
    }
    EnableConfigRights(device);
    // "Selete All" stands for the whole word: left checked from another user it would give
    // this one every right on the next save.
    SetChecked(kSelectAll, rights == kAllRights);
}

void CIPCUserManageDlg::OnTimer(UINT_PTR id) {
    if (id != kRowTimer) {
        return;
    }
    const int clicked = list_.m_clickedItem;
    // Acting only on a change keeps the operator's edits from being overwritten at each tick. A
    // value of -1 means no row was clicked.
    if (clicked != lastShownRow_ && clicked != -1) {
        FillUserForm(clicked);
        lastShownRow_ = clicked;
    }
}

// The device box is among those set, so the boxes it governs are enabled or disabled to match.
void CIPCUserManageDlg::OnSelectAllClicked() {
    const bool all = Checked(kSelectAll);
    for (const RightBox& right : kRightBoxes) {
        SetChecked(right.box, all);
    }
    EnableConfigRights(all);
}

void CIPCUserManageDlg::OnDeviceConfigClicked() {
    EnableConfigRights(Checked(kDeviceConfig));
}

// Shows its own box for each refusal, so a caller just returns on false. form_ is replaced only
// after the checks have passed.
bool CIPCUserManageDlg::CollectUserForm() {
    _msg_user_info_t record{};
    const std::string name = ItemText(kNameEdit);
    WriteTextField(reinterpret_cast<std::uint8_t*>(record.name), sizeof record.name, name);
    const bool selected = list_.m_hWnd != nullptr && list_.GetNextItem(-1, LVNI_SELECTED) >= 0;
    // While a row is selected, the name must still be the one FillUserForm put there; without a
    // selection any name passes.
    if (selected && name != shown_.name) {
        Box(1066);
        return false;
    }
    const std::string password = ItemText(kPasswordEdit);
    if (password != ItemText(kConfirmEdit)) {
        Box(65);
        return false;
    }
    WriteTextField(reinterpret_cast<std::uint8_t*>(record.password), sizeof record.password,
                   password);
    // The two ways differ in the word they send: "select all" gives 0xFFFF, while the nine boxes
    // checked one by one add up to 0x1FF.
    if (Checked(kSelectAll)) {
        record.rights = kAllRights;
    } else {
        for (const RightBox& right : kRightBoxes) {
            if (Checked(right.box)) {
                record.rights |= right.bit;
            }
        }
    }
    form_ = record;
    return true;
}

void CIPCUserManageDlg::SendForm(bool add) {
    const std::int32_t handle = CameraHandle();
    if (!CollectUserForm()) {
        return;
    }
    // The call works on its own copies of the handle and the form, so nothing that happens to the
    // page meanwhile can alter the record being sent. Only a result of 0 counts as success.
    const int result = AwaitCamera(
        [handle, add, form = form_] {
            return add ? kx_net_addUser(handle, form) : kx_net_changeUser(handle, form);
        },
        -1);
    if (result == 0) {
        OnBtnQuery();
    } else {
        Box(add ? 62 : 63);
    }
}

void CIPCUserManageDlg::OnBtnAdd() {
    SendForm(true);
}

void CIPCUserManageDlg::OnBtnModify() {
    SendForm(false);
}

void CIPCUserManageDlg::OnBtnDelete() {
    const int row = list_.m_clickedItem;
    // The first row is refused with a message of its own, apart from the one for no row or a row
    // beyond the list.
    if (row == 0) {
        Box(729);
        return;
    }
    if (row < 0 || row >= UserCount()) {
        Box(731);
        return;
    }
    // The user is captured by value, so the call does not depend on users_ staying filled.
    if (AwaitCamera(
            [handle = CameraHandle(), user = users_[static_cast<std::size_t>(row)]] {
                return kx_net_deleteUser(handle, user);
            },
            -1) == 0) {
        OnBtnQuery();
    } else {
        Box(64);
    }
}

void CIPCUserManageDlg::OnBtnQuery() {
    const std::int32_t handle = CameraHandle();
    std::vector<_msg_user_info_t> buffer(kMaxUsers);
    // The lambda writes through the pointer it is given and must not use buffer directly.
    int count = AwaitCamera(
        buffer.data(), buffer.size() * sizeof(_msg_user_info_t),
        [handle](std::uint8_t* bytes) {
            return kx_net_queryUserInfo(handle, reinterpret_cast<_msg_user_info_t*>(bytes));
        },
        -1);
    // Returning here, before ClearUsers, leaves the former list on the page when the query fails
    // or brings no user.
    if (count < 1) {
        Box(181);
        return;
    }
    // The library copies at most kMaxUsers records; nothing beyond them is read.
    count = std::min(count, kMaxUsers);
    const auto* records = reinterpret_cast<const std::uint8_t*>(buffer.data());
    ClearUsers();
    AddUsers(count, records);
    FillUserList();
    // The frame gets the records as they were received, with the count already limited; the
    // closing zeros set by AddUsers are in the page's copies only.
    if (IIpcFrameCache* frame = FrameCache(); frame != nullptr) {
        frame->SetIpcUserList(records, count);
    }
}
