/*
 * Shows and edits a recorder's network settings as dialog pages over two binary blocks, one for
 * addressing and PPPoE and one for ports, online users, multicast address and MTU. The pages fetch
 * blocks through CurrentBlock or DefaultBlock, decode fields at fixed byte offsets into members or
 * controls, and the two editing pages rebuild whole blocks for ApplyBlock. Both editing pages work
 * on the ports block, so each starts from a copy of it and overwrites just its own fields. Saving
 * compares the rebuilt bytes with the loaded ones to decide whether to ask first, and declining
 * reloads the page.
 */
#include "recorderpages/NetworkPages.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "controls/DialogDataHelpers.h"
#include "controls/MessageBoxes.h"
#include "controls/WarringDlg.h"
#include "core/LittleEndian.h"
#include "corvane/DvrConfig.h"
#include "rcframe/RemoteConfigMessages.h"
#include "winui/DataExchange.h"
#include "winui/Edit.h"
#include "winui/IPAddressCtrl.h"

namespace {

constexpr int kWarningTitle = 719;
constexpr int kPromptTitle = 714;
constexpr int kDisconnectText = 738;
constexpr int kUnchangedText = 546;
// Where the five four-byte addresses start in the network block. The order must match the address
// controls, whose ids rise by two: 1302 to 1310 on the basic page, 1417 to 1425 on the status
// page.
constexpr std::size_t kAddressOffsets[] = {8, 12, 16, 20, 24};

void Warn(int titleIndex, int textIndex) {
    CWarringDlg box(Text(titleIndex).c_str(), Text(textIndex).c_str(), FALSE);
    box.DoModal();
}

std::string Dotted(const std::uint8_t* stored) {
    return std::to_string(stored[0]) + "." + std::to_string(stored[1]) + "." +
           std::to_string(stored[2]) + "." + std::to_string(stored[3]);
}

void Limit(CWnd* page, int id, int characters) {
    if (auto* edit = static_cast<CEdit*>(page->GetDlgItem(id)); edit != nullptr) {
        edit->LimitText(characters);
    }
}

void Enable(CWnd* page, std::initializer_list<int> ids, bool enable) {
    for (int id : ids) {
        if (CWnd* control = page->GetDlgItem(id); control != nullptr) {
            control->EnableWindow(enable);
        }
    }
}

// The result is exactly `bytes` long whatever comes in: a null or empty block gives zeros, a
// shorter one is padded with zeros and a longer one is cut. Callers can therefore index fixed
// offsets without checking again. Testing size > 0 first keeps a negative size from turning into a
// huge unsigned count.
std::vector<std::uint8_t> CopyOr(const std::uint8_t* block, int size, std::size_t bytes) {
    std::vector<std::uint8_t> copy(bytes, 0);
    if (block != nullptr && size > 0) {
        std::memcpy(copy.data(), block, std::min(bytes, static_cast<std::size_t>(size)));
    }
    return copy;
}

// Clears the whole field first, so nothing of a longer former text remains, and copies at most
// room - 1 bytes so a terminating zero is left. A 132-byte field holds up to 131 bytes of text.
void PutText(std::uint8_t* field, std::size_t room, const CString& text) {
    std::memset(field, 0, room);
    std::memcpy(field, text.GetString(), std::min(std::strlen(text.GetString()), room - 1));
}

// The scan stops at `room`, so a field filled to its last byte without a terminator is not read
// past its end.
CString TextOf(const std::uint8_t* field, std::size_t room) {
    return CString(std::string(reinterpret_cast<const char*>(field),
                               strnlen(reinterpret_cast<const char*>(field), room))
                       .c_str());
}

}  // namespace

// The first stored byte becomes the highest: 192, 168, 1, 64 gives 0xC0A80140. Widening to DWORD
// before the shift matters, because a first byte of 128 or more shifted by 24 would not fit a
// signed int.
DWORD LoadNetworkAddress(const std::uint8_t* stored) {
    return static_cast<DWORD>(stored[0]) << 24 | static_cast<DWORD>(stored[1]) << 16 |
           static_cast<DWORD>(stored[2]) << 8 | stored[3];
}

