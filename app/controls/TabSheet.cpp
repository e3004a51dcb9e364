/*
 * Paints its own tabs and switches between child dialogs by hiding one and showing another.
 * AddPage only records the pages; Show then creates their windows and inserts a tab for each at
 * the same index. That shared index lets a mouse press pick the page straight from the arrays. The
 * dialogs stay the caller's: the sheet never deletes them.
 */
#include "controls/TabSheet.h"

#include "winui/DC.h"
#include "winui/Dialog.h"
#include "winui/MessageMap.h"

BEGIN_MESSAGE_MAP(CTabSheet, CTabCtrl)
ON_WM_CREATE()
ON_WM_LBUTTONDOWN()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

void MakeTabsOwnerDrawn(CTabCtrl& tabs) {
    tabs.ModifyStyle(TCS_SCROLLOPPOSITE | TCS_BOTTOM | TCS_MULTISELECT | TCS_FLATBUTTONS,
                     TCS_OWNERDRAWFIXED, SWP_FRAMECHANGED);
}

void DrawTabItem(CTabCtrl& tabs, const DRAWITEMSTRUCT& drawItem, COLORREF fill) {
    CDC* dc = CDC::FromHandle(drawItem.hDC);
    dc->FillSolidRect(&drawItem.rcItem, fill);
    dc->SetBkColor(fill);
    char text[100] = {};
    TCITEM item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    // One less than the zeroed buffer, so the text stays terminated.
    item.cchTextMax = 99;
    tabs.GetItem(static_cast<int>(drawItem.itemID), &item);
    dc->TextOut(drawItem.rcItem.left + 5, drawItem.rcItem.top + 5, text);
}

int CTabSheet::AddPage(LPCTSTR title, CDialog* page, UINT dialogId) {
    if (pageCount_ >= kMaxPages) {
        return 0;
    }
    titles_[pageCount_] = title;
    pages_[pageCount_] = page;
    dialogIds_[pageCount_] = dialogId;
    ++pageCount_;
    return 1;
}

void CTabSheet::Show() {
    if (pageCount_ == 0) {
        return;
    }
    for (int i = 0; i < pageCount_; ++i) {
        pages_[i]->Create(dialogIds_[i], this);
        InsertItem(i, titles_[i]);
    }
    // Set before the tab is measured, since the pages start below its bottom edge.
    SetItemSize(CSize(90, 20));
    CRect client;
    GetClientRect(&client);
    CRect tab;
    GetItemRect(0, &tab);
    // With a 400 x 300 client and a first tab at left 2, bottom 22, the pages get (2, 23) and 396
    // x 275.
    const int x = tab.left;
    const int y = tab.bottom + 1;
    const int width = client.right - tab.left - 2;
    const int height = client.bottom - y - 2;
    for (int i = 0; i < pageCount_; ++i) {
        // A page whose creation failed has no window to place, though its tab remains.
        if (pages_[i]->m_hWnd == nullptr) {
            continue;
        }
        pages_[i]->SetWindowPos(nullptr, x, y, width, height,
                                SWP_NOZORDER | (i == 0 ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
    }
    currentPage_ = 0;
}

// Also covers a control attached to an existing window, which gets no WM_CREATE.
void CTabSheet::PreSubclassWindow() {
    CTabCtrl::PreSubclassWindow();
    MakeTabsOwnerDrawn(*this);
}

int CTabSheet::OnCreate(LPCREATESTRUCT createStruct) {
    const int result = CTabCtrl::OnCreate(createStruct);
    MakeTabsOwnerDrawn(*this);
    return result;
}

void CTabSheet::OnLButtonDown(UINT flags, CPoint point) {
    CTabCtrl::OnLButtonDown(flags, point);
    // Read after the base class has handled the press, so that the focus is already on the new
    // tab. The range test also keeps a sheet without pages from indexing the arrays.
    const int pressed = GetCurFocus();
    if (pressed == currentPage_ || pressed < 0 || pressed >= pageCount_) {
        return;
    }
    if (pages_[currentPage_]->m_hWnd != nullptr) {
        pages_[currentPage_]->ShowWindow(SW_HIDE);
    }
    if (pages_[pressed]->m_hWnd != nullptr) {
        pages_[pressed]->ShowWindow(SW_SHOW);
    }
    currentPage_ = pressed;
}

BOOL CTabSheet::OnEraseBkgnd(CDC* dc) {
    CRect client;
    GetClientRect(&client);
    dc->FillSolidRect(&client, kBackground);
    return TRUE;
}

void CTabSheet::DrawItem(LPDRAWITEMSTRUCT drawItem) {
    DrawTabItem(*this, *drawItem, kTabColour);
}
