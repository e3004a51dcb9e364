/*
 * Runs the remote configuration window of one decoder. A tree picks one of twelve child pages,
 * which are created together when the window opens and shown one at a time. Opening reads the
 * device information, the network block and the accounts in a single background call, then fills
 * the pages from whatever arrived. OK writes in the other direction: the accounts first, then the
 * network block if its values differ from the last known ones. The decoder handle must be set
 * before the window opens, and relogin_ carries the result out to the caller.
 */
#include "tvwall/DecoderRemoteConfig.h"

#include <arpa/inet.h>

#include <cstring>
#include <memory>
#include <string>

#include "controls/MessageBoxDlg.h"
#include "core/GuiWait.h"
#include "core/LangTable.h"
#include "corvane/ByteOrder.h"
#include "corvane/Corvane.h"
#include "tvwall/TvWallMessages.h"
#include "winui/IPAddressCtrl.h"

namespace {

constexpr int kPromptCaption = 714;

struct PageSpec {
    int code;
    const char* caption;
};
// ShowPage takes the caption at index code - 1, so the entries must stay in code order without
// gaps.
constexpr PageSpec kCaptions[] = {
    {1, "  Device Information"},    {2, "  Version Information"}, {3, "  Network Setting"},
    {4, "  DDNS Setting"},          {5, "  NTP Setting"},         {6, "  RS232 Setting"},
    {7, "  RS485 Setting"},         {8, "  Alarm Input Setting"}, {9, "  Alarm Output Setting"},
    {10, "  Exception parameters"}, {11, "  Account Management"}, {12, "  Update Remotely"},
};

// Text(index) as a CString, the form the window calls and Format take.
CString LangText(int index) {
    return CString(Text(index));
}

// Stops at the first zero byte or at size, so a field filled to its last byte without a terminator
// is not read on into its neighbour.
std::string FieldText(const std::uint8_t* field, std::size_t size) {
    const auto* text = reinterpret_cast<const char*>(field);
    return std::string(text, strnlen(text, size));
}

// Network order in the block, host order (first octet high) in the controls.
std::uint32_t HostOrder(const std::uint8_t* field) {
    return ntohl(corvane::LoadU32(field));
}

void PutNetworkOrder(std::uint8_t* field, std::uint32_t hostOrder) {
    corvane::StoreU32(field, htonl(hostOrder));
}

}  // namespace

// ---- pages -------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDecoderPage, CDialog)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CDecoderPage::CDecoderPage(UINT templateId, CWnd* pParent) : CDialog(templateId, pParent) {}

CDecoderPage::~CDecoderPage() = default;

BOOL CDecoderPage::OnInitDialog() {
    // The base call comes first; the brush made after it lives as long as the page, because
    // OnCtlColor hands out its handle for each paint.
    CDialog::OnInitDialog();
    brush_.CreateSolidBrush(kBackground);
    return TRUE;
}

// Windows does not take ownership of the brush returned here, so the one member can serve the page
// and its labels again and again. Other control types, such as edit fields, keep their default
// colours.
HBRUSH CDecoderPage::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    if (nCtlColor == CTLCOLOR_STATIC) {
        // Without this a label would paint its text on a box of the default background colour
        // instead of the page's grey.
        pDC->SetBkMode(TRANSPARENT);
    }
    if (nCtlColor == CTLCOLOR_DLG || nCtlColor == CTLCOLOR_STATIC) {
        return static_cast<HBRUSH>(brush_.GetSafeHandle());
    }
    return CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}

void CDeviceInfo::ShowDeviceInfo(const char* name, std::int32_t channels, std::int32_t deviceId,
                                 std::int32_t subId) {
    SetDlgItemText(1104, name);
    // The casts only satisfy the parameter type. TRUE makes the control show the bits as a signed
    // number, so 0xFFFFFFFF appears as -1.
    SetDlgItemInt(1105, static_cast<UINT>(deviceId), TRUE);
    SetDlgItemInt(1106, static_cast<UINT>(subId), TRUE);
    SetDlgItemInt(1107, static_cast<UINT>(channels), TRUE);
}

BOOL CVersionDlg::OnInitDialog() {
    CDecoderPage::OnInitDialog();
    // Placeholder texts, which stay on the page when the device information could not be read and
    // ShowVersions is therefore not called.
    for (int id : {1542, 1548, 1544, 1546}) {
        SetDlgItemText(id, "v3.0");
    }
    return TRUE;
}

