/*
 * Paints the whole header itself: OnPaint picks a font by UI language and then draws the items one
 * by one from their text and rectangles. The base OnPaint is not called, so the control's standard
 * cells are not drawn.
 */
#include "controls/MyHeaderCtrl.h"

#include "core/LangTable.h"

#include "winui/DC.h"
#include "winui/Font.h"
#include "winui/MessageMap.h"

IMPLEMENT_DYNAMIC(CMyHeaderCtrl, CHeaderCtrl)

BEGIN_MESSAGE_MAP(CMyHeaderCtrl, CHeaderCtrl)
ON_WM_PAINT()
END_MESSAGE_MAP()

void CMyHeaderCtrl::OnPaint() {
    CPaintDC dc(this);
    dc.SetTextColor(RGB(255, 255, 255));
    CFont font;
    if (GetLangTable().GetLangId() == CLangTable::kEnglishLanguageId) {
        font.CreateFont(16, 0, 0, 0, 560, FALSE, FALSE, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                        CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, "Arial");
    } else {
        font.CreateFont(13, 0, 0, 0, FW_DONTCARE, FALSE, FALSE, 0, GB2312_CHARSET,
                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, "宋体");
    }
    CFont* oldFont = dc.SelectObject(&font);
    CPen pen(PS_SOLID, 1, kLineColour);
    CPen* oldPen = dc.SelectObject(&pen);
    const int count = GetItemCount();
    for (int i = 0; i < count; ++i) {
        char text[256] = {};
        HDITEM item{};
        item.mask = HDI_TEXT;
        item.pszText = text;
        // One less than the buffer, which starts zeroed, so the text stays terminated and a failed
        // GetItem draws an empty title.
        item.cchTextMax = 255;
        GetItem(i, &item);
        CRect cell;
        GetItemRect(i, &cell);
        // Leaves the pixel column where the previous cell drew its right line: for cells 0-100 and
        // 100-180 that line is at x = 100 and the second fill starts at 101.
        cell.left += 1;
        dc.FillSolidRect(&cell, kCellColour);
        dc.DrawText(text, -1, &cell, DT_SINGLELINE | DT_CENTER | DT_BOTTOM);
        dc.MoveTo(cell.left, cell.top);
        dc.LineTo(cell.right, cell.top);
        dc.MoveTo(cell.right, cell.top);
        dc.LineTo(cell.right, cell.bottom);
    }
    // Pen and font must leave the DC before their destructors delete them.
    dc.SelectObject(oldPen);
    dc.SelectObject(oldFont);
}
