/*
 * Paints report lists through a memory bitmap to avoid flicker, and draws single cells for lists
 * that draw their own. The list's default paint is redirected into the bitmap, an optional
 * callback adds to it, and one copy brings the result to the screen.
 */
#include "controls/ListPaint.h"

#include "winui/GdiObject.h"
#include "winui/User32.h"

void PaintListBuffered(CListCtrl& list, HWND header, COLORREF fill,
                       const std::function<void(CDC& memory, const CRect& client)>& over) {
    CPaintDC dc(&list);
    CRect client;
    list.GetClientRect(&client);
    CDC memory;
    memory.CreateCompatibleDC(&dc);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&dc, client.Width(), client.Height());
    CBitmap* oldBitmap = memory.SelectObject(&bitmap);
    // The header is a window of its own; cutting its area out of the clip region keeps the final
    // copy from painting over it.
    if (header != nullptr) {
        CRect headerRect;
        ::GetWindowRect(header, &headerRect);
        list.ScreenToClient(&headerRect);
        dc.ExcludeClipRect(&headerRect);
    }
    CRect clip;
    memory.GetClipBox(&clip);
    memory.FillSolidRect(&clip, fill);
    // The default paint handler takes a DC in wParam, which is how the list draws into the bitmap.
    list.DefWindowProc(WM_PAINT, reinterpret_cast<WPARAM>(memory.m_hDC), 0);
    if (over) {
        over(memory, client);
    }
    dc.BitBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, SRCCOPY);
    // A bitmap cannot be deleted while selected into a DC, so the old one goes back before the
    // destructors run.
    memory.SelectObject(oldBitmap);
}

void DrawListCell(CListCtrl& list, CDC& dc, int item, int subItem, COLORREF background,
                  COLORREF textColour) {
    CRect cell;
    list.GetSubItemRect(item, subItem, LVIR_BOUNDS, cell);
    dc.FillSolidRect(&cell, background);
    dc.SetTextColor(textColour);
    if (subItem == 1 && (list.GetExtendedStyle() & LVS_EX_CHECKBOXES) != 0) {
        CRect box = cell;
        box.top += 2;
        box.bottom -= 2;
        dc.DrawFrameControl(&box, DFC_BUTTON,
                            DFCS_BUTTONCHECK | (list.GetCheck(item) ? DFCS_CHECKED : 0));
    } else {
        const CString text = list.GetItemText(item, subItem);
        dc.DrawText(text, &cell, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    }
}
