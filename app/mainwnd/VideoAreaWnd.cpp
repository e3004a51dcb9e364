/*
 * Answers each hit test with HTTRANSPARENT, whatever the point, so mouse input passes this window
 * by.
 */
#include "mainwnd/VideoAreaWnd.h"

BEGIN_MESSAGE_MAP(CVideoAreaWnd, CVideoAreaPresenter)
ON_WM_NCHITTEST()
END_MESSAGE_MAP()

LRESULT CVideoAreaWnd::OnNcHitTest(CPoint) {
    return HTTRANSPARENT;
}
