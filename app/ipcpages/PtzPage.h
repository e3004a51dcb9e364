#pragma once

// CIPCPTZCfgDlg: how the camera drives its PTZ head over the serial port (84-byte block):
// protocol, address, baud rate, parity, data and stop bits. Its cruise list opens the route
// dialog of the line double-clicked. Bytes the page does not show go back as received.

#include <array>
#include <string>

#include "controls/MyLsitCtrl.h"
#include "ipcpages/IpcPage.h"

namespace ipcpages {
// The serial PTZ block, read and written whole.
using IpcPtzSerialBlock = std::array<std::uint8_t, kCfgPtzBytes>;
// The PTZ protocols a camera offers, in list order.
inline constexpr const char* kPtzProtocols[] = {
    "ABK-2007",
    "JABSCO-d",
    "Panassonic_860",
    "Panassonic_CSR660_400_300",
    "PELCO-D(ZT)",
    "pelco-d",
    "PELCO-D_AB",
    "PELCO-P(Panassonic)",
    "pelco-p(WJ)",
    "pelco-p",
    "Philips(TC8560-TC700)",
    "SAMSUNG-641",
    "Sony EVI-D100",
};
}  // namespace ipcpages

class CIPCPTZCfgDlg : public CIpcPage {
public:
    static constexpr UINT IDD = 682;
    static constexpr int kCruiseList = 2288;
    CIPCPTZCfgDlg();

    void SetParamBlock(const std::uint8_t* block, std::size_t bytes) override;
    void FillControls() override;
    void OnBtnSave();
    void OnBtnQuery();
    const ipcpages::IpcPtzSerialBlock& Block() const { return block_; }

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnCruiseDblClk(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    ipcpages::IpcPtzSerialBlock block_{};
    std::array<std::uint8_t, ipcpages::kCfgCruiseBytes> cruise_{};
    int cruiseRow_ = -1;
    CMyLsitCtrl cruiseList_;
    CButtonST saveButton_;
    CButtonST queryButton_;
};
