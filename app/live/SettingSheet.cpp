#include "live/SettingSheet.h"

#include "live/LiveColours.h"
#include "mainwnd/services/MainWndServices.h"

BEGIN_MESSAGE_MAP(CSettingSheet, CDialog)
ON_WM_CTLCOLOR()
ON_MESSAGE(WM_SHEET_SELECTED_WINDOW_CHANGED, &CSettingSheet::OnSelectedWindowChanged)
ON_MESSAGE(WM_SHEET_SHOW_PTZ_TAB, &CSettingSheet::OnShowPtzTabMessage)
END_MESSAGE_MAP()

CSettingSheet::CSettingSheet(CWnd* parent) : CDialog(IDD, parent) {}

void CSettingSheet::LayoutPages(std::int32_t, std::int32_t) {}

void CSettingSheet::OnShowPtzTab() {
    ptzTabShown_ = true;
}

LRESULT CSettingSheet::OnSelectedWindowChanged(WPARAM, LPARAM) {
    ++selectionChanges_;
    return 0;
}

LRESULT CSettingSheet::OnShowPtzTabMessage(WPARAM, LPARAM) {
    OnShowPtzTab();
    return 0;
}

HBRUSH CSettingSheet::OnCtlColor(CDC* dc, CWnd* wnd, UINT controlType) {
    if (HBRUSH brush = LivePaneColour(dc, controlType)) {
        return brush;
    }
    return CDialog::OnCtlColor(dc, wnd, controlType);
}
