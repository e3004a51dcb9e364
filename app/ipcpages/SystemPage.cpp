/*
 * Edits a camera's time zone, NTP client and clock, restarts or resets it, and uploads firmware.
 * SetParamBlock stores four packed blocks and FillControls shows them; OnBtnSave builds a fresh
 * record of zone and NTP from the controls and sends it to the frame, as the clock and restart
 * commands are sent too. The upload bypasses the frame: OnBtnUpgrade opens a handle through the
 * CORVANE library and starts a one-second timer, and OnUpgradeTimer polls until the file is
 * through or fails. upgrading_ tells whether that handle is open, so an upload must be closed
 * before the page goes idle or is destroyed.
 */
#include "ipcpages/SystemPage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "byteorder/LittleEndian.h"
#include "controls/MessageBoxDlg.h"
#include "core/DeviceManager.h"
#include "corvane/Corvane.h"
#include "ipcpages/IpcPageHelpers.h"
#include "winui/ComboBox.h"
#include "winui/FileDialog.h"
#include "winui/ProgressCtrl.h"

using namespace ipcpages;

namespace {

constexpr int kZoneList = 2419;
constexpr int kNtpCheck = 2418;
constexpr int kServerEdit = 1802;
constexpr int kPortEdit = 1803;
constexpr int kIntervalEdit = 1804;
constexpr int kPathEdit = 1805;
constexpr int kVersionText = 2415;
constexpr int kMobileIdText = 2417;
constexpr int kSaveButton = 2409;
constexpr int kClockButton = 2345;
constexpr int kDatePicker = 1808;
constexpr int kTimePicker = 1810;
constexpr int kRestartButton = 2348;
constexpr int kResetButton = 2350;
constexpr int kBrowseButton = 2346;
constexpr int kUpgradeButton = 2347;
constexpr int kProgress = 2413;

constexpr UINT_PTR kUpgradeTimer = 1;
// Upload progress is counted in blocks of this size, so a 2560000-byte file gives the bar a range
// of 100.
constexpr std::uint64_t kUpgradeBlockBytes = 25600;

constexpr int kFirstZoneString = 512;
constexpr int kZoneCount = 34;

constexpr std::size_t kZoneOffset = 4;
// Offsets count from the start of the block they belong to, which is why zone and server can both
// be 4: the first four bytes of each of these two blocks carry its size.
constexpr std::size_t kServerOffset = 4;
constexpr std::size_t kServerBytes = 64;
constexpr std::size_t kIntervalOffset = 68;
constexpr std::size_t kNtpOnOffset = 70;
constexpr std::size_t kNtpPortOffset = 74;
constexpr std::size_t kVersionTextBytes = 32;
constexpr std::size_t kMobileIdOffset = 92;

}  // namespace

BEGIN_MESSAGE_MAP(CIPCSysCfgDlg, CIpcPage)
ON_BN_CLICKED(kNtpCheck, &CIPCSysCfgDlg::OnNtpCheckClicked)
ON_BN_CLICKED(kSaveButton, &CIPCSysCfgDlg::OnBtnSave)
ON_BN_CLICKED(kClockButton, &CIPCSysCfgDlg::OnBtnSetClock)
ON_BN_CLICKED(kRestartButton, &CIPCSysCfgDlg::OnBtnRestart)
ON_BN_CLICKED(kResetButton, &CIPCSysCfgDlg::OnBtnFactoryReset)
ON_BN_CLICKED(kBrowseButton, &CIPCSysCfgDlg::OnBtnBrowse)
ON_BN_CLICKED(kUpgradeButton, &CIPCSysCfgDlg::OnBtnUpgrade)
ON_WM_TIMER()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CIPCSysCfgDlg::CIPCSysCfgDlg() : CIpcPage(IDD, IpcLook::Dark) {}

