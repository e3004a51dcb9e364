#pragma once

// CIPCFtpDlg: the camera's FTP upload (172-byte block). The panel reads the block; a save
// builds a new block from zero and the frame writes it. The directory buttons compose the
// directory from the camera's device and channel names.

#include <array>

#include "ipcpages/IpcPage.h"

class CIPCFtpDlg : public CIpcPage {
public:
    static constexpr UINT IDD = 729;
    CIPCFtpDlg();

    void SetParamBlock(const std::uint8_t* block, std::size_t bytes) override;
    void FillControls() override;
    void OnBtnSave();
    const std::array<std::uint8_t, ipcpages::kCfgFtpBytes>& Block() const { return block_; }

protected:
    BOOL OnInitDialog() override;
    // Only the panel fills it.
    void OnShown() override {}
    afx_msg void OnEnableClicked();
    afx_msg void OnDeviceNameDirectory();
    afx_msg void OnChannelNameDirectory();
    DECLARE_MESSAGE_MAP()

private:
    void EnableFields(bool on);
    void ReadDeviceInfo();
    void SetDirectory(const std::string& text);

    std::array<std::uint8_t, ipcpages::kCfgFtpBytes> block_{};
    std::array<std::uint8_t, ipcpages::kCfgDeviceInfoBytes> deviceInfo_{};
    CButtonST saveButton_;
    CButtonST refreshButton_;
};
