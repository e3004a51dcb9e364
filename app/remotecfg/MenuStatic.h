#pragma once

// A clickable text label: it reports clicks to its parent, shows the hand cursor and, while
// the mouse is over it, an underlined font in the highlight colour.

#include "winui/Font.h"
#include "winui/GdiObject.h"
#include "winui/Static.h"

class CMenuStatic : public CStatic {
public:
    CMenuStatic() = default;
    bool IsHovering() const { return hover_; }

protected:
    void PreSubclassWindow() override;
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
    DECLARE_MESSAGE_MAP()

private:
    CFont plainFont_;
    CFont underlinedFont_;
    CBrush brush_;
    bool hover_ = false;
};
