/*
 * Shows what a camera reports about its storage card and drives a format of it. A query asks the
 * frame for the disk block, keeps a copy once two checks pass, and fills the texts and the
 * partition list from that copy. A format may start only when the list has a row, so a query has
 * to come first. From then on a one-second timer asks for the progress, and the run ends at 100,
 * on a negative value or after too long without movement. The formatting flag, the timer and the
 * disabled controls belong together and are released together.
 */
#include "ipcpages/DiskInfoPage.h"

#include <strings.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "byteorder/LittleEndian.h"
#include "ipcpages/IpcRecords.h"
#include "winui/ProgressCtrl.h"

using namespace ipcpages;

namespace {

// The disk information's fields the page shows.
constexpr std::size_t kDiskCount = 0;
constexpr std::size_t kFileSystem = 10;
constexpr std::size_t kPartitioned = 11;
constexpr std::size_t kDeviceName = 12;
constexpr std::size_t kDeviceNameBytes = 12;  // up to the size field
constexpr std::size_t kTotalSize = 24;
constexpr std::size_t kSlots = 32;
// One slot holds a number in byte 0 (0 marks an unused slot), the type in byte 1, the state in
// byte 2 and two 64-bit sizes at 8 and 16. Slot 3 therefore starts at 32 + 3 * 24 = 104.
constexpr std::size_t kSlotBytes = 24;
constexpr int kSlotCount = 4;

// Shared by every instance of the page, since the setter and getter are static.
std::atomic<int> formatStallMs{CIPCDiskInfoDlg::kDefaultFormatStallMs};

std::string FileSystemText(std::uint8_t value) {
    switch (value) {
        case 1:
            return "EXT3";
        case 2:
            return "FAT32";
        default:
            return CIpcPage::Lang(158);
    }
}

// State 2 matters beyond display: OnBtnFormat recognises it by this text and refuses to format. An
// unlisted state shows as an empty cell.
std::string StateText(std::uint8_t state) {
    switch (state) {
        case 0:
            return CIpcPage::Lang(168);
        case 1:
            return CIpcPage::Lang(167);
        case 2:
            return CIpcPage::Lang(169);
        default:
            return {};
    }
}

}  // namespace

BEGIN_MESSAGE_MAP(CIPCDiskInfoDlg, CIpcPage)
ON_BN_CLICKED(CIPCDiskInfoDlg::kQueryButton, &CIPCDiskInfoDlg::OnBtnQuery)
ON_BN_CLICKED(CIPCDiskInfoDlg::kFormatButton, &CIPCDiskInfoDlg::OnBtnFormat)
ON_WM_TIMER()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CIPCDiskInfoDlg::CIPCDiskInfoDlg() : CIpcPage(IDD, IpcLook::Grey) {}

void CIPCDiskInfoDlg::SetFormatStallMs(int milliseconds) {
    formatStallMs = milliseconds;
}

int CIPCDiskInfoDlg::FormatStallMs() {
    return formatStallMs;
}

// Searches for a part of the name, so "/dev/sda1" gives "IDE1(main)". The search is case-sensitive
// and the first row that matches wins.
std::string CIPCDiskInfoDlg::CardName(const std::string& deviceName) {
    static const std::pair<const char*, const char*> kNames[] = {
        {"sda", "IDE1(main)"}, {"sdb", "IDE2(main)"}, {"hda", "IDE1(main)"},
        {"hbd", "IDE2(main)"}, {"NAS", "NAS"},        {"sd0", "SD"},
    };
    for (const auto& [part, name] : kNames) {
        if (deviceName.find(part) != std::string::npos) {
            return name;
        }
    }
    return {};
}

// Divides by 2^30, so 1610612736 bytes become "1.50G". Even the largest 64-bit count gives only 15
// characters, well inside the buffer.
std::string CIPCDiskInfoDlg::SizeText(std::uint64_t bytes) {
    char text[48];
    std::snprintf(text, sizeof text, "%.2fG", static_cast<double>(bytes) / 1073741824.0);
    return text;
}