void CVersionDlg::ShowVersions(std::int32_t version, const char* mcu, const char* kernel,
                               const char* hardware) {
    SetDlgItemInt(1542, static_cast<UINT>(version), TRUE);
    SetDlgItemText(1548, mcu);
    SetDlgItemText(1544, kernel);
    SetDlgItemText(1546, hardware);
}

BEGIN_MESSAGE_MAP(CNetSetting, CDecoderPage)
ON_BN_CLICKED(CNetSetting::kDhcpId, &CNetSetting::OnObtainAuto)
END_MESSAGE_MAP()

void CNetSetting::EnableAddresses(bool enable) {
    // The multicast address is left out on purpose of this list's effect: it stays editable while
    // the other three are locked by DHCP.
    for (int id : {kAddressId, kMaskId, kGatewayId}) {
        if (CWnd* control = GetDlgItem(id)) {
            control->EnableWindow(enable);
        }
    }
}

// Reads the block by fixed offsets: three addresses from 4, two 16-bit ports at 16 and 18, eight
// bytes of MAC text at 20, multicast at 28 and the DHCP flag at 32. ReadNetwork writes the same
// layout, so an offset must change in both. The page must already be created, since the values go
// straight into its controls.
void CNetSetting::ShowNetwork(const std::uint8_t* block) {
    DecoderNetworkValues values;
    values.address = HostOrder(block + 4);
    values.mask = HostOrder(block + 8);
    values.gateway = HostOrder(block + 12);
    values.httpPort = corvane::LoadU16(block + 16);
    values.decoderPort = corvane::LoadU16(block + 18);
    values.mac = FieldText(block + 20, 8).c_str();
    values.multicast = HostOrder(block + 28);
    values.dhcp = corvane::LoadU32(block + 32) != 0;
    auto address = [this](int id, std::uint32_t value) {
        GetDlgItem(id)->SendMessage(IPM_SETADDRESS, 0, static_cast<LPARAM>(value));
    };
    address(kAddressId, values.address);
    address(kMaskId, values.mask);
    address(kGatewayId, values.gateway);
    address(kMulticastId, values.multicast);
    SetDlgItemInt(kHttpPortId, static_cast<UINT>(values.httpPort), FALSE);
    SetDlgItemInt(kPortId, static_cast<UINT>(values.decoderPort), FALSE);
    SetDlgItemText(kMacId, values.mac);
    CheckDlgButton(kDhcpId, values.dhcp ? BST_CHECKED : BST_UNCHECKED);
    EnableAddresses(!values.dhcp);
    // This is the state ReadNetwork compares with, so pressing OK without an edit sends no network
    // block.
    known_ = values;
}

void CNetSetting::OnObtainAuto() {
    // Only the enabled state changes. The addresses remain in the greyed controls, and Controls
    // still reads them from there.
    EnableAddresses(IsDlgButtonChecked(kDhcpId) != BST_CHECKED);
}

DecoderNetworkValues CNetSetting::Controls() {
    DecoderNetworkValues values;
    auto address = [this](int id) {
        DWORD value = 0;
        // The control writes the packed address through the pointer, first octet highest, which is
        // the host order that DecoderNetworkValues keeps.
        GetDlgItem(id)->SendMessage(IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&value));
        return static_cast<std::uint32_t>(value);
    };
    values.address = address(kAddressId);
    values.mask = address(kMaskId);
    values.gateway = address(kGatewayId);
    values.multicast = address(kMulticastId);
    // GetDlgItemInt yields 0 for an empty field, so a blank port is read as port 0.
    values.httpPort = static_cast<int>(GetDlgItemInt(kHttpPortId, nullptr, FALSE));
    values.decoderPort = static_cast<int>(GetDlgItemInt(kPortId, nullptr, FALSE));
    CString mac;
    GetDlgItemText(kMacId, mac);
    // The block has eight bytes for this text. Cutting it here keeps the copy in ReadNetwork from
    // running into the multicast address at offset 28.
    values.mac = mac.GetLength() > 8 ? mac.Left(8) : mac;
    values.dhcp = IsDlgButtonChecked(kDhcpId) == BST_CHECKED;
    return values;
}

