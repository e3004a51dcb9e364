#pragma once

// CIPCUpnpCfgDlg: the camera's UPnP port mapping (72-byte block). Its save builds the block
// from zero; Enter and Esc hide it.

#include <array>

#include "ipcpages/IpcPage.h"

class CIPCUpnpCfgDlg : public CIpcPage {
public:
    static constexpr UINT IDD = 754;
    CIPCUpnpCfgDlg();

    void SetParamBlock(const std::uint8_t* block, std::size_t bytes) override;
    void FillControls() override;
    void OnBtnSave();
    const std::array<std::uint8_t, ipcpages::kCfgUpnpBytes>& Block() const { return block_; }

protected:
    BOOL OnInitDialog() override;
    bool KeepsDialogDefault() const override { return true; }
    // Only the panel fills it.
    void OnShown() override {}
    afx_msg void OnUpnpClicked();
    DECLARE_MESSAGE_MAP()

private:
    void EnableMapping(bool on);

    std::array<std::uint8_t, ipcpages::kCfgUpnpBytes> block_{};
    CButtonST saveButton_;
};
