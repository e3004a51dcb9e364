#pragma once

// CIPCDdnsDlg: the camera's DDNS parameter block (524 bytes), a page only the frame holds.
// It reads through the frame and writes the block straight to the camera.

#include <array>

#include "ipcpages/IpcPage.h"

class CIPCDdnsDlg : public CIpcPage {
public:
    static constexpr UINT IDD = 720;
    CIPCDdnsDlg();

    void FillControls() override;
    void OnBtnQuery();
    void OnBtnSave();
    const std::array<std::uint8_t, ipcpages::kParamDdnsBytes>& Block() const { return block_; }

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnDdnsClicked();
    DECLARE_MESSAGE_MAP()

private:
    std::array<std::uint8_t, ipcpages::kParamDdnsBytes> block_{};
    CButtonST queryButton_;
    CButtonST saveButton_;
};
