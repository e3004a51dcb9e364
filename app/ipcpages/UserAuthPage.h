#pragma once

// CIPCUserAuthDlg: one of the camera's ten user slots (name, password, in use, rights, and
// the client IP and MAC it is bound to). The panel hands slot 0; choosing another slot reads
// it from the camera; the frame writes the block.

#include <array>
#include <optional>
#include <string>

#include "ipcpages/IpcPage.h"

namespace ipcpages {
inline constexpr std::size_t kCfgUserAuthBytes = FindIpcConfig(IPC_CFG_GET_USER_AUTH)->bytes;
}

// The value of two hexadecimal digits (either case); -1 when either is not one.
int ParseHexByte(const char* pair);
// Six hexadecimal pairs, each followed by ':' or a blank but the last; an empty text is the
// zero address. Nothing when the text is anything else.
std::optional<std::array<std::uint8_t, 6>> ParseMacText(const std::string& text);

class CIPCUserAuthDlg : public CIpcPage {
public:
    static constexpr UINT IDD = 765;
    CIPCUserAuthDlg();

    void SetParamBlock(const std::uint8_t* block, std::size_t bytes) override;
    void FillControls() override;
    void OnBtnSave();
    const std::array<std::uint8_t, ipcpages::kCfgUserAuthBytes>& Block() const { return block_; }

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnUserIndexChanged();
    afx_msg void OnEnableUserClicked();
    void EnableRightControls(bool on);
    DECLARE_MESSAGE_MAP()

private:
    std::int32_t Slot() const;
    std::array<std::uint8_t, ipcpages::kCfgUserAuthBytes> block_{};
    CButtonST saveButton_;
};