BOOL CIPCDiskInfoDlg::OnInitDialog() {
    CIpcPage::OnInitDialog();
    SetUpButton(queryButton_, kQueryButton, 274);
    SetUpButton(formatButton_, kFormatButton, 179);
    SetLabels({{1785, 172},
               {1786, 173},
               {1788, 174},
               {1790, 175},
               {1794, 175},
               {1792, 176},
               {1796, 177},
               {1797, 178}});
    FillCombo(kFileSystemList, {"FAT32"});
    FillCombo(kPartitionCountList, {"1"});
    SetComboSelection(kFileSystemList, 0);
    SetComboSelection(kPartitionCountList, 0);
    partitions_.SubclassDlgItem(kPartitionList, this);
    partitions_.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    // The first column has no width; ShowDiskInfo writes its values to columns 1 to 5, which are
    // the ones added below.
    partitions_.InsertColumn(0, "", LVCFMT_LEFT, 0);
    const std::pair<int, int> columns[] = {
        {160, 90}, {161, 100}, {162, 100}, {163, 110}, {164, 110}};
    int column = 1;
    for (const auto& [title, width] : columns) {
        partitions_.InsertColumn(column++, Lang(title).c_str(), LVCFMT_LEFT, width);
    }
    if (auto* progress = static_cast<CProgressCtrl*>(GetDlgItem(kProgress))) {
        progress->SetRange(0, 100);
    }
    ApplyPageFont();
    return TRUE;
}

// With the rows gone, OnBtnFormat answers with text 152 until a new query has filled the list
// again.
void CIPCDiskInfoDlg::FillControls() {
    if (m_hWnd == nullptr) {
        return;
    }
    partitions_.DeleteAllItems();
    for (int id : {kNameText, kSizeText, kFileSystemText, kPartitionedText}) {
        SetItemText(id, "");
    }
}

void CIPCDiskInfoDlg::ShowDiskInfo() {
    const std::uint8_t* disk = disk_.data();
    // The name ends at its terminator or at the size field, whichever comes first.
    const char* name = reinterpret_cast<const char*>(disk + kDeviceName);
    SetItemText(kNameText, CardName(std::string(name, strnlen(name, kDeviceNameBytes))));
    SetItemText(kSizeText, SizeText(le::LoadU64(disk + kTotalSize)));
    SetItemText(kFileSystemText, FileSystemText(disk[kFileSystem]));
    SetItemText(kPartitionedText, Lang(disk[kPartitioned] != 0 ? 155 : 156));
    partitions_.DeleteAllItems();
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const std::uint8_t* at = disk + kSlots + kSlotBytes * slot;
        if (at[0] == 0) {
            continue;
        }
        // Unused slots are skipped, so a row number can be lower than its slot number.
        const int row = partitions_.InsertItem(partitions_.GetItemCount(), "");
        partitions_.SetItemText(row, 1, std::to_string(at[0]).c_str());
        partitions_.SetItemText(row, 2, Lang(at[1] != 0 ? 165 : 166).c_str());
        partitions_.SetItemText(row, 3, StateText(at[2]).c_str());
        partitions_.SetItemText(row, 4, SizeText(le::LoadU64(at + 8)).c_str());
        partitions_.SetItemText(row, 5, SizeText(le::LoadU64(at + 16)).c_str());
    }
}

void CIPCDiskInfoDlg::OnBtnQuery() {
    ButtonGuard guard(*this, {kQueryButton, kFormatButton});
    IpcDiskInfoRequest request{};
    SendToFrame(WM_IPC_GET_DISK_INFO, &request);
    // Here a flag of 0 means failure, whereas the format request below reports failure with any
    // other value.
    if (request.Flag() == 0) {
        Box(181);
        return;
    }
    if (LoadI32(request.block + kDiskCount) < 1) {
        Box(4);
        return;
    }
    // Copied only after both checks, so a failed query leaves the last copy and what is shown from
    // it in place.
    std::memcpy(disk_.data(), request.block, disk_.size());
    ShowDiskInfo();
}

