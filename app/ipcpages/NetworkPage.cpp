/*
 * Shows a camera's network block in controls and builds an edited copy of it on save.
 * SetParamBlock stores the bytes, FillControls decodes them at fixed offsets, and OnBtnSave writes
 * the controls back at the same offsets into a local record for the frame window. Within this code
 * only SetParamBlock changes block_, so a refused or cancelled save leaves it intact, and bytes
 * without a control are sent back as they were received.
 */
#include "ipcpages/NetworkPage.h"

#include <algorithm>
#include <cstring>

#include "byteorder/LittleEndian.h"
#include "ipcpages/IpcPageHelpers.h"
#include "winui/Edit.h"

using namespace ipcpages;

namespace {

constexpr int kQueryButton = 1684;
constexpr int kSaveButton = 1685;
constexpr int kDevicePortEdit = 1690;
constexpr int kHttpPortEdit = 1691;
constexpr int kRtspPortEdit = 1692;
constexpr int kOnvifPortEdit = 1704;
constexpr int kDhcpCheck = 1708;

constexpr std::size_t kTextBytes = 144;
constexpr std::size_t kDevicePortOffset = 296;
constexpr std::size_t kDhcpOffset = 1396;
constexpr std::size_t kHttpPortOffset = 1400;

// Ties an address control to the byte offset of its text field. Loading and saving walk the same
// table, so the two cannot disagree about an offset.
struct AddressField {
    int control;
    std::size_t offset;
};
// In the order the save copies them.
constexpr AddressField kAddresses[] = {
    {1302, 4}, {1304, 148}, {1306, 820}, {1307, 676}, {1308, 1108}, {1310, 1252},
};
// Disabled while DHCP is on.
constexpr int kDhcpControlled[] = {1302, 1304, 1306, 1307};

}  // namespace

BEGIN_MESSAGE_MAP(CIPCNetWorkCfgDlg, CIpcPage)
ON_BN_CLICKED(kDhcpCheck, &CIPCNetWorkCfgDlg::OnDhcpClicked)
ON_BN_CLICKED(kSaveButton, &CIPCNetWorkCfgDlg::OnBtnSave)
END_MESSAGE_MAP()

CIPCNetWorkCfgDlg::CIPCNetWorkCfgDlg() : CIpcPage(IDD, IpcLook::Dark) {}

void CIPCNetWorkCfgDlg::SetParamBlock(const std::uint8_t* block, std::size_t bytes) {
    // Clearing first keeps a short block from leaving the previous block's bytes in the tail; a
    // longer one is cut to the array's size.
    block_.fill(0);
    std::memcpy(block_.data(), block, std::min(bytes, block_.size()));
}

BOOL CIPCNetWorkCfgDlg::OnInitDialog() {
    CIpcPage::OnInitDialog();
    SetUpButton(queryButton_, kQueryButton, 274);
    SetUpButton(saveButton_, kSaveButton, 297);
    queryButton_.ShowWindow(SW_HIDE);
    SetLabels({{1689, 255},
               {1705, 255},
               {1706, 256},
               {1707, 257},
               {1715, 258},
               {1693, 608},
               {1708, 260},
               {1709, 259},
               {1710, 609},
               {1711, 610},
               {1712, 622},
               {1698, 261},
               {1713, 262},
               {1714, 263},
               {1702, 264},
               {1699, 265},
               {1703, 266}});
    // Shows a block that was stored before the window existed, when FillControls had returned
    // early.
    FillControls();
    ApplyPageFont();
    for (int edit : {kDevicePortEdit, kHttpPortEdit, kRtspPortEdit, kOnvifPortEdit}) {
        LimitEdit(edit, 5);
    }
    return TRUE;
}

void CIPCNetWorkCfgDlg::FillControls() {
    if (m_hWnd == nullptr) {
        return;
    }
    SetItemText(kDevicePortEdit, std::to_string(le::LoadU16(block_.data() + kDevicePortOffset)));
    SetItemText(kHttpPortEdit, std::to_string(le::LoadU16(block_.data() + kHttpPortOffset)));
    const bool dhcp = block_[kDhcpOffset] != 0;
    SetChecked(kDhcpCheck, dhcp);
    for (int id : kDhcpControlled) {
        EnableItems({id}, !dhcp);
    }
    for (const AddressField& field : kAddresses) {
        SetAddressValue(field.control, AddressTextToValue(ReadTextField(
                                           block_.data() + field.offset, kTextBytes)));
    }
}

void CIPCNetWorkCfgDlg::OnDhcpClicked() {
    const bool dhcp = Checked(kDhcpCheck);
    for (int id : kDhcpControlled) {
        EnableItems({id}, !dhcp);
    }
}

void CIPCNetWorkCfgDlg::OnBtnSave() {
    ButtonGuard guard(*this, {kQueryButton, kSaveButton});
    std::array<std::uint8_t, kCfgNetworkBytes> record = block_;

    const PortText device = ReadPort(ItemText(kDevicePortEdit));
    if (device.empty) {
        Box(1064, 719);
        return;
    }
    // The range check has to precede the cast to 16 bits, which drops high bits: 65616 fits the
    // five-character box but would be stored as 80.
    if (!device.InRange()) {
        Box(182, 719);
        GetDlgItem(kDevicePortEdit)->SetFocus();
        return;
    }
    le::StoreU16(record.data() + kDevicePortOffset, static_cast<std::uint16_t>(device.value));

    const PortText http = ReadPort(ItemText(kHttpPortEdit));
    if (http.empty) {
        Box(1064, 719);
        return;
    }
    if (!http.InRange()) {
        Box(182, 719);
        GetDlgItem(kHttpPortEdit)->SetFocus();
        return;
    }
    // Both ports have passed their own checks by now, so equal numbers are a real clash and not
    // two empty boxes.
    if (http.value == device.value) {
        Box(1065, 719);
        return;
    }
    le::StoreU16(record.data() + kHttpPortOffset, static_cast<std::uint16_t>(http.value));

    for (const AddressField& field : kAddresses) {
        WriteTextField(record.data() + field.offset, kTextBytes, ItemText(field.control), false);
    }
    record[kDhcpOffset] = Checked(kDhcpCheck) ? 1 : 0;

    // Asked only once every check has passed; a refusal drops the local record.
    if (!Confirm(738)) {
        return;
    }
    // The pointer is to a local array, so it is valid only until this method returns.
    SendToFrame(WM_IPC_SET_NETWORK, record.data());
}