// Leaves known_ alone and parks the values in lastRead_. Only AcceptNetwork, called after the
// decoder took them, makes them the known ones, so after a refused send the next OK still sees a
// difference and sends again.
int CNetSetting::ReadNetwork(std::uint8_t* block) {
    lastRead_ = Controls();
    PutNetworkOrder(block + 4, lastRead_.address);
    PutNetworkOrder(block + 8, lastRead_.mask);
    PutNetworkOrder(block + 12, lastRead_.gateway);
    corvane::StoreU16(block + 16, static_cast<std::uint16_t>(lastRead_.httpPort));
    corvane::StoreU16(block + 18, static_cast<std::uint16_t>(lastRead_.decoderPort));
    // Clearing the field first leaves zeros behind a shorter text. A text of exactly eight
    // characters fills it without a terminator, which FieldText can read back.
    std::memset(block + 20, 0, 8);
    std::memcpy(block + 20, lastRead_.mac.GetString(),
                static_cast<std::size_t>(lastRead_.mac.GetLength()));
    PutNetworkOrder(block + 28, lastRead_.multicast);
    corvane::StoreU32(block + 32, lastRead_.dhcp ? 1 : 0);
    return lastRead_ == known_ ? 0 : 1;
}

// ---- the dialog --------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDecoderRemoteConfig, CMyDialog)
ON_NOTIFY(NM_CLICK, CDecoderRemoteConfig::kTreeId, &CDecoderRemoteConfig::OnTreeClick)
ON_BN_CLICKED(CDecoderRemoteConfig::kDefaultId, &CDecoderRemoteConfig::OnBtnDefault)
ON_BN_CLICKED(CDecoderRemoteConfig::kRebootId, &CDecoderRemoteConfig::OnBtnReboot)
ON_MESSAGE(WM_DEC_UPGRADE_STARTED, &CDecoderRemoteConfig::OnUpgradeStarted)
ON_MESSAGE(WM_DEC_UPGRADE_ENDED, &CDecoderRemoteConfig::OnUpgradeEnded)
END_MESSAGE_MAP()

CDecoderRemoteConfig::CDecoderRemoteConfig(CWnd* pParent) : CMyDialog(IDD, pParent) {
    // Templates 519 to 525 belong to page codes 4 to 10, so element 0 is code 4. Page and the id
    // calculation in OnInitDialog rely on this order.
    for (UINT id = 519; id <= 525; ++id) {
        layoutPages_.push_back(std::make_unique<CDecoderPage>(id));
    }
}

CDecoderRemoteConfig::~CDecoderRemoteConfig() = default;

// Returns a pointer to a page the dialog owns, or nullptr for a code outside 1 to 12. The caller
// must not delete it.
CDialog* CDecoderRemoteConfig::Page(int code) {
    switch (code) {
        case 1:
            return &info_;
        case 2:
            return &versions_;
        case 3:
            return &network_;
        case 11:
            return &accounts_;
        case 12:
            return &upgrade_;
        default:
            // Code 4 gives index 0 and code 10 gives index 6, the last of the seven layout pages.
            return code >= 4 && code <= 10 ? layoutPages_[static_cast<std::size_t>(code - 4)].get()
                                           : nullptr;
    }
}