void CIPCDiskInfoDlg::OnBtnFormat() {
    EnableItems({kQueryButton, kFormatButton}, false);
    // A format that does not start leaves the page idle again.
    auto idle = [this](int textId) {
        if (textId != 0) {
            Box(textId);
        }
        EnableItems({kFileSystemList, kPartitionCountList, kQueryButton, kFormatButton}, true);
    };
    if (partitions_.GetItemCount() == 0) {
        idle(152);
        return;
    }
    // Only the first row decides.
    const CString state = partitions_.GetItemText(0, 3);
    // Compares the shown text, so it must be the same Lang entry that StateText returns for state
    // 2.
    if (strcasecmp(state.GetString(), Lang(169).c_str()) == 0) {
        idle(153);
        return;
    }
    SetProgress(0);
    if (!Confirm(170)) {
        idle(0);
        return;
    }
    EnableItems({kFileSystemList, kPartitionCountList}, false);
    IpcDiskFormatRequest request{};
    StoreI32(request.block, ComboSelection(kPartitionCountList));
    StoreI32(request.block + 8, disk_[kSlots + 1]);  // slot 0's type
    SendToFrame(WM_IPC_FORMAT_DISK, &request);
    if (request.Flag() != 0) {
        idle(157);
        return;
    }
    formatting_ = true;
    lastProgress_ = 0;
    // The stall time counts from here, so a format that never leaves 0 is also given up.
    lastMove_ = std::chrono::steady_clock::now();
    SetTimer(kFormatTimer, 1000, nullptr);
}

void CIPCDiskInfoDlg::OnTimer(UINT_PTR id) {
    if (id == kFormatTimer) {
        PollFormat();
    }
}

void CIPCDiskInfoDlg::PollFormat() {
    // A WM_TIMER message already waiting in the queue can still arrive after KillTimer, so a late
    // tick must not send another request.
    if (!formatting_) {
        KillTimer(kFormatTimer);
        return;
    }
    if (polling_) {
        return;  // a tick that came while the last request was still out
    }
    polling_ = true;
    IpcFormatStatusRequest request{};
    SendToFrame(WM_IPC_GET_FORMAT_STATUS, &request);
    polling_ = false;
    const int progress = request.Flag();
    SetProgress(progress);
    if (progress == 100) {
        EndFormat();
        Box(159);
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    // Any change restarts the stall time. With the default of 60000 ms, a value that stays at 40
    // for a minute ends the run, while a step to 41 gives it another minute. A negative value
    // falls through to the failure test even when it is new.
    if (progress != lastProgress_) {
        lastProgress_ = progress;
        lastMove_ = now;
        if (progress >= 0) {
            return;
        }
    }
    // A failed read or negative status, or the same progress for too long: the format
    // will not end by itself.
    const auto still = std::chrono::duration_cast<std::chrono::milliseconds>(now - lastMove_);
    if (progress < 0 || still.count() >= formatStallMs) {
        // The state is released before the message appears, so no tick can poll while the user
        // reads it.
        EndFormat();
        Box(157);
    }
}

void CIPCDiskInfoDlg::EndFormat() {
    KillTimer(kFormatTimer);
    formatting_ = false;
    EnableItems({kFileSystemList, kPartitionCountList, kQueryButton, kFormatButton}, true);
}

void CIPCDiskInfoDlg::SetProgress(int value) {
    if (auto* progress = static_cast<CProgressCtrl*>(GetDlgItem(kProgress))) {
        progress->SetPos(value);
    }
}

// Stops the ticks before the base class handles the destruction, so that no poll reaches controls
// that are going away.
void CIPCDiskInfoDlg::OnDestroy() {
    if (formatting_) {
        KillTimer(kFormatTimer);
        formatting_ = false;
    }
    CIpcPage::OnDestroy();
}
