#include "recorderpages/ToolsManageDlg.h"

CToolsManageDlg::CToolsManageDlg(CWnd* parent) : CDialog(IDD, parent) {}

void CToolsManageDlg::ResizePage(std::int32_t, std::int32_t) {
    CRect page;
    GetWindowRect(&page);
}