BOOL CDecoderRemoteConfig::OnInitDialog() {
    CMyDialog::OnInitDialog();
    // The tree object must be attached to its control before the items are inserted through it.
    tree_.SubclassDlgItem(kTreeId, this);
    struct Item {
        const char* text;
        int code;
        bool root;
    };
    // A root that has children carries the code of its first child, so a click on "Network
    // parameters" opens page 3 just as "Network Setting" does. The last three roots have no
    // children and stand for pages themselves. Each child must follow its root, because the loop
    // hangs it under the latest one.
    const Item items[] = {
        {"Device parameters", 1, true},     {"Device Information", 1, false},
        {"Version Information", 2, false},  {"Network parameters", 3, true},
        {"Network Setting", 3, false},      {"DDNS Setting", 4, false},
        {"NTP Setting", 5, false},          {"Alarm parameters", 8, true},
        {"Alarm Input Setting", 8, false},  {"Alarm Output Setting", 9, false},
        {"Exception parameters", 10, true}, {"Account Management", 11, true},
        {"Update Remotely", 12, true},
    };
    HTREEITEM root = nullptr;
    for (const auto& item : items) {
        HTREEITEM inserted = tree_.InsertItem(item.text, item.root ? 0 : 1, item.root ? 0 : 1,
                                              item.root ? TVI_ROOT : root);
        tree_.SetItemData(inserted, static_cast<DWORD_PTR>(item.code));
        if (item.root) {
            root = inserted;
        } else {
            // Expanding has to wait until a child exists, since a tree item without children does
            // not expand.
            tree_.Expand(root, TVE_EXPAND);
        }
    }
    SetDlgItemText(kLabelId, kCaptions[0].caption);

    CRect frame;
    if (CWnd* place = GetDlgItem(kFrameId)) {
        // The placeholder's rectangle comes in screen coordinates, while MoveWindow places a child
        // page in client coordinates of this dialog.
        place->GetWindowRect(&frame);
        ScreenToClient(&frame);
    }
    for (int code : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}) {
        CDialog* page = Page(code);
        // The default branch gives 519 for code 4 and 525 for code 10, the same templates the
        // constructor passed to these pages.
        const UINT id = code == 1    ? CDeviceInfo::IDD
                        : code == 2  ? CVersionDlg::IDD
                        : code == 3  ? CNetSetting::IDD
                        : code == 11 ? CTVAccountManage::IDD
                        : code == 12 ? CUpgradeDecoder::IDD
                                     : static_cast<UINT>(515 + code);
        page->Create(id, this);
        page->MoveWindow(&frame);
        page->ShowWindow(code == 1 ? SW_SHOW : SW_HIDE);
    }

    // The decoder is read on a thread of its own while the window stays usable.
    struct Reads {
        std::uint8_t info[corvane::kDecDeviceInfoBytes] = {};
        std::uint8_t network[corvane::kDecNetworkBytes] = {};
        std::vector<std::uint8_t> users =
            std::vector<std::uint8_t>(corvane::kDecUserBufferBytes, 0);
        unsigned int userBytes = 0;
        bool haveInfo = false;
        bool haveNetwork = false;
        bool haveUsers = false;
    };
    // The call below holds its own share of these buffers and a copy of the handle, so it depends
    // neither on this function's locals nor on the dialog if the wait ends before the call does.
    auto reads = std::make_shared<Reads>();
    const long decoder = handle_;
    if (!AwaitDeviceCall([decoder, reads] {
            unsigned int length = 0;
            reads->haveInfo =
                CORVANE::CORVANE_GetDecoderConfig(decoder, corvane::kDecCfgDeviceInfo, reads->info,
                                                  sizeof(reads->info), &length) != 0;
            reads->haveNetwork =
                CORVANE::CORVANE_GetDecoderConfig(decoder, corvane::kDecCfgNetwork, reads->network,
                                                  sizeof(reads->network), &length) != 0;
            reads->haveUsers =
                CORVANE::CORVANE_GetAllUserInfo(static_cast<int>(decoder), reads->users.data(),
                                                &reads->userBytes) != 0;
        })) {
        // The fresh object has all three flags false, so the blocks below are skipped, and a call
        // still running can only write to the old buffers.
        reads = std::make_shared<Reads>();  // given up: nothing was read
    }
    const std::uint8_t* info = reads->info;
    if (reads->haveInfo) {
        info_.ShowDeviceInfo(FieldText(info + 4, 64).c_str(),
                             static_cast<std::int32_t>(corvane::LoadU32(info + 68)),
                             static_cast<std::int32_t>(corvane::LoadU32(info + 72)),
                             static_cast<std::int32_t>(corvane::LoadU32(info + 76)));
        versions_.ShowVersions(static_cast<std::int32_t>(corvane::LoadU32(info + 80)),
                               FieldText(info + 84, 64).c_str(), FieldText(info + 148, 64).c_str(),
                               FieldText(info + 212, 64).c_str());
    }
    if (reads->haveNetwork) {
        network_.ShowNetwork(reads->network);
    }
    if (reads->haveUsers) {
        accounts_.ShowUsers(
            reinterpret_cast<const CORVANE::_dec_ncfg_info_user*>(reads->users.data()),
            static_cast<int>(reads->userBytes / corvane::kDecUserBytes));
    }
    upgrade_.SetDecoderTarget(handle_);
    return TRUE;
}

// The code must be 1 to 12, because it also indexes the captions; OnTreeClick checks this before
// calling.
void CDecoderRemoteConfig::ShowPage(int code) {
    for (int other = 1; other <= kPageCount; ++other) {
        // A page without a window is passed over, since ShowWindow needs a created one.
        if (CDialog* page = Page(other); page && page->m_hWnd) {
            page->ShowWindow(other == code ? SW_SHOW : SW_HIDE);
        }
    }
    shown_ = code;
    SetDlgItemText(kLabelId, kCaptions[code - 1].caption);
}

void CDecoderRemoteConfig::OnTreeClick(NMHDR*, LRESULT* result) {
    *result = 0;
    // The click notification does not name the item, and the selection may not have moved yet, so
    // the item is looked up from the cursor position.
    CPoint point;
    ::GetCursorPos(&point);
    tree_.ScreenToClient(&point);
    HTREEITEM item = tree_.HitTest(point);
    // A click on the empty part of the tree hits no item and leaves the current page as it is.
    if (!item) {
        return;
    }
    const int code = static_cast<int>(tree_.GetItemData(item));
    if (code >= 1 && code <= kPageCount) {
        ShowPage(code);
    }
}

