/*
 * Shows and edits how a camera records to its own disks. The panel hands over one raw record
 * through SetParamBlock, and FillControls decodes it by fixed offsets into the settings controls
 * and the disk list. Saving builds a smaller record from the controls instead of editing blocks_,
 * while record, unmount and format go to the frame as separate commands. recordStarts_ links the
 * list to the record button: FillControls derives it from the disks, and OnRecord flips it once
 * the frame confirms.
 */
#include "ipcpages/StoragePage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ipcpages/IpcPageHelpers.h"
#include "ipcpages/IpcRecords.h"

using namespace ipcpages;

namespace {

constexpr int kModeList = 2353;
constexpr int kPackingEdit = 1802;
constexpr int kOverwriteCheck = 2402;
constexpr int kStreamList = 2354;

// Where each block sits in the panel's record.
constexpr std::size_t kPolicy = 0;
// The offsets add up the block sizes from the header: 12 bytes of policy, then 12 + 20 = 32 for
// the stream block and 32 + 24 = 56 for the disk list.
constexpr std::size_t kParam = 12;
constexpr std::size_t kStream = 32;
constexpr std::size_t kDisks = 56;

constexpr const char* kStartCaption = "开始录像";
constexpr const char* kStopCaption = "停止录像";

std::string DiskType(std::int32_t type) {
    switch (type) {
        case 0:
            return "SD卡";
        case 1:
            return "U盘";
        default:
            return "硬盘";
    }
}

std::string DiskState(std::int32_t state) {
    constexpr const char* kStates[] = {"正常", "未格式化", "错误", "S.M.A.R.T状态", "不匹配"};
    // The range test guards the table lookup: 2 gives 错误, while 5 or -1 falls back to 休眠.
    return state >= 0 && state < 5 ? kStates[state] : "休眠";
}

std::string Printed(const char* format, std::int32_t value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CIPCMobileDiskDlg, CIpcPage)
ON_BN_CLICKED(CIPCMobileDiskDlg::kSaveButton, &CIPCMobileDiskDlg::OnBtnSave)
ON_BN_CLICKED(CIPCMobileDiskDlg::kRecordButton, &CIPCMobileDiskDlg::OnRecord)
ON_BN_CLICKED(CIPCMobileDiskDlg::kUnmountButton, &CIPCMobileDiskDlg::OnUnmount)
ON_BN_CLICKED(CIPCMobileDiskDlg::kFormatButton, &CIPCMobileDiskDlg::OnFormat)
END_MESSAGE_MAP()

CIPCMobileDiskDlg::CIPCMobileDiskDlg() : CIpcPage(IDD, IpcLook::Dark) {}

void CIPCMobileDiskDlg::SetParamBlock(const std::uint8_t* block, std::size_t bytes) {
    // Clearing first leaves zeros, not bytes of the previous record, behind a block shorter than
    // blocks_; a longer one is cut to fit.
    blocks_.fill(0);
    std::memcpy(blocks_.data(), block, std::min(bytes, blocks_.size()));
}

BOOL CIPCMobileDiskDlg::OnInitDialog() {
    CIpcPage::OnInitDialog();
    SetUpButton(saveButton_, kSaveButton, 297);
    FillCombo(kModeList, {"不录像", "全实时录像", "非实时录像", "告警录像"});
    FillCombo(kStreamList, {"主码流", "子码流"});
    SetItemText(kRecordButton, kStartCaption);
    SetItemText(kUnmountButton, "卸载磁盘");
    SetItemText(kFormatButton, "格式化磁盘");
    disks_.SubclassDlgItem(kDiskList, this);
    disks_.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    // Column 0 has no width and holds the empty item label, so visible columns start at 1.
    // FillControls and OnFormat rely on these indices.
    disks_.InsertColumn(0, "", LVCFMT_LEFT, 0);
    const std::pair<const char*, int> columns[] = {{"磁盘ID", 55},    {"类型", 55},
                                                   {"容量", 100},     {"剩余空间", 100},
                                                   {"磁盘状态", 100}, {"录像状态", 100}};
    int column = 1;
    for (const auto& [title, width] : columns) {
        disks_.InsertColumn(column++, title, LVCFMT_LEFT, width);
    }
    ApplyPageFont();
    return TRUE;
}

void CIPCMobileDiskDlg::ShowRecordCaption() {
    SetItemText(kRecordButton, recordStarts_ ? kStartCaption : kStopCaption);
}

void CIPCMobileDiskDlg::FillControls() {
    if (m_hWnd == nullptr) {
        return;
    }
    SetChecked(kOverwriteCheck, LoadI32(blocks_.data() + kPolicy + 8) != 0);
    SetComboSelection(kModeList, LoadI32(blocks_.data() + kPolicy + 4));
    SetComboSelection(kStreamList, LoadI32(blocks_.data() + kStream + 4));
    SetItemText(kPackingEdit, std::to_string(LoadI32(blocks_.data() + kParam + 12)));

    disks_.DeleteAllItems();
    // The count sits at 60 and entries start at 64, 152 bytes apart, so the second is at 216. A
    // reported 20 is cut to 16, and -1 becomes 0.
    const std::int32_t reported = LoadI32(blocks_.data() + kDisks + 4);
    // The block holds 16 entries whatever count the camera reports.
    const int count = std::clamp<std::int32_t>(reported, 0, static_cast<std::int32_t>(kDiskSlots));
    bool recording = false;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* disk = blocks_.data() + kDisks + 8 + kDiskEntryBytes * i;
        disks_.InsertItem(i, "");
        disks_.SetItemText(i, 1, Printed("%2d", LoadI32(disk + 4)).c_str());
        disks_.SetItemText(i, 2, DiskType(LoadI32(disk + 8)).c_str());
        disks_.SetItemText(i, 3, Printed("%d", LoadI32(disk + 12)).c_str());
        disks_.SetItemText(i, 4, Printed("%d", LoadI32(disk + 16)).c_str());
        disks_.SetItemText(i, 5, DiskState(LoadI32(disk + 20)).c_str());
        disks_.SetItemText(i, 6, disk[25] != 0 ? "正在录像" : "空闲");
        // One busy disk is enough: flags 0, 1, 0 make recording true, and the button then offers
        // to stop.
        recording = recording || disk[25] != 0;
    }
    // The button offers what the camera is not doing now.
    recordStarts_ = !recording;
    ShowRecordCaption();
    if (count == 0) {
        Box(1104);
    }
}