// The inverse of LoadNetworkAddress: 0xC0A80140 is written as 192, 168, 1, 64.
void StoreNetworkAddress(std::uint8_t* stored, DWORD address) {
    stored[0] = FIRST_IPADDRESS(address);
    stored[1] = SECOND_IPADDRESS(address);
    stored[2] = THIRD_IPADDRESS(address);
    stored[3] = FOURTH_IPADDRESS(address);
}

// ---- status ----

CNetworkStatus::CNetworkStatus() : CRecorderPage(IDD) {}

BOOL CNetworkStatus::OnInitDialog() {
    CRecorderPage::OnInitDialog();
    SetLabels({{1412, 617},
               {1414, 639},
               {1416, 608},
               {1418, 609},
               {1420, 610},
               {1422, 611},
               {1424, 612},
               {1426, 640},
               {1428, 571},
               {1430, 579},
               {1432, 641}});
    // The value fields next to these three labels, 1429, 1431 and 1433, are blanked in LoadPage.
    for (int id : {1428, 1430, 1432}) {
        GetDlgItem(id)->ShowWindow(SW_HIDE);
    }
    return TRUE;
}

// Each block is shown only when it is present and at least full size; otherwise its fields keep
// the text they had.
void CNetworkStatus::LoadPage() {
    int size = 0;
    const std::uint8_t* network = CurrentBlock(corvane::DVR_CFG_NETWORK, &size);
    if (network != nullptr && static_cast<std::size_t>(size) >= CNetworkBasic::kNetworkBytes) {
        int id = 1417;
        for (std::size_t offset : kAddressOffsets) {
            SetDlgItemText(id, Dotted(network + offset).c_str());
            id += 2;
        }
        SetDlgItemText(1427, Text(le::LoadU32(network + 4) != 0 ? 606 : 607).c_str());
    }
    const std::uint8_t* ports = CurrentBlock(corvane::DVR_CFG_NETWORK_PORTS, &size);
    if (ports != nullptr && static_cast<std::size_t>(size) >= CNetworkBasic::kPortsBytes) {
        SetDlgItemText(1413, std::to_string(le::LoadU16(ports + 8)).c_str());
        SetDlgItemText(1415, std::to_string(le::LoadU16(ports + 10)).c_str());
    }
    for (int id : {1429, 1431, 1433}) {
        SetDlgItemText(id, "");
    }
}

// ---- basic ----

BEGIN_MESSAGE_MAP(CNetworkBasic, CRecorderPage)
ON_BN_CLICKED(1188, &CNetworkBasic::OnBtnDefault)
ON_BN_CLICKED(1216, &CNetworkBasic::OnBtnApply)
ON_BN_CLICKED(1300, &CNetworkBasic::OnCheckDhcp)
ON_BN_CLICKED(1312, &CNetworkBasic::OnCheckPppoe)
ON_EN_CHANGE(1314, &CNetworkBasic::OnChangePppoeUser)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CNetworkBasic::CNetworkBasic() : CRecorderPage(IDD) {
    userGuard_ = {1314, 64, 979, "pppoe user"};
    // Must have the same colour as the SetBkColor call in OnCtlColor, or the text would stand on a
    // differently coloured patch. It is a member because the window goes on using the brush after
    // OnCtlColor returns.
    disabledBrush_.CreateSolidBrush(RGB(236, 233, 216));
}

// The port edits 1767, 1768 and 1802 are not exchanged here: LoadPage writes them directly and
// CheckedPort reads them back.
void CNetworkBasic::DoDataExchange(CDataExchange* pDX) {
    CRecorderPage::DoDataExchange(pDX);
    DDX_Check(pDX, 1300, dhcp_);
    int id = 1302;
    for (DWORD& address : addresses_) {
        DDX_IPAddress(pDX, id, address);
        id += 2;
    }
    DDX_Check(pDX, 1312, pppoe_);
    DDX_Text(pDX, 1314, user_);
    DDX_Text(pDX, 1316, password_);
}

