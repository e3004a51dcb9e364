/*
 * Makes a static control act like a link. Mouse moves switch `hover_`, and that flag picks the
 * font set here and the text colour that CtlColor returns at the next redraw. Both fonts are built
 * from the control's own font when the window is attached, so that font must be set before then.
 */
#include "remotecfg/MenuStatic.h"

#include "winui/DC.h"
#include "winui/User32.h"
#include "winui/WinUser.h"

BEGIN_MESSAGE_MAP(CMenuStatic, CStatic)
ON_WM_SETCURSOR()
ON_WM_MOUSEMOVE()
ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

void CMenuStatic::PreSubclassWindow() {
    CStatic::PreSubclassWindow();
    // Without SS_NOTIFY a static control lets mouse input fall through to its parent, so neither
    // the hover nor clicks would work.
    ModifyStyle(0, SS_NOTIFY);
    LOGFONT font{};
    if (CFont* current = GetFont(); current != nullptr) {
        current->GetLogFont(&font);
    }
    plainFont_.DeleteObject();
    underlinedFont_.DeleteObject();
    plainFont_.CreateFontIndirect(&font);
    font.lfUnderline = TRUE;
    underlinedFont_.CreateFontIndirect(&font);
}

BOOL CMenuStatic::OnSetCursor(CWnd*, UINT, UINT) {
    ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
    return TRUE;
}

void CMenuStatic::OnMouseMove(UINT nFlags, CPoint point) {
    CRect client;
    GetClientRect(&client);
    if (!hover_) {
        hover_ = true;
        // Capture keeps moves coming after the pointer leaves the label; without it the leaving
        // branch would not run and the underline would stay.
        SetCapture();
        SetFont(&underlinedFont_);
        RedrawWindow();
    } else if (!client.PtInRect(point)) {
        hover_ = false;
        SetFont(&plainFont_);
        ::ReleaseCapture();
        RedrawWindow();
    }
    CStatic::OnMouseMove(nFlags, point);
}

HBRUSH CMenuStatic::CtlColor(CDC* pDC, UINT) {
    pDC->SetTextColor(hover_ ? ::GetSysColor(COLOR_HIGHLIGHT) : RGB(255, 255, 255));
    pDC->SetBkMode(TRANSPARENT);
    if (brush_.m_hObject == nullptr) {
        brush_.CreateSolidBrush(RGB(27, 30, 47));
    }
    return static_cast<HBRUSH>(brush_.m_hObject);
}
