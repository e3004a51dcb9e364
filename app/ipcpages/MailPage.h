#pragma once

// CIPCMailDlg: the camera's e-mail settings (1520-byte block). Its save checks every field
// and replaces the camera's whole block with what the page shows.

#include <array>

#include "ipcpages/IpcPage.h"

class CIPCMailDlg : public CIpcPage {
public:
    static constexpr UINT IDD = 721;
    CIPCMailDlg();

    void SetParamBlock(const std::uint8_t* block, std::size_t bytes) override;
    void FillControls() override;
    void OnBtnSave();
    const std::array<std::uint8_t, ipcpages::kCfgSmtpBytes>& Block() const { return block_; }

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnMailClicked();
    DECLARE_MESSAGE_MAP()

private:
    void EnableMail(bool on);

    std::array<std::uint8_t, ipcpages::kCfgSmtpBytes> block_{};
    CButtonST queryButton_;
    CButtonST saveButton_;
};
