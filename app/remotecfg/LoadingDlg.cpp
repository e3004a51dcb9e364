/*
 * Draws a centred progress box in its own colours, and SetProgress moves the bar and paints at
 * once.
 */
#include "remotecfg/LoadingDlg.h"

#include "core/LangTable.h"
#include "winui/DC.h"
#include "winui/DataExchange.h"

BEGIN_MESSAGE_MAP(CLoadingDlg, CDialog)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CLoadingDlg::CLoadingDlg(CWnd* parent) : CDialog(IDD, parent) {}

void CLoadingDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, 1593, bar_);
}

BOOL CLoadingDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // Kept as a member because OnCtlColor hands out its handle for each dialog background paint,
    // so the brush must live as long as the window.
    brush_.CreateSolidBrush(RGB(115, 130, 171));
    SetDlgItemLangText(this, 1806, 750);
    bar_.SetRange(0, 100);
    bar_.SetPos(0);
    CenterWindow();
    return TRUE;
}

void CLoadingDlg::SetProgress(int percent) {
    progress_ = percent;
    // Without a window only the number is kept, for Progress().
    if (m_hWnd == nullptr) {
        return;
    }
    bar_.SetPos(percent);
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

HBRUSH CLoadingDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    if (nCtlColor == CTLCOLOR_DLG) {
        return static_cast<HBRUSH>(brush_.m_hObject);
    }
    if (nCtlColor == CTLCOLOR_STATIC) {
        // Transparent text with a null brush lets the dialog's colour show behind the labels.
        pDC->SetBkMode(TRANSPARENT);
        pDC->SetTextColor(RGB(255, 255, 255));
        return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
    }
    return CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}
