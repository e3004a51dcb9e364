#include "devices/DeviceManageDlg.h"

CDeviceManageDlg::CDeviceManageDlg(CWnd* parent) : CDialog(IDD, parent) {}

void CDeviceManageDlg::LayoutControls(std::int32_t, std::int32_t) {}

BOOL CDeviceManageDlg::TakeDevicesChanged() {
    const bool changed = devicesChanged_;
    devicesChanged_ = false;
    return changed ? TRUE : FALSE;
}

BOOL CDeviceManageDlg::TakeGroupsChanged() {
    const bool changed = groupsChanged_;
    groupsChanged_ = false;
    return changed ? TRUE : FALSE;
}