void CDecoderRemoteConfig::Say(int textIndex) {
    CMessageBoxDlg box(LangText(kPromptCaption), LangText(textIndex));
    box.DoModal();
}

// Each failure returns before the base OnOK, which keeps the window open with the user's entries.
// The accounts go first, so when the network block is refused they have already been stored, and
// the next OK sends them again.
void CDecoderRemoteConfig::OnOK() {
    relogin_ = 0;
    CORVANE::_dec_ncfg_info_user users[corvane::kDecMaxUsers] = {};
    int count = 0;
    accounts_.GetUsers(users, count);
    const long decoder = handle_;
    // The full array is copied, not just count records: the unused ones stay zeroed and are sent
    // too. The shared copy keeps the data alive for the call independently of this function.
    auto accounts = std::make_shared<std::vector<CORVANE::_dec_ncfg_info_user>>(
        users, users + corvane::kDecMaxUsers);
    int stored = 0;
    // A wait that was given up and an answer of 0 are treated alike, and the network block is then
    // not attempted.
    if (!AwaitDeviceCall<int>(
            [decoder, accounts] {
                return CORVANE::CORVANE_SetAllUserInfo(static_cast<int>(decoder), accounts->data(),
                                                       static_cast<int>(corvane::kDecMaxUsers));
            },
            &stored) ||
        stored == 0) {
        Say(846);
        return;
    }
    std::uint8_t block[corvane::kDecNetworkBytes] = {};
    bool changed = false;
    if (network_.ReadNetwork(block) != 0) {
        auto sent = std::make_shared<std::vector<std::uint8_t>>(block, block + sizeof(block));
        int outcome = corvane::kDecSetUnusable;
        if (!AwaitDeviceCall<int>(
                [decoder, sent] {
                    return CORVANE::CORVANE_SetDecoderConfig(
                        decoder, corvane::kDecCfgNetwork, sent->data(),
                        static_cast<unsigned int>(sent->size()));
                },
                &outcome)) {
            // Giving up on the wait counts as an unusable answer, so the window stays open with
            // that message.
            outcome = corvane::kDecSetUnusable;
        }
        if (outcome == corvane::kDecSetConflict) {
            Say(707);
            return;
        }
        if (outcome == corvane::kDecSetUnusable) {
            Say(847);
            return;
        }
        // Reached only after both refusals are ruled out, so the values just sent become the base
        // for the next comparison.
        network_.AcceptNetwork();
        // Outcomes 0 and kDecSetChanged call for a new login; others that get this far close the
        // window with the plain message.
        changed = outcome == 0 || outcome == corvane::kDecSetChanged;
    }
    if (changed) {
        Say(848);
        relogin_ = 1;
    } else {
        Say(548);
    }
    CMyDialog::OnOK();
}

void CDecoderRemoteConfig::OnBtnDefault() {
    relogin_ = 0;
    const long decoder = handle_;
    int reset = 0;
    if (AwaitDeviceCall<int>([decoder] { return CORVANE::CORVANE_DecoderExfactorySetUp(decoder); },
                             &reset) &&
        reset != 0) {
        Say(844);
        relogin_ = 1;
        // Calls the base OnOK directly. This class's own OnOK would write the accounts and network
        // values from the pages back over the factory settings.
        CMyDialog::OnOK();
    }
}

// Unlike Default, a successful reboot leaves the window open and relogin_ untouched.
void CDecoderRemoteConfig::OnBtnReboot() {
    const long decoder = handle_;
    int rebooted = 0;
    if (AwaitDeviceCall<int>([decoder] { return CORVANE::CORVANE_RebootDecoder(decoder); },
                             &rebooted) &&
        rebooted != 0) {
        Say(845);
    }
}

// Disabling the tree keeps the current page in view, and disabling OK, Cancel, Default and Reboot
// blocks the other actions of this window. The controls inside the pages are not touched.
void CDecoderRemoteConfig::LockForUpgrade(bool locked) {
    SetCloseTracking(locked ? FALSE : TRUE);
    for (int id :
         {kTreeId, kDefaultId, kRebootId, static_cast<int>(IDOK), static_cast<int>(IDCANCEL)}) {
        if (CWnd* control = GetDlgItem(id)) {
            control->EnableWindow(!locked);
        }
    }
}

LRESULT CDecoderRemoteConfig::OnUpgradeStarted(WPARAM, LPARAM) {
    LockForUpgrade(true);
    return 0;
}

LRESULT CDecoderRemoteConfig::OnUpgradeEnded(WPARAM, LPARAM) {
    LockForUpgrade(false);
    return 0;
}
