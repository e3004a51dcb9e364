#pragma once

// The remote configuration frame: a device picker and the configuration pages.

#include <cstdint>

#include "recorderpages/CoverDlg.h"
#include "remotecfg/MotionDlg.h"
#include "winui/Dialog.h"

class CRemoteConfigTitle : public CDialog {
public:
    explicit CRemoteConfigTitle(CWnd* parent = nullptr);
    static constexpr UINT IDD = 354;

    void LayoutControls(std::int32_t extraWidth, std::int32_t extraHeight);
    void RefreshDeviceTree() { ++deviceTreeRefreshes_; }
    // Back to the motion-alarm page, which stops the editors' previews.
    void OnMotionAlarm();

    CMotionDlg& MotionPage() { return motion_; }
    CCoverDlg& CoverPage() { return cover_; }
    int DeviceTreeRefreshes() const { return deviceTreeRefreshes_; }
    int MotionAlarmShows() const { return motionAlarmShows_; }

protected:
    void OnOK() override {}
    void OnCancel() override {}

private:
    CMotionDlg motion_;
    CCoverDlg cover_;
    int deviceTreeRefreshes_ = 0;
    int motionAlarmShows_ = 0;
};
