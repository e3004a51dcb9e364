#pragma once

// CIPCAudioCfgDlg: the camera's audio, shown as the fixed values the camera works with
// (8000 Hz, 16 bit, G.711 A-law); Save writes the one block that selects them.

#include "ipcpages/IpcParamPage.h"

class CIPCAudioCfgDlg : public CIpcParamPage {
public:
    static constexpr UINT IDD = 722;
    CIPCAudioCfgDlg();

    // What every save writes: zero but byte 2.
    static std::vector<std::uint8_t> FixedBlock();
    void FillControls() override;
    void OnBtnQuery();
    void OnBtnSave();

protected:
    BOOL OnInitDialog() override;
    DECLARE_MESSAGE_MAP()

private:
    CButtonST queryButton_;
    CButtonST saveButton_;
};
