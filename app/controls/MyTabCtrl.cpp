/*
 * Turns a tab control owner-drawn and paints its background and tabs in m_backgroundColour.
 * MakeTabsOwnerDrawn runs from both PreSubclassWindow and OnCreate, so subclassed and newly
 * created controls are both covered.
 */
#include "controls/MyTabCtrl.h"

#include "controls/TabSheet.h"

#include "winui/DC.h"
#include "winui/MessageMap.h"

BEGIN_MESSAGE_MAP(CMyTabCtrl, CTabCtrl)
ON_WM_CREATE()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

void CMyTabCtrl::PreSubclassWindow() {
    CTabCtrl::PreSubclassWindow();
    MakeTabsOwnerDrawn(*this);
}

int CMyTabCtrl::OnCreate(LPCREATESTRUCT createStruct) {
    const int result = CTabCtrl::OnCreate(createStruct);
    MakeTabsOwnerDrawn(*this);
    return result;
}

BOOL CMyTabCtrl::OnEraseBkgnd(CDC* dc) {
    CRect client;
    GetClientRect(&client);
    dc->FillSolidRect(&client, m_backgroundColour);
    return TRUE;
}

void CMyTabCtrl::DrawItem(LPDRAWITEMSTRUCT drawItem) {
    // DrawTabItem is given no text colour, so it is set on the DC beforehand.
    CDC::FromHandle(drawItem->hDC)->SetTextColor(RGB(255, 255, 255));
    DrawTabItem(*this, *drawItem, m_backgroundColour);
}
