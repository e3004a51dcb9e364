#pragma once

// CIPCSysCfgDlg: the camera's time zone and NTP client, its clock set by hand, restart and
// factory reset, its firmware upload, and its version and mobile id. The frame writes the
// blocks and runs the commands.

#include <array>
#include <cstdint>

#include "ipcpages/IpcPage.h"
#include "winui/DateTimeCtrl.h"

namespace ipcpages {
inline constexpr std::size_t kCfgTimeZoneBytes = FindIpcConfig(IPC_CFG_GET_TIME_ZONE)->bytes;
inline constexpr std::size_t kCfgNtpBytes = FindIpcConfig(IPC_CFG_GET_NTP)->bytes;
inline constexpr std::size_t kCfgVersionBytes = FindIpcConfig(IPC_CFG_GET_VERSION)->bytes;
}  // namespace ipcpages

// The System tab's four blocks, end to end as the panel hands them.
struct IpcSystemBlocks {
    std::uint8_t timeZone[ipcpages::kCfgTimeZoneBytes];
    std::uint8_t ntp[ipcpages::kCfgNtpBytes];
    std::uint8_t version[ipcpages::kCfgVersionBytes];
    std::uint8_t deviceInfo[ipcpages::kCfgDeviceInfoBytes];
};
static_assert(sizeof(IpcSystemBlocks) == 384);

class CIPCSysCfgDlg : public CIpcPage {
public:
    static constexpr UINT IDD = 766;
    CIPCSysCfgDlg();

    void SetParamBlock(const std::uint8_t* block, std::size_t bytes) override;
    void FillControls() override;
    void SetDeviceId(std::int32_t deviceId) override { deviceId_ = deviceId; }
    void OnBtnSave();
    void OnBtnSetClock();
    void OnBtnRestart();
    void OnBtnFactoryReset();
    void OnBtnUpgrade();
    void OnUpgradeTimer();
    bool Upgrading() const { return upgrading_; }
    const IpcSystemBlocks& Blocks() const { return blocks_; }

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnNtpCheckClicked();
    afx_msg void OnBtnBrowse();
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    IpcSystemBlocks blocks_{};
    std::int32_t deviceId_ = 0;
    std::uint64_t fileSize_ = 0;
    std::int32_t deviceHandle_ = 0;
    int upgradeHandle_ = 0;
    bool upgrading_ = false;
    void EndUpgrade();
    CButtonST saveButton_;
    CButtonST clockButton_;
    CButtonST browseButton_;
    CButtonST upgradeButton_;
    CButtonST restartButton_;
    CButtonST resetButton_;
};