BOOL CNetworkBasic::OnInitDialog() {
    CRecorderPage::OnInitDialog();
    SetLabels({{1769, 617},
               {1770, 639},
               {2205, 616},
               {1299, 605},
               {1301, 608},
               {1303, 609},
               {1305, 610},
               {1307, 611},
               {1309, 612},
               {1311, 613},
               {1313, 614},
               {1315, 615}});
    // Five characters are enough for 65535 but also let 99999 through, so CheckedPort still tests
    // the range.
    for (int id : {1767, 1768, 1802}) {
        Limit(this, id, 5);
    }
    Limit(this, 1316, 32);
    Limit(this, 1314, 128);
    userGuard_.busy = false;
    return TRUE;
}

// Works from dhcp_ and pppoe_, so both must be set before the call. It switches the first three
// address controls and leaves 1308 and 1310 alone, whereas the two click handlers switch all five.
void CNetworkBasic::EnableAddressing() {
    Enable(this, {1302, 1304, 1306}, dhcp_ == 0);
    Enable(this, {1314, 1316}, pppoe_ != 0);
}

// Reads up to byte 164 + 132 = 296, so callers must have checked for kNetworkBytes first.
void CNetworkBasic::ShowNetwork(const std::uint8_t* block) {
    for (std::size_t i = 0; i < 5; ++i) {
        addresses_[i] = LoadNetworkAddress(block + kAddressOffsets[i]);
    }
    // Any nonzero word counts as on and is reduced to 1, the value the check box exchange expects.
    dhcp_ = le::LoadU32(block + 4) != 0 ? 1 : 0;
    pppoe_ = le::LoadU32(block + 28) != 0 ? 1 : 0;
    user_ = TextOf(block + 32, 132);
    password_ = TextOf(block + 164, 132);
    EnableAddressing();
    // Writing the edits can raise EN_CHANGE for 1314 and so run OnChangePppoeUser; the flag marks
    // that change as the page's own.
    userGuard_.busy = true;
    UpdateData(FALSE);
    userGuard_.busy = false;
}

// Also called by SavePage when the operator declines, to replace the edits with the current
// blocks.
void CNetworkBasic::LoadPage() {
    int size = 0;
    const std::uint8_t* network = CurrentBlock(corvane::DVR_CFG_NETWORK, &size);
    if (network != nullptr && static_cast<std::size_t>(size) >= kNetworkBytes) {
        ShowNetwork(network);
    }
    Limit(this, 1314, 128);
    const std::uint8_t* ports = CurrentBlock(corvane::DVR_CFG_NETWORK_PORTS, &size);
    if (ports != nullptr && static_cast<std::size_t>(size) >= kPortsBytes) {
        SetDlgItemText(1767, std::to_string(le::LoadU16(ports + 8)).c_str());
        SetDlgItemText(1768, std::to_string(le::LoadU16(ports + 10)).c_str());
        SetDlgItemText(1802, std::to_string(le::LoadU16(ports + 16)).c_str());
    }
}

// DHCP and PPPoE exclude each other once either is clicked. Ticking DHCP greys the addresses and
// the PPPoE login; unticking it frees the addresses while the login stays grey, since PPPoE is off
// by then.
void CNetworkBasic::OnCheckDhcp() {
    UpdateData(TRUE);
    CheckDlgButton(1312, BST_UNCHECKED);
    // Must follow UpdateData(TRUE), which has just read the old tick into pppoe_. CheckDlgButton
    // sends no click notification, so OnCheckPppoe does not run to do this.
    pppoe_ = 0;
    if (IsDlgButtonChecked(1300) == BST_CHECKED) {
        Enable(this, {1314, 1316, 1308, 1310, 1302, 1306, 1304}, false);
    } else {
        Enable(this, {1308, 1310, 1302, 1306, 1304}, true);
        Enable(this, {1314, 1316}, false);
    }
}

// The mirror of OnCheckDhcp, except that ticking PPPoE opens the login edits 1314 and 1316.
void CNetworkBasic::OnCheckPppoe() {
    UpdateData(TRUE);
    CheckDlgButton(1300, BST_UNCHECKED);
    dhcp_ = 0;
    if (IsDlgButtonChecked(1312) == BST_CHECKED) {
        Enable(this, {1302, 1306, 1304, 1308, 1310}, false);
        Enable(this, {1314, 1316}, true);
    } else {
        Enable(this, {1308, 1310, 1302, 1306, 1304}, true);
        Enable(this, {1314, 1316}, false);
    }
}

