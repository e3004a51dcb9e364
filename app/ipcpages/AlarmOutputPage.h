#pragma once

// CIPCAlarmOutputDlg: names of the camera's four alarm outputs, and its relay switched the
// moment the box is clicked. The panel hands it the 148-byte output block followed by the
// 12-byte relay-state block; the frame writes either.

#include <array>

#include "ipcpages/IpcPage.h"

namespace ipcpages {
inline constexpr std::size_t kCfgAlarmOutputBytes = 148;
inline constexpr std::size_t kCfgRelayStateBytes = 12;
}  // namespace ipcpages

class CIPCAlarmOutputDlg : public CIpcPage {
public:
    static constexpr UINT IDD = 760;
    static constexpr int kRelayCheck = 2325;
    static constexpr int kSaveButton = 2326;
    static constexpr int kNameEdits[4] = {1802, 1804, 1805, 1806};
    CIPCAlarmOutputDlg();

    void SetParamBlock(const std::uint8_t* block, std::size_t bytes) override;
    void FillControls() override;
    void OnBtnSave();
    const std::array<std::uint8_t, ipcpages::kCfgAlarmOutputBytes>& Outputs() const {
        return outputs_;
    }

protected:
    BOOL OnInitDialog() override;
    void OnShown() override {}
    afx_msg void OnRelayClicked();
    DECLARE_MESSAGE_MAP()

private:
    std::array<std::uint8_t, ipcpages::kCfgAlarmOutputBytes> outputs_{};
    std::array<std::uint8_t, ipcpages::kCfgRelayStateBytes> relay_{};
    CButtonST saveButton_;
};