void CIPCSysCfgDlg::SetParamBlock(const std::uint8_t* block, std::size_t bytes) {
    // Only the last block is cleared, so a record that ends early leaves zeros there instead of an
    // earlier mobile id. The other three keep their earlier bytes wherever the copy does not
    // reach.
    std::memset(blocks_.deviceInfo, 0, sizeof blocks_.deviceInfo);
    std::memcpy(&blocks_, block, std::min(bytes, sizeof blocks_));
}

BOOL CIPCSysCfgDlg::OnInitDialog() {
    CIpcPage::OnInitDialog();
    SetUpButton(saveButton_, kSaveButton, 297);
    SetUpButton(clockButton_, kClockButton, 297);
    SetUpButton(browseButton_, kBrowseButton, 296);
    SetUpButton(upgradeButton_, kUpgradeButton, 853);
    SetUpButton(restartButton_, kRestartButton, 0, true);
    SetUpButton(resetButton_, kResetButton, 0, true);
    SetItemText(kRestartButton, "重启服务器");
    SetItemText(kResetButton, "恢复出厂设置");
    if (CWnd* progress = GetDlgItem(kProgress); progress != nullptr) {
        progress->ShowWindow(SW_HIDE);
    }
    if (auto* zones = static_cast<CComboBox*>(GetDlgItem(kZoneList)); zones != nullptr) {
        // The list position is itself the zone value in the record: 0 shows string 512 and 33
        // shows string 545. Adding or reordering entries changes what a save sends.
        for (int i = 0; i < kZoneCount; ++i) {
            zones->AddString(CString(Lang(kFirstZoneString + i).c_str()));
        }
    }
    // 63 characters leave one byte of the 64-byte server field free.
    LimitEdit(kServerEdit, static_cast<int>(kServerBytes) - 1);
    // The zone list has to be filled before this call, because selecting a zone needs its entry to
    // exist.
    FillControls();
    ApplyPageFont();
    return TRUE;
}

void CIPCSysCfgDlg::FillControls() {
    fileSize_ = 0;
    if (m_hWnd == nullptr) {
        return;
    }
    SetComboSelection(kZoneList,
                      static_cast<std::int32_t>(le::LoadU32(blocks_.timeZone + kZoneOffset)));
    const bool ntp = blocks_.ntp[kNtpOnOffset] != 0;
    SetChecked(kNtpCheck, ntp);
    EnableItems({kServerEdit, kPortEdit, kIntervalEdit}, ntp);
    SetItemText(kServerEdit, ReadTextField(blocks_.ntp + kServerOffset, kServerBytes));
    SetItemText(kPortEdit, std::to_string(le::LoadU16(blocks_.ntp + kNtpPortOffset)));
    SetItemText(kIntervalEdit, std::to_string(le::LoadU16(blocks_.ntp + kIntervalOffset)));
    // The second 32-byte text comes first: with A stored at 0 and B at 32, the page shows B-A.
    SetItemText(kVersionText,
                ReadTextField(blocks_.version + kVersionTextBytes, kVersionTextBytes) + "-" +
                    ReadTextField(blocks_.version, kVersionTextBytes));
    SetItemText(kMobileIdText, ReadTextField(blocks_.deviceInfo + kMobileIdOffset,
                                             sizeof blocks_.deviceInfo - kMobileIdOffset));
}

void CIPCSysCfgDlg::OnNtpCheckClicked() {
    // This changes just which edits accept input; the camera hears of the new state at the next
    // save.
    EnableItems({kServerEdit, kPortEdit, kIntervalEdit}, Checked(kNtpCheck));
}