void CNetworkBasic::OnChangePppoeUser() {
    RunTextGuard(userGuard_, user_);
}

// The three ports are fixed values and appear even when no default network block is available.
// Nothing is sent to the recorder until the page is saved.
void CNetworkBasic::OnBtnDefault() {
    int size = 0;
    const std::uint8_t* network = DefaultBlock(corvane::DVR_CFG_NETWORK, &size);
    SetDlgItemText(1767, "80");
    SetDlgItemText(1768, "5000");
    SetDlgItemText(1802, "5001");
    if (network != nullptr && static_cast<std::size_t>(size) >= kNetworkBytes) {
        ShowNetwork(network);
    }
}

void CNetworkBasic::OnBtnApply() {
    SavePage();
}

int CNetworkBasic::CheckedPort(int editId) {
    CString text;
    GetDlgItemText(editId, text);
    // Empty text parses as 0, which is within the range, while 70000 is refused.
    const long port = std::strtol(text, nullptr, 10);
    if (port < 0 || port > 65535) {
        Warn(kWarningTitle, 182);
        if (CWnd* edit = GetDlgItem(editId); edit != nullptr) {
            edit->SetFocus();
        }
        return -1;
    }
    return static_cast<int>(port);
}

// Returns 1 only if neither block failed and at least one was not unchanged. Checks that need no
// recorder come first, so a bad port stops the save before anything is sent.
int CNetworkBasic::SavePage() {
    UpdateData(TRUE);
    int size = 0;
    const std::uint8_t* currentNetwork = CurrentBlock(corvane::DVR_CFG_NETWORK, &size);
    // Copied at once because the next CurrentBlock call reuses `size`.
    const std::vector<std::uint8_t> network = CopyOr(currentNetwork, size, kNetworkBytes);
    const std::uint8_t* currentPorts = CurrentBlock(corvane::DVR_CFG_NETWORK_PORTS, &size);
    const std::vector<std::uint8_t> ports = CopyOr(currentPorts, size, kPortsBytes);

    const int http = CheckedPort(1767);
    if (http < 0) {
        return 0;
    }
    const int data = CheckedPort(1768);
    if (data < 0) {
        return 0;
    }
    const int mobile = CheckedPort(1802);
    if (mobile < 0) {
        return 0;
    }
    if (http == data) {
        Warn(kWarningTitle, 988);
        GetDlgItem(1767)->SetFocus();
        return 0;
    }
    // Starting from the current block keeps the fields edited on the advanced page, such as the
    // multicast address and the MTU.
    std::vector<std::uint8_t> newPorts = ports;
    le::StoreU16(&newPorts[8], static_cast<std::uint16_t>(http));
    le::StoreU16(&newPorts[10], static_cast<std::uint16_t>(data));
    le::StoreU16(&newPorts[16], static_cast<std::uint16_t>(mobile));
    // The first word is kept as read: recorders keep the block's size there.
    std::vector<std::uint8_t> newNetwork(kNetworkBytes, 0);
    std::memcpy(newNetwork.data(), network.data(), 4);
    PutText(&newNetwork[32], 132, user_);
    PutText(&newNetwork[164], 132, password_);
    for (std::size_t i = 0; i < 5; ++i) {
        StoreNetworkAddress(&newNetwork[kAddressOffsets[i]], addresses_[i]);
    }
    le::StoreU32(&newNetwork[4], static_cast<std::uint32_t>(dhcp_));
    le::StoreU32(&newNetwork[28], static_cast<std::uint32_t>(pppoe_));

    // The comparison covers whole blocks byte by byte, so a stored flag of 2, rebuilt as 1, or
    // leftover bytes behind a text's terminator also count as a change. With no difference the
    // question is skipped.
    if ((newNetwork != network || newPorts != ports) &&
        ShowWarningMsg(kDisconnectText, TRUE) != IDOK) {
        LoadPage();
        return 0;
    }
    if (ReportClosedSession()) {
        return 0;
    }
    // Both blocks are applied before either result is judged, so one may be taken while the other
    // fails; the failure branch therefore reports both results.
    const int networkResult = ApplyBlock(corvane::DVR_CFG_NETWORK, newNetwork);
    const int portsResult = ApplyBlock(corvane::DVR_CFG_NETWORK_PORTS, newPorts);
    if (networkResult == kApplyUnchanged && portsResult == kApplyUnchanged) {
        ShowWarningMsg(kUnchangedText, FALSE);
        return 0;
    }
    // A block the recorder did not take is reported, and the page stays with its values.
    const bool failed = networkResult == kApplyNoEntry || networkResult == kApplyRefused ||
                        portsResult == kApplyNoEntry || portsResult == kApplyRefused;
    if (failed) {
        ShowSaveResults({networkResult, portsResult, kSaveResultsEnd});
        WriteSaveLog(437, false);
        return 0;
    }
    if (IRemoteConfigFrame* frame = Frame(); frame != nullptr) {
        frame->HideAllPages();
    }
    WriteSaveLog(437, true);
    return 1;
}

