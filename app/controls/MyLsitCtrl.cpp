/*
 * Draws and scrolls a report list in place of the system's look. OnPaint hands PaintListBuffered a
 * function that draws the grid, while the cells come through OnCustomDraw, which steps down from
 * list to item to subitem and gives each subitem to DrawListCell. WindowProc catches thumb
 * messages and has them turned into pixel scrolls. The column lines need m_header attached, which
 * SubclassHeader does once per list.
 */
#include "controls/MyLsitCtrl.h"

#include "controls/ListPaint.h"
#include "controls/SkinBitmaps.h"

#include "winui/DC.h"
#include "winui/MessageMap.h"
#include "winui/ScrollBar.h"
#include "winui/SkinScrollWnd.h"

#include <cstdint>

IMPLEMENT_DYNAMIC(CMyLsitCtrl, CListCtrl)

BEGIN_MESSAGE_MAP(CMyLsitCtrl, CListCtrl)
ON_WM_CREATE()
ON_WM_NCCALCSIZE()
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, &CMyLsitCtrl::OnCustomDraw)
ON_NOTIFY_REFLECT(NM_CLICK, &CMyLsitCtrl::OnClick)
END_MESSAGE_MAP()

void CMyLsitCtrl::SkinScrollBars() {
    if (skin_ == nullptr) {
        skin_ = SkinBitmap(kSkinBitmap);
    }
    AttachSkinScroll(this, skin_);
}

void PlaceWrappedList(CWnd* owner, CWnd& list, const CRect& where) {
    CWnd* frame = list.GetParent();
    // A parent other than the owner means the list is wrapped; its coordinates are then relative
    // to the frame, hence 0, 0.
    if (frame != nullptr && frame != owner) {
        frame->MoveWindow(where.left, where.top, where.Width(), where.Height());
        list.MoveWindow(0, 0, where.Width(), where.Height());
    } else {
        list.MoveWindow(where.left, where.top, where.Width(), where.Height());
    }
}

int CMyLsitCtrl::PixelDelta(const SCROLLINFO& info, int extent, int newPosition) {
    const std::int64_t span = static_cast<std::int64_t>(info.nMax) + 1;
    if (span <= 0) {
        return 0;
    }
    // For nMax 99, page 10 and extent 200 the content is 100 * 200 / 10 = 2000 pixels, so going
    // from position 10 to 15 scrolls 5 * 2000 / 100 = 100. The products are taken in 64 bits so
    // that long lists do not overflow.
    const std::int64_t content =
        info.nPage == 0 ? extent : span * extent / static_cast<std::int64_t>(info.nPage);
    return static_cast<int>((static_cast<std::int64_t>(newPosition) - info.nPos) * content / span);
}

void CMyLsitCtrl::SubclassHeader() {
    // Both PreSubclassWindow and OnCreate call this: a list from a dialog template already has its
    // header at the first, a list being created gets it only by the second. The check keeps the
    // header from being subclassed twice.
    if (m_header.m_hWnd != nullptr) {
        return;
    }
    CHeaderCtrl* header = GetHeaderCtrl();
    if (header != nullptr && header->m_hWnd != nullptr) {
        m_header.SubclassWindow(header->m_hWnd);
    }
}

void CMyLsitCtrl::PreSubclassWindow() {
    SubclassHeader();
    CListCtrl::PreSubclassWindow();
}

int CMyLsitCtrl::OnCreate(LPCREATESTRUCT createStruct) {
    const int result = CListCtrl::OnCreate(createStruct);
    SubclassHeader();
    return result;
}

LRESULT CMyLsitCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_VSCROLL || message == WM_HSCROLL) {
        const UINT code = LOWORD(wParam);
        if (code == SB_THUMBTRACK || code == SB_THUMBPOSITION) {
            return ScrollByThumb(message == WM_VSCROLL, HIWORD(wParam));
        }
    }
    return CListCtrl::WindowProc(message, wParam, lParam);
}