void CIPCMobileDiskDlg::OnBtnSave() {
    ButtonGuard guard(*this, {kSaveButton});
    // The order differs from blocks_, where policy comes first: the packing value is read from 24
    // there but stored at 12 here. Each block opens with its own size, and bytes not stored below
    // go out as zero.
    std::array<std::uint8_t, kStorageSaveBytes> record{};
    // Parameter at 0, policy at 20, stream at 32.
    StoreI32(record.data(), static_cast<std::int32_t>(kStorageParamBytes));
    StoreI32(record.data() + 12, static_cast<std::int32_t>(TextToInt(ItemText(kPackingEdit))));
    StoreI32(record.data() + 20, static_cast<std::int32_t>(kStoragePolicyBytes));
    StoreI32(record.data() + 24, ComboSelection(kModeList));
    StoreI32(record.data() + 28, Checked(kOverwriteCheck) ? 1 : 0);
    StoreI32(record.data() + 32, static_cast<std::int32_t>(kStorageStreamBytes));
    StoreI32(record.data() + 36, ComboSelection(kStreamList));
    SendToFrame(WM_IPC_SET_STORAGE, record.data(), kStorageSave);
}

void CIPCMobileDiskDlg::OnRecord() {
    std::uint8_t reply[4] = {};
    SendToFrame(WM_IPC_SET_STORAGE, reply, recordStarts_ ? kStorageStart : kStorageStop);
    // The reply starts at zero, so unless the frame writes 1 the flag and caption stay as they
    // were.
    if (LoadI32(reply) == 1) {
        recordStarts_ = !recordStarts_;
        ShowRecordCaption();
    }
}

void CIPCMobileDiskDlg::OnUnmount() {
    SendToFrame(WM_IPC_SET_STORAGE, nullptr, kStorageUnmount);
}

void CIPCMobileDiskDlg::OnFormat() {
    // The search from -1 finds the first selected row, or gives -1 when none is selected, which
    // ends in an empty id and no request.
    const int row = disks_.GetNextItem(-1, LVNI_SELECTED);
    const std::string id = row >= 0 ? std::string(disks_.GetItemText(row, 1).Str()) : "";
    if (id.empty()) {
        return;
    }
    std::array<std::uint8_t, kStorageFormatBytes> request{};
    StoreI32(request.data(), static_cast<std::int32_t>(kStorageFormatBytes));
    StoreI32(request.data() + 4, static_cast<std::int32_t>(TextToInt(id)));
    SendToFrame(WM_IPC_SET_STORAGE, request.data(), kStorageFormat);
}