void CIPCSysCfgDlg::OnBtnSave() {
    ButtonGuard guard(*this, {kSaveButton});
    std::array<std::uint8_t, kCfgTimeZoneBytes + kCfgNtpBytes> record{};
    std::uint8_t* zone = record.data();
    std::uint8_t* ntp = record.data() + kCfgTimeZoneBytes;
    le::StoreU32(zone, kCfgTimeZoneBytes);
    le::StoreU32(zone + kZoneOffset, static_cast<std::uint32_t>(ComboSelection(kZoneList)));
    le::StoreU32(ntp, kCfgNtpBytes);
    const bool on = Checked(kNtpCheck);
    ntp[kNtpOnOffset] = on ? 1 : 0;
    // With NTP off, the server, port and interval go out as zeros, whatever the disabled edits
    // still show.
    if (on) {
        WriteTextField(ntp + kServerOffset, kServerBytes, ItemText(kServerEdit));
        le::StoreU16(ntp + kNtpPortOffset,
                     static_cast<std::uint16_t>(TextToInt(ItemText(kPortEdit))));
        le::StoreU16(ntp + kIntervalOffset,
                     static_cast<std::uint16_t>(TextToInt(ItemText(kIntervalEdit))));
    }
    SendToFrame(WM_IPC_SET_SYSTEM, record.data(), IPC_CFG_SET_TIME_ZONE);
}

void CIPCSysCfgDlg::OnBtnSetClock() {
    ButtonGuard guard(*this, {kClockButton});
    SYSTEMTIME date{};
    SYSTEMTIME time{};
    if (auto* picker = static_cast<CDateTimeCtrl*>(GetDlgItem(kDatePicker)); picker != nullptr) {
        picker->GetTime(&date);
    }
    if (auto* picker = static_cast<CDateTimeCtrl*>(GetDlgItem(kTimePicker)); picker != nullptr) {
        picker->GetTime(&time);
    }
    // The date comes from one picker and the time of day from the other, so the date picker's
    // year, month and day replace those in the time picker's result.
    time.wYear = date.wYear;
    time.wMonth = date.wMonth;
    time.wDay = date.wDay;
    std::uint8_t record[16];
    const WORD fields[8] = {time.wYear, time.wMonth,  time.wDayOfWeek, time.wDay,
                            time.wHour, time.wMinute, time.wSecond,    time.wMilliseconds};
    // Eight little-endian words in SYSTEMTIME order fill the 16 bytes completely: the year lands
    // at 0 and the hour at 8.
    for (int i = 0; i < 8; ++i) {
        le::StoreU16(record + 2 * i, fields[i]);
    }
    SendToFrame(WM_IPC_SET_SYSTEM, record, IPC_CFG_SET_CLOCK);
}

void CIPCSysCfgDlg::OnBtnRestart() {
    ButtonGuard guard(*this, {kRestartButton});
    SendToFrame(WM_IPC_SET_SYSTEM, nullptr, IPC_CFG_RESTART);
}

void CIPCSysCfgDlg::OnBtnFactoryReset() {
    ButtonGuard guard(*this, {kResetButton});
    SendToFrame(WM_IPC_SET_SYSTEM, nullptr, IPC_CFG_FACTORY_RESET);
}

void CIPCSysCfgDlg::OnBtnBrowse() {
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY,
                       "Upgrade Files (*.tar)|*.tar|All Files (*.*)|*.*||", this);
    if (dialog.DoModal() == IDOK) {
        // Choosing a file just fills the edit. OnBtnUpgrade reads the path back from there, so the
        // edit is the single source of the path.
        SetItemText(kPathEdit, std::string(dialog.GetPathName().GetString()));
    }
}

// ---- firmware upload ----