LRESULT CMyLsitCtrl::ScrollByThumb(bool vertical, int newPosition) {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    ::GetScrollInfo(m_hWnd, vertical ? SB_VERT : SB_HORZ, &info);
    CRect client;
    GetClientRect(&client);
    const int delta = PixelDelta(info, vertical ? client.Height() : client.Width(), newPosition);
    if (delta != 0) {
        Scroll(vertical ? CSize(0, delta) : CSize(delta, 0));
    }
    return 1;
}

void CMyLsitCtrl::OnNcCalcSize(BOOL calcValidRects, NCCALCSIZE_PARAMS* params) {
    CListCtrl::OnNcCalcSize(calcValidRects, params);
    UpdateWindow();
}

BOOL CMyLsitCtrl::OnEraseBkgnd(CDC*) {
    return FALSE;  // the paint covers everything
}

void CMyLsitCtrl::OnPaint() {
    PaintListBuffered(*this, m_header.m_hWnd, kOddRow, [this](CDC& memory, const CRect& client) {
        if ((GetStyle() & LVS_TYPEMASK) != LVS_REPORT) {
            return;
        }
        int headerBottom = 0;
        if (m_header.m_hWnd != nullptr) {
            CRect headerClient;
            m_header.GetClientRect(&headerClient);
            headerBottom = headerClient.bottom;
        }
        CPen pen(PS_SOLID, 1, kGridColour);
        CPen* oldPen = memory.SelectObject(&pen);
        // Starts left of the client by the amount scrolled: at scroll 30, widths 0, 100 and 80
        // give lines at -30, 70 and 150.
        int x = -::GetScrollPos(m_hWnd, SB_HORZ);
        const int columns = m_header.m_hWnd != nullptr ? m_header.GetItemCount() : 0;
        for (int i = 0; i < columns; ++i) {
            x += GetColumnWidth(i);
            if (x >= client.right) {
                break;
            }
            memory.MoveTo(x, headerBottom);
            memory.LineTo(x, client.bottom);
        }
        CRect row;
        // An empty list has no item 0, so it gets no horizontal lines; otherwise item 0 gives the
        // height for all rows.
        if (GetItemRect(0, &row, LVIR_BOUNDS)) {
            const int height = row.Height();
            const int rows = GetCountPerPage();
            // Runs to rows inclusive, one line more than the full rows, to close the last of them.
            for (int j = 0; j <= rows; ++j) {
                const int y = headerBottom + j * height;
                memory.MoveTo(0, y);
                memory.LineTo(client.right, y);
            }
        }
        memory.SelectObject(oldPen);
    });
}

void CMyLsitCtrl::OnCustomDraw(NMHDR* header, LRESULT* result) {
    auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(header);
    const DWORD stage = draw->nmcd.dwDrawStage;
    // CDRF_NOTIFYITEMDRAW has the same value as CDRF_NOTIFYSUBITEMDRAW, so the one answer asks
    // first for the items and then for their subitems.
    if (stage == CDDS_PREPAINT || stage == CDDS_ITEMPREPAINT) {
        *result = CDRF_NOTIFYITEMDRAW;
        return;
    }
    if (stage != (CDDS_ITEMPREPAINT | CDDS_SUBITEM)) {
        *result = CDRF_DODEFAULT;
        return;
    }
    const int item = static_cast<int>(draw->nmcd.dwItemSpec);
    COLORREF background = item % 2 == 0 ? kEvenRow : kOddRow;
    if ((GetItemState(item, LVIS_SELECTED) & LVIS_SELECTED) != 0) {
        background = kSelectedRow;
    }
    DrawListCell(*this, *CDC::FromHandle(draw->nmcd.hdc), item, draw->iSubItem, background,
                 RGB(0, 0, 0));
    *result = CDRF_SKIPDEFAULT;
}

void CMyLsitCtrl::OnClick(NMHDR* header, LRESULT* result) {
    auto* click = reinterpret_cast<NMITEMACTIVATE*>(header);
    if ((GetExtendedStyle() & LVS_EX_CHECKBOXES) != 0 && click->iSubItem == 1 &&
        click->iItem >= 0) {
        SetCheck(click->iItem, !GetCheck(click->iItem));
    }
    // Set after the toggle, so a handler that runs inside SetCheck still sees the previous click's
    // item.
    m_clickedItem = click->iItem;
    *result = 0;
}