// Gives the two PPPoE edits their own background while they are disabled; once enabled they go
// through the base class like the other controls.
HBRUSH CNetworkBasic::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    if (pWnd != nullptr && (pWnd->GetDlgCtrlID() == 1314 || pWnd->GetDlgCtrlID() == 1316) &&
        !pWnd->IsWindowEnabled()) {
        pDC->SetTextColor(RGB(0, 0, 0));
        pDC->SetBkColor(RGB(236, 233, 216));
        return disabledBrush_;
    }
    return CRecorderPage::OnCtlColor(pDC, pWnd, nCtlColor);
}

// ---- advanced ----

BEGIN_MESSAGE_MAP(CNetworkAdvance, CRecorderPage)
ON_BN_CLICKED(1188, &CNetworkAdvance::OnBtnDefault)
ON_BN_CLICKED(1216, &CNetworkAdvance::OnBtnApply)
END_MESSAGE_MAP()

CNetworkAdvance::CNetworkAdvance() : CRecorderPage(IDD), held_(CNetworkBasic::kPortsBytes, 0) {}

// Each number is range-checked right after its own exchange, while that control is still the
// current one. IsPageUnchanged and SavePage go on only if UpdateData(TRUE) succeeds.
void CNetworkAdvance::DoDataExchange(CDataExchange* pDX) {
    CRecorderPage::DoDataExchange(pDX);
    DDX_Control(pDX, 1324, userList_);
    for (auto [id, value] : {std::pair{1316, &http_}, std::pair{1318, &data_},
                             std::pair{1320, &message_}, std::pair{1322, &alarm_}}) {
        DDX_Text(pDX, id, *value);
        ValidateIntRange(pDX, *value, 0, 65535);
    }
    DDX_IPAddress(pDX, 1326, multicast_);
    DDX_Text(pDX, 1328, mtu_);
    ValidateIntRange(pDX, mtu_, 0, 3000);
    DDX_CBIndex(pDX, 1324, users_);
}

BOOL CNetworkAdvance::OnInitDialog() {
    CRecorderPage::OnInitDialog();
    SetLabels({{1315, 617},
               {1317, 618},
               {1319, 619},
               {1321, 620},
               {1323, 621},
               {1325, 622},
               {1327, 623}});
    for (int id : {1316, 1318, 1320, 1322}) {
        Limit(this, id, 5);
    }
    Limit(this, 1328, 4);
    return TRUE;
}

// Fills members only: the caller sets users_ and then calls UpdateData(FALSE) to show them. The
// block must hold kPortsBytes.
void CNetworkAdvance::ShowPorts(const std::uint8_t* block) {
    alarm_ = le::LoadU16(block + 14);
    multicast_ = LoadNetworkAddress(block + 24);
    data_ = le::LoadU16(block + 10);
    http_ = le::LoadU16(block + 8);
    message_ = le::LoadU16(block + 12);
    mtu_ = le::LoadU16(block + 28);
}

