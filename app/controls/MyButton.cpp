/*
 * Restricts a button's hover effect to its active area and, when asked, reports pointer moves to
 * the parent window.
 */
#include "controls/MyButton.h"

BEGIN_MESSAGE_MAP(CMyButton, CButtonST)
ON_WM_MOUSEMOVE()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

void CMyButton::OnMouseMove(UINT nFlags, CPoint point) {
    CRect hot;
    GetClientRect(&hot);
    // Without notify just the corner is active: on a button 100 pixels wide, x from 85 to 99 and y
    // from 0 to 14.
    if (!hoverNotify_) {
        hot.left = hot.right - kCloseCorner;
        hot.bottom = hot.top + kCloseCorner;
    }
    if (hot.PtInRect(point)) {
        CButton::OnMouseMove(nFlags, point);
        TrackHover(nFlags, point);
    } else {
        EndHover();
    }
    if (hoverNotify_) {
        if (CWnd* parent = GetParent()) {
            parent->PostMessage(WM_BUTTON_HOVER, GetDlgCtrlID(), 0);
        }
    }
}

BOOL CMyButton::OnEraseBkgnd(CDC* pDC) {
    return CButtonST::OnEraseBkgnd(pDC);
}
