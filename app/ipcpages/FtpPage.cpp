/*
 * Moves the FTP settings between a fixed-size byte block and the dialog's controls. SetParamBlock
 * keeps the block it is handed, and FillControls later decodes it into the fields. OnBtnSave goes
 * the other way without touching that stored block: it reads the controls, refuses incomplete
 * input and sends a fresh record to the frame. The two directory buttons work beside this path,
 * asking the device manager for the names and changing only the directory edit, so their result
 * reaches the camera with the next save.
 */
#include "ipcpages/FtpPage.h"

#include <algorithm>
#include <cstring>

#include "core/DeviceManager.h"
#include "ipcpages/IpcPageHelpers.h"
#include "ipcpages/IpcRecords.h"

using namespace ipcpages;

namespace {

constexpr int kEnableCheck = 1974;
constexpr int kServerAddress = 1987;
constexpr int kPortEdit = 1526;
constexpr int kUserEdit = 1521;
constexpr int kPasswordEdit = 1072;
constexpr int kDirectoryEdit = 1977;
constexpr int kDeviceNameButton = 1662;
constexpr int kChannelNameButton = 1978;
constexpr int kRefreshButton = 1972;
constexpr int kSaveButton = 1049;

// Byte offsets and sizes in the FTP block. The fields follow each other without gaps up to 144 +
// 28 = 172. Loading and saving share these constants, so a changed offset moves both sides
// together.
constexpr std::size_t kEnabled = 4;
constexpr std::size_t kServer = 8;
constexpr std::size_t kServerBytes = 64;
constexpr std::size_t kPort = 72;
constexpr std::size_t kUser = 76;
constexpr std::size_t kUserBytes = 32;
constexpr std::size_t kPassword = 108;
constexpr std::size_t kPasswordBytes = 36;
constexpr std::size_t kDirectory = 144;
constexpr std::size_t kDirectoryBytes = 28;

// In the device information block: the device name, and the text used as channel name.
constexpr std::size_t kDeviceName = 4;
// Also marks the end of the device name, which therefore takes 92 - 4 = 88 bytes.
constexpr std::size_t kChannelName = 92;

}  // namespace

BEGIN_MESSAGE_MAP(CIPCFtpDlg, CIpcPage)
ON_BN_CLICKED(kEnableCheck, &CIPCFtpDlg::OnEnableClicked)
ON_BN_CLICKED(kDeviceNameButton, &CIPCFtpDlg::OnDeviceNameDirectory)
ON_BN_CLICKED(kChannelNameButton, &CIPCFtpDlg::OnChannelNameDirectory)
ON_BN_CLICKED(kSaveButton, &CIPCFtpDlg::OnBtnSave)
END_MESSAGE_MAP()

CIPCFtpDlg::CIPCFtpDlg() : CIpcPage(IDD, IpcLook::Dark) {}

void CIPCFtpDlg::SetParamBlock(const std::uint8_t* block, std::size_t bytes) {
    // Clearing first means a short block leaves zeros behind it rather than remains of the
    // previous one; a longer block is cut to the size of block_.
    block_.fill(0);
    std::memcpy(block_.data(), block, std::min(bytes, block_.size()));
}

BOOL CIPCFtpDlg::OnInitDialog() {
    CIpcPage::OnInitDialog();
    SetUpButton(saveButton_, kSaveButton, 98);
    SetUpButton(refreshButton_, kRefreshButton, 274);
    refreshButton_.ShowWindow(SW_HIDE);
    SetLabels({{kEnableCheck, 211},
               {1975, 999},
               {1525, 103},
               {1520, 78},
               {1070, 79},
               {1976, 1000},
               {kDeviceNameButton, 1001},
               {kChannelNameButton, 1002}});
    // The fields hold one byte less than their size; longer input would be cut on save.
    LimitEdit(kUserEdit, static_cast<int>(kUserBytes - 1));
    // 36 bytes leave room for 35 and a terminating zero.
    LimitEdit(kPasswordEdit, static_cast<int>(kPasswordBytes - 1));
    LimitEdit(kDirectoryEdit, static_cast<int>(kDirectoryBytes - 1));
    ApplyPageFont();
    return TRUE;
}

// The enable check box and the save button are left out on purpose: with the fields greyed, the
// user can still switch the upload back on or save it as off.
void CIPCFtpDlg::EnableFields(bool on) {
    EnableItems({kServerAddress, kPortEdit, kUserEdit, kPasswordEdit, kDirectoryEdit,
                 kDeviceNameButton, kChannelNameButton},
                on);
}

