#pragma once

// CIPCNetWorkCfgDlg: the camera's wired network settings (ports, DHCP, addresses, DNS) of the
// 1412-byte network block. Saving asks first, since it may cut the connection; the frame
// writes the block.

#include <array>

#include "ipcpages/IpcPage.h"

class CIPCNetWorkCfgDlg : public CIpcPage {
public:
    static constexpr UINT IDD = 680;
    CIPCNetWorkCfgDlg();

    void SetParamBlock(const std::uint8_t* block, std::size_t bytes) override;
    void FillControls() override;
    void OnBtnSave();
    const std::array<std::uint8_t, ipcpages::kCfgNetworkBytes>& Block() const { return block_; }

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnDhcpClicked();
    DECLARE_MESSAGE_MAP()

private:
    std::array<std::uint8_t, ipcpages::kCfgNetworkBytes> block_{};
    CButtonST queryButton_;
    CButtonST saveButton_;
};
