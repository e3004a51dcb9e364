#pragma once

// The device management page. Every edit of areas, devices and channels raises the devices
// flag, every group edit the groups flag; the main window takes them to refresh its trees.

#include <cstdint>

#include "winui/Dialog.h"

class CDeviceManageDlg : public CDialog {
public:
    explicit CDeviceManageDlg(CWnd* parent = nullptr);
    static constexpr UINT IDD = 319;

    void LayoutControls(std::int32_t extraWidth, std::int32_t extraHeight);
    BOOL TakeDevicesChanged();
    BOOL TakeGroupsChanged();
    void SetDeviceShown(int shown) { deviceShown_ = shown; }
    void SetGroupShown(int shown) { groupShown_ = shown; }
    // Raised by the page's edits.
    void MarkDevicesChanged() { devicesChanged_ = true; }
    void MarkGroupsChanged() { groupsChanged_ = true; }

protected:
    void OnOK() override {}
    void OnCancel() override {}

private:
    bool devicesChanged_ = false;
    bool groupsChanged_ = false;
    int deviceShown_ = 0;
    int groupShown_ = 0;
};