void CIPCSysCfgDlg::OnBtnUpgrade() {
    // The same button starts and stops an upload; upgrading_ decides which.
    if (upgrading_) {  // Stop
        if (deviceId_ != 0) {
            CORVANE::CORVANE_CloseUpgradeHandle(deviceHandle_, upgradeHandle_);
        }
        EndUpgrade();
        return;
    }
    const std::string path = ItemText(kPathEdit);
    if (path.empty()) {
        return;
    }
    // The stream opens at its end so that tellg gives the size. It serves to check and measure the
    // file, while the library receives the path and not the stream.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) {
        return;
    }
    fileSize_ = static_cast<std::uint64_t>(file.tellg());
    auto* progress = static_cast<CProgressCtrl*>(GetDlgItem(kProgress));
    if (progress != nullptr) {
        progress->SetRange(0, static_cast<short>(fileSize_ / kUpgradeBlockBytes));
        progress->SetPos(0);
        progress->SetStep(1);
    }
    const std::int32_t loginId = Manager().GetLoginId(deviceId_);
    if (loginId <= 0) {
        return;
    }
    deviceHandle_ = Manager().GetDeviceHandle(deviceId_);
    upgradeHandle_ = CORVANE::CORVANE_Upgrade(deviceHandle_, loginId, path.c_str());
    if (upgradeHandle_ <= 0) {
        // Refused: the page stays idle rather than showing a Stop that stops nothing.
        upgradeHandle_ = 0;
        Box(128);
        return;
    }
    // The flag is set once the handle is known to be valid, because the timer, the Stop branch and
    // OnDestroy take it to mean that there is a handle to use.
    upgrading_ = true;
    SetTimer(kUpgradeTimer, 1000, nullptr);
    if (progress != nullptr) {
        progress->ShowWindow(SW_SHOW);
    }
    EnableItems({kBrowseButton}, false);
    SetItemText(kUpgradeButton, Lang(311));
}

void CIPCSysCfgDlg::OnTimer(UINT_PTR id) {
    if (id == kUpgradeTimer) {
        OnUpgradeTimer();
    }
}

void CIPCSysCfgDlg::OnUpgradeTimer() {
    if (!upgrading_) {
        return;
    }
    const int blocks = CORVANE::CORVANE_GetUpgradeProgress(deviceHandle_, upgradeHandle_);
    // The upload runs while the blocks sent cover less than the file: for 60000 bytes, 2 blocks
    // (51200) keep polling and 3 (76800) finish. Widening before the multiplication matters, as an
    // int would overflow past 83886 blocks.
    if (blocks >= 0 && static_cast<std::uint64_t>(blocks) * kUpgradeBlockBytes < fileSize_) {
        if (auto* progress = static_cast<CProgressCtrl*>(GetDlgItem(kProgress))) {
            progress->SetPos(blocks);
            progress->StepIt();
        }
        return;
    }
    // The timer must stop before a message appears. A modal box still dispatches timer messages,
    // and on success upgrading_ stays true until the box closes, so a further tick would enter
    // this method again.
    KillTimer(kUpgradeTimer);
    CORVANE::CORVANE_CloseUpgradeHandle(deviceHandle_, upgradeHandle_);
    deviceHandle_ = 0;
    upgradeHandle_ = 0;
    if (blocks < 0) {
        // The page returns to idle before the failure message, so the button already offers a new
        // upload behind it.
        EndUpgrade();
        Box(128);
        return;
    }
    CMessageBoxDlg(CString(Lang(714).c_str()), CString(Lang(854).c_str()), nullptr).DoModal();
    if (auto* progress = static_cast<CProgressCtrl*>(GetDlgItem(kProgress))) {
        progress->SetPos(0);
    }
    EnableItems({kBrowseButton}, true);
    SetItemText(kUpgradeButton, Lang(853));
    upgrading_ = false;
}

// Resets the controls and the flag but does not close the library handle; callers do that first.
// Stopping a timer that has already ended does no harm, so the failure path may call this after
// its own KillTimer.
void CIPCSysCfgDlg::EndUpgrade() {
    KillTimer(kUpgradeTimer);
    if (CWnd* progress = GetDlgItem(kProgress); progress != nullptr) {
        progress->ShowWindow(SW_HIDE);
    }
    EnableItems({kBrowseButton}, true);
    SetItemText(kUpgradeButton, Lang(853));
    upgrading_ = false;
}

void CIPCSysCfgDlg::OnDestroy() {
    if (upgrading_) {  // an upload the page no longer follows
        // Closing comes before the base class handles the message, while the window that owns the
        // timer still exists.
        CORVANE::CORVANE_CloseUpgradeHandle(deviceHandle_, upgradeHandle_);
        KillTimer(kUpgradeTimer);
        upgrading_ = false;
    }
    CIpcPage::OnDestroy();
}
