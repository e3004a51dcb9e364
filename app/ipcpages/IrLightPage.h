#pragma once

// CIPCIRControlDlg: the camera's infrared lights: work mode, switching thresholds,
// brightness, standby with its power and waiting time, and the measured illuminance.

#include "ipcpages/IpcParamPage.h"

namespace ipcpages {

// Which lists a work mode entry enables (-1: no choice).
struct IrWorkModeRule {
    bool thresholds;
    bool brightness;
};
IrWorkModeRule IrWorkModeRuleOf(int mode);
// Standby power and waiting time: enabled in every state but entry 0 (off).
inline bool IrStandbyEnables(int standby) {
    return standby != 0;
}
// Waiting time list entry ↔ seconds: "3" to "999".
inline constexpr int kIrFirstWaitSeconds = 3;
inline constexpr int kIrLastWaitSeconds = 999;
inline int IrWaitEntry(int seconds) {
    return seconds >= kIrFirstWaitSeconds && seconds <= kIrLastWaitSeconds
               ? seconds - kIrFirstWaitSeconds
               : -1;
}
inline int IrWaitSeconds(int entry) {
    return entry + kIrFirstWaitSeconds;
}

}  // namespace ipcpages

class CIPCIRControlDlg : public CIpcParamPage {
public:
    static constexpr UINT IDD = 734;
    CIPCIRControlDlg();

    void FillControls() override;
    void OnBtnQuery();
    void OnBtnSave();

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnWorkModeChanged();
    afx_msg void OnStandbyChanged();
    DECLARE_MESSAGE_MAP()

private:
    CButtonST queryButton_;
    CButtonST saveButton_;
};
