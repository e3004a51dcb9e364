#pragma once

// The upgrade tools page of the main window: a device picker in selection mode and, from
// the first press of its Upgrade button, the firmware upgrade page beside it, which
// upgrades whichever device the picker chose last.

#include <cstdint>

#include "controls/ButtonST.h"
#include "recorderpages/SelectDeviceDlg.h"
#include "recorderpages/UpgradeDecoder.h"
#include "winui/Dialog.h"
#include "winui/Font.h"
#include "winui/GdiObject.h"

class CToolsManageDlg : public CDialog {
public:
    explicit CToolsManageDlg(CWnd* parent = nullptr);
    static constexpr UINT IDD = 744;
    static constexpr int kUpgradeButtonId = 2203;
    static constexpr int kPickerTop = 100;

    // Reads the page's rectangle; the page keeps its layout.
    void ResizePage(std::int32_t extraWidth, std::int32_t extraHeight);

    // The device manager of its picker; the process-wide one unless set before creation.
    void SetDeviceManager(CDeviceManager* manager) { picker_.SetDeviceManager(manager); }
    CSelectDeviceDlg& Picker() { return picker_; }
    CUpgradeDecoder& UpgradePage() { return upgrade_; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    // Enter takes the framework's handling (it hides the page); Esc does nothing.
    void OnCancel() override {}
    afx_msg void OnBtnUpgrade();
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    DECLARE_MESSAGE_MAP()

private:
    CSelectDeviceDlg picker_;
    CUpgradeDecoder upgrade_;
    CButtonST upgradeButton_;
    CBrush brush_;
    CFont font_;
};