void CNetworkAdvance::LoadPage() {
    int size = 0;
    const std::uint8_t* current = CurrentBlock(corvane::DVR_CFG_NETWORK_PORTS, &size);
    // held_ is the base for BuildBlock and the reference for SavePage. It is all zeros when there
    // is no current block.
    held_ = CopyOr(current, size, CNetworkBasic::kPortsBytes);
    ShowPorts(held_.data());
    userList_.ResetContent();
    const int largest = le::LoadU16(&held_[18]);
    for (int i = 1; i <= largest; ++i) {
        userList_.AddString(std::to_string(i).c_str());
    }
    // The list starts at 1, so a count is its index plus one: a stored 5 selects index 4, which
    // reads "5". A stored 0 gives -1, no selection, and BuildBlock turns that back into 0. The
    // list has to be filled before UpdateData(FALSE) selects from it.
    users_ = le::LoadU16(&held_[20]) - 1;
    // From here PromptsOnHide answers true, until a successful save clears the flag.
    loaded_ = true;
    UpdateData(FALSE);
}

// held_ and the user list stay as loaded, so the defaults are merely unsaved edits, and the
// selectable counts still follow the recorder's own maximum.
void CNetworkAdvance::OnBtnDefault() {
    int size = 0;
    const std::uint8_t* defaults = DefaultBlock(corvane::DVR_CFG_NETWORK_PORTS, &size);
    if (defaults == nullptr || static_cast<std::size_t>(size) < CNetworkBasic::kPortsBytes) {
        return;
    }
    ShowPorts(defaults);
    users_ = le::LoadU16(defaults + 20) - 1;
    UpdateData(FALSE);
}

std::vector<std::uint8_t> CNetworkAdvance::BuildBlock() const {
    // Bytes not written below survive from the last LoadPage, among them the port at offset 16
    // that CNetworkBasic edits and the largest user count at 18.
    std::vector<std::uint8_t> block = held_;
    le::StoreU16(&block[8], static_cast<std::uint16_t>(http_));
    le::StoreU16(&block[10], static_cast<std::uint16_t>(data_));
    le::StoreU16(&block[12], static_cast<std::uint16_t>(message_));
    le::StoreU16(&block[14], static_cast<std::uint16_t>(alarm_));
    le::StoreU16(&block[20], static_cast<std::uint16_t>(users_ + 1));
    StoreNetworkAddress(&block[24], multicast_);
    // Written as a full 32-bit word, though ShowPorts reads only the low 16 bits; the 0 to 3000
    // range makes the two agree.
    le::StoreU32(&block[28], static_cast<std::uint32_t>(static_cast<std::int32_t>(mtu_)));
    return block;
}

// Input that fails the exchange is reported as unchanged, since no valid block can be built from
// it.
bool CNetworkAdvance::IsPageUnchanged() {
    if (!UpdateData(TRUE)) {
        return true;
    }
    const std::vector<std::uint8_t> block = BuildBlock();
    return IsBlockUnchanged(corvane::DVR_CFG_NETWORK_PORTS, block);
}

// An edit that differs from held_ needs the operator's consent; declining reloads the page and
// drops the edits.
int CNetworkAdvance::SavePage() {
    if (!UpdateData(TRUE)) {
        return 0;
    }
    if (ReportClosedSession()) {
        return 0;
    }
    std::vector<std::uint8_t> block = BuildBlock();
    if (block != held_ && ShowWarningMsg(kDisconnectText, TRUE) != IDOK) {
        LoadPage();
        return 0;
    }
    const int result = ApplyBlock(corvane::DVR_CFG_NETWORK_PORTS, block);
    if (result == kApplyUnchanged) {
        ShowWarningMsg(kUnchangedText, FALSE);
        return 0;
    }
    // A block the recorder did not take is reported, and the page stays with its values.
    if (result != kApplySaved) {
        ShowSaveResult(result);
        WriteSaveLog(578, false);
        return 0;
    }
    // Cleared before SendMessage, which returns only after the frame has handled the message, so
    // PromptsOnHide already answers false if the frame hides the page meanwhile.
    loaded_ = false;
    if (CWnd* frame = GetParent(); frame != nullptr) {
        frame->SendMessage(WM_RC_NETWORK_SAVED, 0, 0);
    }
    WriteSaveLog(578, true);
    return 1;
}

void CNetworkAdvance::OnBtnApply() {
    SavePage();
}