// Without a window there is nothing to fill; block_ keeps the values for a later call.
void CIPCFtpDlg::FillControls() {
    if (m_hWnd == nullptr) {
        return;
    }
    // Any nonzero value counts as on, while a save writes exactly 1.
    const bool on = LoadI32(block_.data() + kEnabled) != 0;
    SetChecked(kEnableCheck, on);
    EnableFields(on);
    SetItemText(kPortEdit, std::to_string(LoadI32(block_.data() + kPort)));
    SetAddressValue(kServerAddress,
                    AddressTextToValue(ReadTextField(block_.data() + kServer, kServerBytes)));
    SetItemText(kUserEdit, ReadTextField(block_.data() + kUser, kUserBytes));
    SetItemText(kPasswordEdit, ReadTextField(block_.data() + kPassword, kPasswordBytes));
    SetItemText(kDirectoryEdit, ReadTextField(block_.data() + kDirectory, kDirectoryBytes));
}

void CIPCFtpDlg::OnEnableClicked() {
    EnableFields(Checked(kEnableCheck));
}

void CIPCFtpDlg::OnBtnSave() {
    ButtonGuard guard(*this, {kSaveButton});
    const bool on = Checked(kEnableCheck);
    const std::string password = ItemText(kPasswordEdit);
    const std::string server = ItemText(kServerAddress);
    const std::string port = ItemText(kPortEdit);
    const std::string user = ItemText(kUserEdit);
    const std::string directory = ItemText(kDirectoryEdit);
    // Checked whether or not the upload is on. The camera never hands its password out: an
    // empty one keeps the stored password.
    if (server.empty() || server == "0.0.0.0") {
        // The all-zero address is treated like a missing one; nothing is sent in either case.
        Box(1004);
        return;
    }
    if (port.empty() || user.empty() || directory.empty()) {
        Box(1005);
        return;
    }
    // Starting from zero, the four bytes before kEnabled go out as zero, whatever the loaded block
    // held there.
    std::array<std::uint8_t, kCfgFtpBytes> record{};
    StoreI32(record.data() + kEnabled, on ? 1 : 0);
    WriteTextField(record.data() + kServer, kServerBytes, server);
    StoreI32(record.data() + kPort, static_cast<std::int32_t>(TextToInt(port)));
    WriteTextField(record.data() + kUser, kUserBytes, user);
    WriteTextField(record.data() + kPassword, kPasswordBytes, password);
    WriteTextField(record.data() + kDirectory, kDirectoryBytes, directory);
    SendToFrame(WM_IPC_SET_FTP, record.data());
}

// Runs on each directory click, so a name changed on the camera meanwhile is picked up.
void CIPCFtpDlg::ReadDeviceInfo() {
    // A failed read keeps the names of the last good one.
    std::array<std::uint8_t, kCfgDeviceInfoBytes> info{};
    if (Manager().GetIpcConfig(CurrentDevice(), IPC_CFG_GET_DEVICE_INFO, info.data(),
                               static_cast<std::uint32_t>(info.size())) > 0) {
        deviceInfo_ = info;
    }
}

void CIPCFtpDlg::SetDirectory(const std::string& text) {
    // What the field can hold, cut where a character starts.
    std::array<std::uint8_t, kDirectoryBytes> field{};
    // Writing and reading back shows the user what a save would store. The limit set on the edit
    // restrains typing only, not text set by code, so a long name has to be cut here.
    WriteTextField(field.data(), field.size(), text);
    SetItemText(kDirectoryEdit, ReadTextField(field.data(), field.size()));
}

void CIPCFtpDlg::OnDeviceNameDirectory() {
    ReadDeviceInfo();
    SetDirectory("/" + ReadTextField(deviceInfo_.data() + kDeviceName, kChannelName - kDeviceName));
}

void CIPCFtpDlg::OnChannelNameDirectory() {
    ReadDeviceInfo();
    // Device name "Gate" and channel name "Yard" give "/Gate/Yard". The channel name may use the
    // whole rest of the block.
    SetDirectory(
        "/" + ReadTextField(deviceInfo_.data() + kDeviceName, kChannelName - kDeviceName) + "/" +
        ReadTextField(deviceInfo_.data() + kChannelName, deviceInfo_.size() - kChannelName));
}
