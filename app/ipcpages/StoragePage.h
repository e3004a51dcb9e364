#pragma once

// CIPCMobileDiskDlg: how the camera records onto its own disks (policy, packing time and
// stream blocks), its disk list, and the record, unmount and format commands, all sent to the
// frame with WM_IPC_SET_STORAGE and an operation selector.

#include <array>

#include "controls/MyLsitCtrl.h"
#include "ipcpages/IpcPage.h"

namespace ipcpages {
// The panel's record: policy 12, parameter 20, stream 24, disk list 2440 bytes, end to end.
inline constexpr std::size_t kStoragePolicyBytes = 12;
inline constexpr std::size_t kStorageParamBytes = 20;
inline constexpr std::size_t kStorageStreamBytes = 24;
inline constexpr std::size_t kDiskListBytes = 2440;
inline constexpr std::size_t kIpcStorageBlocksBytes =
    kStoragePolicyBytes + kStorageParamBytes + kStorageStreamBytes + kDiskListBytes;
inline constexpr std::size_t kStorageSaveBytes = 56;
inline constexpr std::size_t kStorageFormatBytes = 40;
inline constexpr std::size_t kDiskSlots = 16;
inline constexpr std::size_t kDiskEntryBytes = 152;
enum StorageOperation : int {
    kStorageSave = 0,
    kStorageStart,
    kStorageStop,
    kStorageUnmount,
    kStorageFormat
};
}  // namespace ipcpages

class CIPCMobileDiskDlg : public CIpcPage {
public:
    static constexpr UINT IDD = 763;
    static constexpr int kDiskList = 2346;
    static constexpr int kRecordButton = 2345;
    static constexpr int kUnmountButton = 2347;
    static constexpr int kFormatButton = 2348;
    static constexpr int kSaveButton = 2344;
    CIPCMobileDiskDlg();

    void SetParamBlock(const std::uint8_t* block, std::size_t bytes) override;
    void FillControls() override;
    void OnBtnSave();
    // True when the record button starts recording.
    bool RecordStarts() const { return recordStarts_; }

protected:
    BOOL OnInitDialog() override;
    // Only the panel fills it.
    void OnShown() override {}
    afx_msg void OnRecord();
    afx_msg void OnUnmount();
    afx_msg void OnFormat();
    DECLARE_MESSAGE_MAP()

private:
    void ShowRecordCaption();

    std::array<std::uint8_t, ipcpages::kIpcStorageBlocksBytes> blocks_{};
    bool recordStarts_ = false;
    CMyLsitCtrl disks_;
    CButtonST saveButton_;
};
