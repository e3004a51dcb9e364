#pragma once

// CIPCIspCfgDlg: the camera's picture (levels, exposure, video standard, mirror, white
// balance, noise reduction, scene) of its 32-byte image parameter block. The number boxes
// only mirror the sliders, on a 500 ms timer.

#include "ipcpages/IpcParamPage.h"

class CIPCIspCfgDlg : public CIpcParamPage {
public:
    static constexpr UINT IDD = 725;
    static constexpr UINT_PTR kMirrorTimer = 1;
    CIPCIspCfgDlg();

    void FillControls() override;
    void OnBtnQuery();
    void OnBtnSave();
    // The block the controls give.
    std::vector<std::uint8_t> BuildBlock() const;

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    CButtonST queryButton_;
    CButtonST saveButton_;
};
