#pragma once

// CCIPCIspDome: the picture of a dome camera (wide dynamic range, day and night, white
// balance, backlight compensation, exposure, mirror, noise reduction), one byte each of its
// 12-byte parameter block. Which controls are enabled follows the values shown; a 500 ms
// timer turns slider positions into shutter times, f-numbers and gains.

#include <string>

#include "ipcpages/IpcParamPage.h"

namespace ipcpages {

enum class DomeStep { Shutter, Iris, Gain };
// The text of a slider position; empty where the table has no row.
std::string DomeStepText(DomeStep kind, int position);
// The exposure mode's caption and slider that are enabled: one of the three or none
// (mode 0; a mode above 3 changes nothing, reported as `changes` false).
struct DomeExposureRule {
    bool changes;
    bool shutter, iris, gain;
};
DomeExposureRule DomeExposureRuleOf(int mode);

}  // namespace ipcpages

class CCIPCIspDome : public CIpcParamPage {
public:
    static constexpr UINT IDD = 733;
    static constexpr UINT_PTR kMirrorTimer = 1;
    CCIPCIspDome();

    void FillControls() override;
    void OnBtnQuery();
    void OnBtnSave();
    std::vector<std::uint8_t> BuildBlock() const;

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnDestroy();
    afx_msg void OnWideDynamicRange();
    afx_msg void OnBacklight();
    afx_msg void OnNoiseReduction();
    afx_msg void OnWhiteBalanceChanged();
    afx_msg void OnExposureModeChanged();
    DECLARE_MESSAGE_MAP()

private:
    void SetPair(int on, int off, bool isOn);
    void ApplyExposureRule(int mode);

    CButtonST queryButton_;
    CButtonST saveButton_;
};
