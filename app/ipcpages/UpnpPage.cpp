/*
 * Shows the camera's UPnP port mapping and sends the operator's edits back in the same block
 * layout. SetParamBlock keeps the received bytes in block_ and FillControls spreads them over the
 * controls. Saving reads the controls into a separate record and leaves block_ as it was handed
 * in. The mapping fields are enabled by the UPnP check box, both on filling and on each click.
 */
#include "ipcpages/UpnpPage.h"

#include <algorithm>
#include <cstring>

#include "byteorder/LittleEndian.h"
#include "ipcpages/IpcPageHelpers.h"
#include "ipcpages/IpcRecords.h"

using namespace ipcpages;

namespace {

constexpr int kSaveButton = 2228;
constexpr int kUpnpCheck = 2227;
constexpr int kModeList = 1250;
constexpr int kAdapterList = 2231;
constexpr int kHostEdit = 1802;
constexpr int kLocalEdits[] = {1803, 1804, 1805};
constexpr int kRemoteEdits[] = {1806, 1807, 1808};
constexpr int kStateLabels[] = {2238, 2239, 2240};

// Byte offsets used for both reading and saving. The host text takes bytes 16 to 47, the local
// ports 48 to 59, the remote ports 60 to 65, and the state follows at 66.
constexpr std::size_t kUpnpOn = 4;
constexpr std::size_t kMode = 8;
constexpr std::size_t kAdapter = 12;
constexpr std::size_t kHost = 16;
constexpr std::size_t kHostBytes = 32;
constexpr std::size_t kLocalPorts = 48;   // three i32
constexpr std::size_t kRemotePorts = 60;  // three u16
constexpr std::size_t kState = 66;

}  // namespace

BEGIN_MESSAGE_MAP(CIPCUpnpCfgDlg, CIpcPage)
ON_BN_CLICKED(kUpnpCheck, &CIPCUpnpCfgDlg::OnUpnpClicked)
ON_BN_CLICKED(kSaveButton, &CIPCUpnpCfgDlg::OnBtnSave)
END_MESSAGE_MAP()

CIPCUpnpCfgDlg::CIPCUpnpCfgDlg() : CIpcPage(IDD, IpcLook::Dark) {}

// Clearing first keeps bytes of the previous block from surviving behind a shorter one; a longer
// one is cut to the size of block_. The controls change only with FillControls.
void CIPCUpnpCfgDlg::SetParamBlock(const std::uint8_t* block, std::size_t bytes) {
    block_.fill(0);
    std::memcpy(block_.data(), block, std::min(bytes, block_.size()));
}

BOOL CIPCUpnpCfgDlg::OnInitDialog() {
    CIpcPage::OnInitDialog();
    SetUpButton(saveButton_, kSaveButton, 297);
    SetLabels({{2227, 1128},
               {2229, 1129},
               {2230, 1130},
               {2232, 1131},
               {2241, 1132},
               {2234, 1133},
               {2236, 1134},
               {2233, 1135},
               {2235, 1136},
               {2237, 1137},
               {2238, 1142},
               {2239, 1142},
               {2240, 1142}});
    FillCombo(kModeList, {Lang(1138), Lang(1139)});
    FillCombo(kAdapterList, {Lang(1140), Lang(1141)});
    // 31 characters leave the 32-byte field room for its closing zero.
    LimitEdit(kHostEdit, static_cast<int>(kHostBytes - 1));
    ApplyPageFont();
    return TRUE;
}

void CIPCUpnpCfgDlg::EnableMapping(bool on) {
    EnableItems({kModeList, kAdapterList, kHostEdit, 1803, 1804, 1805, 1806, 1807, 1808}, on);
}

void CIPCUpnpCfgDlg::FillControls() {
    if (m_hWnd == nullptr) {
        return;
    }
    // Only the value 1 counts as on; any other number shows the mapping as off and disables its
    // fields.
    const bool on = LoadI32(block_.data() + kUpnpOn) == 1;
    SetChecked(kUpnpCheck, on);
    EnableMapping(on);
    SetComboSelection(kModeList, LoadI32(block_.data() + kMode));
    SetComboSelection(kAdapterList, LoadI32(block_.data() + kAdapter));
    SetItemText(kHostEdit, ReadTextField(block_.data() + kHost, kHostBytes));
    // The two port arrays have different strides: for i = 2 the local port is read at 48 + 8 = 56
    // and the remote port at 60 + 4 = 64.
    for (int i = 0; i < 3; ++i) {
        SetItemText(kLocalEdits[i], std::to_string(LoadI32(block_.data() + kLocalPorts + 4 * i)));
        SetItemText(kRemoteEdits[i],
                    std::to_string(le::LoadU16(block_.data() + kRemotePorts + 2 * i)));
    }
    // One state word drives all three labels, and zero gives the caption they already carry from
    // OnInitDialog.
    const int state = le::LoadU16(block_.data() + kState) != 0 ? 1143 : 1142;
    for (int label : kStateLabels) {
        SetItemText(label, Lang(state));
    }
}

void CIPCUpnpCfgDlg::OnUpnpClicked() {
    EnableMapping(Checked(kUpnpCheck));
}

// The record starts zeroed, so what the page does not edit, such as the state word, goes out as 0.
void CIPCUpnpCfgDlg::OnBtnSave() {
    ButtonGuard guard(*this, {kSaveButton});
    std::array<std::uint8_t, kCfgUpnpBytes> record{};
    StoreI32(record.data() + kUpnpOn, Checked(kUpnpCheck) ? 1 : 0);
    WriteTextField(record.data() + kHost, kHostBytes, ItemText(kHostEdit));
    for (int i = 0; i < 3; ++i) {
        StoreI32(record.data() + kLocalPorts + 4 * i,
                 static_cast<std::int32_t>(TextToInt(ItemText(kLocalEdits[i]))));
        // Remote ports keep their lower 16 bits.
        le::StoreU16(record.data() + kRemotePorts + 2 * i,
                     static_cast<std::uint16_t>(TextToInt(ItemText(kRemoteEdits[i]))));
    }
    // The list index is itself the stored value, so the order of the entries in OnInitDialog is
    // part of the block's format.
    StoreI32(record.data() + kMode, ComboSelection(kModeList));
    StoreI32(record.data() + kAdapter, ComboSelection(kAdapterList));
    SendToFrame(WM_IPC_SET_UPNP, record.data());
}
