#include "playback/SearchMainDlg.h"

CSearchMainDlg::CSearchMainDlg(CWnd* parent) : CDialog(IDD, parent) {}

void CSearchMainDlg::LayoutControls(std::int32_t, std::int32_t) {}
void CSearchMainDlg::ResetSpeed() {}
void CSearchMainDlg::EnableSpeedControls(int) {}
void CSearchMainDlg::UpdatePageLabel(_display_port) {}
