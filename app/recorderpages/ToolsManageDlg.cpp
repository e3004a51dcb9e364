/*
 * Hosts a device picker and an upgrade page as child dialogs. The picker is created with the page,
 * the upgrade page on the first button press, and later presses only show it again. The upgrade
 * page keeps a pointer to the picker and asks it for the device whenever an upgrade starts, so a
 * later choice needs no call from here.
 */
#include "recorderpages/ToolsManageDlg.h"

#include "recorderpages/RecorderPage.h"
#include "winui/DC.h"
#include "winui/DataExchange.h"

BEGIN_MESSAGE_MAP(CToolsManageDlg, CDialog)
ON_BN_CLICKED(CToolsManageDlg::kUpgradeButtonId, &CToolsManageDlg::OnBtnUpgrade)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CToolsManageDlg::CToolsManageDlg(CWnd* parent) : CDialog(IDD, parent) {}

void CToolsManageDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kUpgradeButtonId, upgradeButton_);
}

BOOL CToolsManageDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    brush_.CreateSolidBrush(kPageBackground);
    CRecorderPage::StylePageButton(upgradeButton_, 447, 446, 853);
    font_.CreateFont(15, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "幼圆");
    // The control uses the font without owning it, so font_ is a member that lives as long as the
    // button.
    upgradeButton_.SetFont(&font_, FALSE);

    picker_.Create(CSelectDeviceDlg::IDD, this);
    CRect client;
    GetClientRect(&client);
    picker_.SetWindowPos(nullptr, client.left, client.top + kPickerTop, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
    picker_.SetSelectionMode(1);
    return TRUE;
}

void CToolsManageDlg::OnBtnUpgrade() {
    if (upgrade_.m_hWnd == nullptr) {
        CRect client;
        GetClientRect(&client);
        CRect pane;
        picker_.GetWindowRect(&pane);
        upgrade_.Create(CUpgradeDecoder::IDD, this);
        upgrade_.SetWindowPos(nullptr, client.left + pane.Width(), client.top, client.Width(),
                              client.Height(), SWP_NOZORDER);
        // The id only puts the page in recorder mode. The picker set next is what an upgrade
        // needs: without one, it does not start.
        upgrade_.SetRecorderTarget(picker_.ChosenDevice());
        upgrade_.SetDevicePicker(&picker_);
    }
    upgrade_.ShowWindow(SW_SHOW);
}

HBRUSH CToolsManageDlg::OnCtlColor(CDC* dc, CWnd*, UINT nCtlColor) {
    if (nCtlColor == CTLCOLOR_STATIC) {
        dc->SetTextColor(RGB(255, 255, 255));
        dc->SetBkMode(TRANSPARENT);
    }
    // Windows does not take ownership of the returned brush, so one member brush serves every
    // call.
    return static_cast<HBRUSH>(brush_.GetSafeHandle());
}

void CToolsManageDlg::ResizePage(std::int32_t, std::int32_t) {
    CRect page;
    GetWindowRect(&page);
}
