/*
 * Draws the wall as a square grid of tiles with a text in each and a frame around the selected
 * one. A left click moves the selection, and the context menu sets the grid or passes a stop or
 * close on. Notify posts bare messages to the parent, with no cell or text in them. The texts sit
 * in a fixed 4 by 4 store, independent of the grid shown, so they survive a change of grid.
 */
#include "tvwall/TVWallCtrl.h"

#include <algorithm>

#include "tvwall/TvWallMessages.h"
#include "winui/Menu.h"

BEGIN_MESSAGE_MAP(CTVWallCtrl, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_RBUTTONDOWN()
ON_COMMAND(CTVWallCtrl::kGrid1, &CTVWallCtrl::OnGrid1)
ON_COMMAND(CTVWallCtrl::kGrid4, &CTVWallCtrl::OnGrid4)
ON_COMMAND(CTVWallCtrl::kGrid9, &CTVWallCtrl::OnGrid9)
ON_COMMAND(CTVWallCtrl::kGrid16, &CTVWallCtrl::OnGrid16)
ON_COMMAND(CTVWallCtrl::kStop, &CTVWallCtrl::OnStop)
ON_COMMAND(CTVWallCtrl::kClose, &CTVWallCtrl::OnCloseWindow)
END_MESSAGE_MAP()

CTVWallCtrl::CTVWallCtrl() = default;

CTVWallCtrl::~CTVWallCtrl() = default;

BOOL CTVWallCtrl::Create(const RECT& rect, CWnd* parent, UINT id) {
    tile_.LoadBitmap(kCellBitmap);
    // Without SS_NOTIFY a static control lets mouse clicks through to its parent, and the button
    // handlers would not run.
    return CWnd::Create("STATIC", "", WS_CHILD | WS_VISIBLE | SS_NOTIFY, rect, parent, id);
}

bool CTVWallCtrl::SetCellText(int column, int row, const CString& text) {
    if (column < 0 || column > 3 || row < 0 || row > 3) {
        return false;
    }
    // The stride is 4 whatever the grid: column 2, row 1 is slot 9.
    texts_[static_cast<std::size_t>(column * 4 + row)] = text;
    return true;
}

CString CTVWallCtrl::CellText(int column, int row) const {
    if (column < 0 || column > 3 || row < 0 || row > 3) {
        return CString();
    }
    return texts_[static_cast<std::size_t>(column * 4 + row)];
}

CPoint CTVWallCtrl::CellAt(CPoint client) const {
    CRect area;
    GetClientRect(&area);
    // At least 1, so a tiny window does not divide by zero. With 403 pixels and 4 columns a cell
    // is 100 wide; x 402 gives 4, clamped to 3. Points outside the control also end in an edge
    // cell.
    const int width = std::max(1, area.Width() / columns_);
    const int height = std::max(1, area.Height() / rows_);
    // A point in the few pixels the integer division leaves belongs to the last cell.
    return CPoint(std::clamp(client.x / width, 0, columns_ - 1),
                  std::clamp(client.y / height, 0, rows_ - 1));
}

void CTVWallCtrl::ShowSourceAt(CPoint screen, const CString& text) {
    CPoint client = screen;
    ScreenToClient(&client);
    selected_ = CellAt(client);
    Notify(WM_TVWALL_SELECT);
    SetCellText(selected_.x, selected_.y, text);
    Invalidate();
}

void CTVWallCtrl::SelectCell(int column, int row) {
    // Cell 0, 0 is taken only when nothing is selected: with 2, 1 selected, a call for 0, 0
    // changes nothing and one for 1, 0 moves the selection.
    if ((column != 0 || row != 0) || selected_.x < 0) {
        selected_ = CPoint(column, row);
        Invalidate();
    }
}

void CTVWallCtrl::ClearSelection() {
    selected_ = CPoint(-1, -1);
    Invalidate();
}

void CTVWallCtrl::Notify(UINT message) {
    if (CWnd* parent = GetParent()) {
        parent->PostMessage(message, 0, 0);
    }
}

BOOL CTVWallCtrl::OnEraseBkgnd(CDC*) {
    // Reported as erased so that the background does not flash before OnPaint draws the tiles.
    return TRUE;
}

void CTVWallCtrl::OnPaint() {
    CPaintDC dc(this);
    CRect area;
    GetClientRect(&area);
    const int width = area.Width() / columns_;
    const int height = area.Height() / rows_;
    CDC tileDc;
    tileDc.CreateCompatibleDC(&dc);
    CBitmap* previous = tileDc.SelectObject(&tile_);
    BITMAP info{};
    tile_.GetBitmap(&info);
    dc.SetStretchBltMode(COLORONCOLOR);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(255, 255, 255));
    for (int column = 0; column < columns_; ++column) {
        for (int row = 0; row < rows_; ++row) {
            CRect cell(column * width, row * height, column * width + width, row * height + height);
            dc.StretchBlt(cell.left, cell.top, width, height, &tileDc, 0, 0, info.bmWidth,
                          info.bmHeight, SRCCOPY);
            dc.DrawText(CellText(column, row), &cell, DT_CENTER);
            if (selected_.x == column && selected_.y == row) {
                dc.FillSolidRect(cell.left, cell.top, width, 1, kFrameColour);
                dc.FillSolidRect(cell.left, cell.bottom - 1, width, 1, kFrameColour);
                dc.FillSolidRect(cell.left, cell.top, 1, height, kFrameColour);
                dc.FillSolidRect(cell.right - 1, cell.top, 1, height, kFrameColour);
            }
        }
    }
    // The former bitmap goes back in because a bitmap can be selected into only one DC at a time,
    // and the next paint uses a new one.
    tileDc.SelectObject(previous);
}

void CTVWallCtrl::OnLButtonDown(UINT, CPoint point) {
    selected_ = CellAt(point);
    Invalidate();
    Notify(WM_TVWALL_SELECT);
}

void CTVWallCtrl::OnRButtonDown(UINT, CPoint) {
    CPoint screen;
    ::GetCursorPos(&screen);
    CMenu menu;
    menu.LoadMenu(kMenu);
    if (CMenu* popup = menu.GetSubMenu(0)) {
        // The control owns the menu, so the chosen command comes back through its own message map.
        // A right click does not move the selection.
        popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_LEFTBUTTON, screen.x, screen.y, this);
    }
    Notify(WM_TVWALL_SELECT);
}

void CTVWallCtrl::SetGrid(int cells) {
    // The count is per side, 1 to 4: 16 cells come in as 4. A 0 would break the divisions, and
    // above 4 there is no text slot. The selection returns to the first cell because the old one,
    // such as 3, 3, may lie outside a smaller grid.
    columns_ = cells;
    rows_ = cells;
    selected_ = CPoint(0, 0);
    Invalidate();
}

void CTVWallCtrl::OnGrid1() {
    SetGrid(1);
}

void CTVWallCtrl::OnGrid4() {
    SetGrid(2);
}

void CTVWallCtrl::OnGrid9() {
    SetGrid(3);
}

void CTVWallCtrl::OnGrid16() {
    SetGrid(4);
}

void CTVWallCtrl::OnStop() {
    Notify(WM_TVWALL_STOP);
}

void CTVWallCtrl::OnCloseWindow() {
    if (CWnd* parent = GetParent()) {
        // The parent is hidden, not destroyed, so it can still handle the message posted next.
        parent->ShowWindow(SW_HIDE);
    }
    Notify(WM_TVWALL_CLOSED);
}
