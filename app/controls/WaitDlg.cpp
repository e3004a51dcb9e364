/*
 * Colours a small message dialog and positions it above other windows. OnInitDialog makes the
 * background brush that OnCtlColor hands out on each paint.
 */
#include "controls/WaitDlg.h"

BEGIN_MESSAGE_MAP(CWaitDlg, CDialog)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CWaitDlg::CWaitDlg(CWnd* pParent) : CDialog(IDD, pParent) {}

CWaitDlg::~CWaitDlg() = default;

void CWaitDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
}

BOOL CWaitDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // Frees the old brush first, so that the same object can be created as a dialog again.
    brush_.DeleteObject();
    brush_.CreateSolidBrush(kBackgroundColour);
    return TRUE;
}

HBRUSH CWaitDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    if (nCtlColor == CTLCOLOR_DLG && brush_.m_hObject != nullptr) {
        return static_cast<HBRUSH>(brush_.m_hObject);
    }
    // The empty brush and transparent mode let the dialog's colour show behind the white text.
    if (nCtlColor == CTLCOLOR_STATIC) {
        pDC->SetBkMode(TRANSPARENT);
        pDC->SetTextColor(RGB(255, 255, 255));
        return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
    }
    return CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}

void CWaitDlg::PlaceOver(CWnd* mainWindow) {
    // Screen positions are taken relative to the main window's top-left corner.
    CPoint origin(0, 0);
    int width = ::GetSystemMetrics(SM_CXSCREEN);
    int height = ::GetSystemMetrics(SM_CYSCREEN);
    if (mainWindow == nullptr) {
        mainWindow = AfxGetMainWnd();
    }
    if (mainWindow != nullptr && mainWindow->m_hWnd != nullptr) {
        CRect main;
        mainWindow->GetWindowRect(&main);
        origin = main.TopLeft();
    }
    // Half the screen size is added to the window's corner: a window at (50, 30) on a 1920 x 1080
    // screen gives (910, 470).
    SetWindowPos(&CWnd::wndTopMost, origin.x + width / 2 - 100, origin.y + height / 2 - 100, 0, 0,
                 SWP_NOSIZE | SWP_NOACTIVATE);
}
