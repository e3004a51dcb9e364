#pragma once

// CIPCDiskInfoDlg: a camera's SD card (name, size, file system, partitions) and its format,
// followed once a second until the camera reports it done. One of the frame's own pages;
// every request goes to the frame.

#include <array>
#include <chrono>
#include <string>

#include "controls/MyLsitCtrl.h"
#include "ipcpages/IpcPage.h"

class CIPCDiskInfoDlg : public CIpcPage {
public:
    static constexpr UINT IDD = 688;
    static constexpr int kQueryButton = 1684;
    static constexpr int kFormatButton = 1800;
    static constexpr int kFileSystemList = 1795;
    static constexpr int kPartitionCountList = 1250;
    static constexpr int kPartitionList = 1798;
    static constexpr int kProgress = 1801;
    static constexpr int kNameText = 1787;
    static constexpr int kSizeText = 1789;
    static constexpr int kFileSystemText = 1791;
    static constexpr int kPartitionedText = 1793;
    static constexpr UINT_PTR kFormatTimer = 1;
    static constexpr int kDefaultFormatStallMs = 60000;

    CIPCDiskInfoDlg();

    // How long a format may report the same progress before it counts as failed.
    static void SetFormatStallMs(int milliseconds);
    static int FormatStallMs();

    // Empties the partition list and the value texts; the kept copy stays.
    void FillControls() override;
    void OnBtnQuery();
    void OnBtnFormat();
    bool Formatting() const { return formatting_; }
    const std::array<std::uint8_t, ipcpages::kDiskInfoBytes>& Copy() const { return disk_; }

    // The name shown for a card's device name ("" when the table has none).
    static std::string CardName(const std::string& deviceName);
    // A byte count in GiB with two decimals and "G".
    static std::string SizeText(std::uint64_t bytes);

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void ShowDiskInfo();
    void PollFormat();
    // Leaves the formatting state: timer off, the four controls enabled.
    void EndFormat();
    void SetProgress(int value);

    std::array<std::uint8_t, ipcpages::kDiskInfoBytes> disk_{};
    bool formatting_ = false;
    bool polling_ = false;
    int lastProgress_ = 0;
    std::chrono::steady_clock::time_point lastMove_{};
    CMyLsitCtrl partitions_;
    CButtonST queryButton_;
    CButtonST formatButton_;
};
