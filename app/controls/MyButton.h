#pragma once

// CMyButton: a CButtonST for the function tabs, where only the 15 x 15 close mark at the top
// right reacts to the pointer, and for the home panel, whose buttons report every pointer move
// (WM_BUTTON_HOVER) once hover notify is on.

#include "controls/ButtonST.h"

class CMyButton : public CButtonST {
public:
    static constexpr int kCloseCorner = 15;

    CMyButton() = default;
    void SetHoverNotify(BOOL notify) { hoverNotify_ = notify; }
    BOOL GetHoverNotify() const { return hoverNotify_; }

protected:
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    DECLARE_MESSAGE_MAP()

private:
    BOOL hoverNotify_ = FALSE;
};
