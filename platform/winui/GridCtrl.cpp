// The grid control: cells, layout, painting, focus, check cells and in-place editing.

#include "GridCtrl.h"

#include "winui/DC.h"
#include "winui/DataExchange.h"
#include "winui/Gdi.h"
#include "winui/GdiObject.h"
#include "winui/ScrollBar.h"
#include "winui/User32.h"
#include "winui/detail/CommonControls.h"
#include "winui/detail/WindowState.h"

#include <algorithm>

namespace {

constexpr UINT kInPlaceEditId = 0xE100;
constexpr UINT kDestroyEdit = WM_APP + 0x3E1;  // the grid drops a finished edit
// In pixels; keeps text off the cell's sides and also spaces the check box from the cell edge and
// from its text.
constexpr int kCellMargin = 3;

// Treats both special values as "not set". Paint nests the choice: a cell's own colour, else the
// grid's colour for fixed or ordinary cells.
COLORREF Resolve(COLORREF colour, COLORREF fallback) {
    return colour == CLR_DEFAULT || colour == CLR_NONE ? fallback : colour;
}

// Hands over a raw owning pointer through the class record; SetCellType puts it in a unique_ptr at
// once.
CGridCellBase* CreateCell() {
    return new CGridCell;
}
CGridCellBase* CreateCheckCell() {
    return new CGridCellCheck;
}

}  // namespace

// ---- Cells ----

const CGridRuntimeClass* CGridCellBase::GetThisClass() {
    // The record is a function static, so each call returns the same address. The base class's
    // record also creates a plain CGridCell.
    static const CGridRuntimeClass type{"CGridCellBase", &CreateCell};
    return &type;
}

const CGridRuntimeClass* CGridCell::GetThisClass() {
    static const CGridRuntimeClass type{"CGridCell", &CreateCell};
    return &type;
}

const CGridRuntimeClass* CGridCellCheck::GetThisClass() {
    static const CGridRuntimeClass type{"CGridCellCheck", &CreateCheckCell};
    return &type;
}

// The rectangle comes by value, so narrowing it does not disturb the caller, which still needs the
// full cell for the focus frame. The transparent mode keeps the background that Paint has just
// filled.
void CGridCellBase::DrawContents(CDC* pDC, CRect rect, COLORREF textColour) {
    rect.DeflateRect(kCellMargin, 0);
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(textColour);
    pDC->DrawText(text_, &rect, format_);
}

// Any nonzero value is stored as TRUE, and the previous state is returned. Nothing is repainted or
// marked as modified here; that is left to the caller.
BOOL CGridCellCheck::SetCheck(BOOL bChecked) {
    BOOL old = checked_;
    checked_ = bChecked ? TRUE : FALSE;
    return old;
}

// Shared by drawing and hit testing, so that the box shown is the box that reacts. A cell at left
// 0, top 40 and 20 high gives (20 - 13) / 2 = 3, so the box spans 3 to 16 across and 43 to 56
// down.
CRect CGridCellCheck::CheckBoxRect(const CRect& cell) {
    const int size = 13;
    int top = cell.top + (cell.Height() - size) / 2;
    return CRect(cell.left + kCellMargin, top, cell.left + kCellMargin + size, top + size);
}

void CGridCellCheck::DrawContents(CDC* pDC, CRect rect, COLORREF textColour) {
    CRect box = CheckBoxRect(rect);
    pDC->DrawFrameControl(&box, DFC_BUTTON,
                          DFCS_BUTTONCHECK | DFCS_FLAT | (checked_ ? DFCS_CHECKED : 0));
    // Text starts one margin after the box: with the cell's left at 0 the box ends at 16 and the
    // text begins at 19.
    rect.left = box.right + kCellMargin;
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(textColour);
    pDC->DrawText(text_, &rect, format_);
}

// The point and the rectangle must share one origin; OnButtonDown passes both relative to the
// cell. TRUE means the state was toggled, and the grid then marks the cell and starts no edit.
BOOL CGridCellCheck::OnClick(CPoint point, CRect rect) {
    CRect box = CheckBoxRect(rect);
    // One pixel of tolerance on each side makes the sensitive area 15 by 15.
    box.InflateRect(1, 1);
    if (!box.PtInRect(point)) {
        return FALSE;
    }
    checked_ = !checked_;
    return TRUE;
}

// ---- In-place edit ----

class CGridCtrl::InPlaceEdit : public CEdit {
public:
    explicit InPlaceEdit(CGridCtrl* grid) : grid_(grid) {}

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
            case WM_GETDLGCODE:
                // Claims all keys, so that a dialog does not take Enter, Tab or Escape for itself
                // before they reach WM_KEYDOWN below.
                return DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTCHARS;
            case WM_KEYDOWN:
                if (wParam == VK_RETURN || wParam == VK_TAB) {
                    // EndEditing only hides this window and posts its removal, because this
                    // procedure is still running on the object.
                    grid_->EndEditing(FALSE);
                    return 0;
                }
                if (wParam == VK_ESCAPE) {
                    grid_->EndEditing(TRUE);
                    return 0;
                }
                break;
            case WM_CHAR:
                if (wParam == '\r' || wParam == '\t' || wParam == 0x1B) {
                    return 0;  // keys handled at WM_KEYDOWN
                }
                break;
            case WM_KILLFOCUS: {
                // The edit handles the loss of focus first; then the text is committed, so
                // clicking elsewhere keeps what was typed. If the edit has already ended, the call
                // returns at once.
                LRESULT result = CEdit::WindowProc(message, wParam, lParam);
                grid_->EndEditing(FALSE);
                return result;
            }
            default:
                break;
        }
        return CEdit::WindowProc(message, wParam, lParam);
    }

private:
    // Not owned: the grid owns this edit through edit_ and so outlives it.
    CGridCtrl* grid_;
};

// ---- The grid ----

CGridCtrl::CGridCtrl(int nRows, int nCols, int nFixedRows, int nFixedCols)
    : gridBk_(::GetSysColor(COLOR_WINDOW)),
      gridLines_colour_(RGB(192, 192, 192)),
      text_(::GetSysColor(COLOR_WINDOWTEXT)),
      textBk_(CLR_DEFAULT),
      fixedText_(::GetSysColor(COLOR_WINDOWTEXT)),
      fixedBk_(::GetSysColor(COLOR_BTNFACE)) {
    // Set before Resize, which cuts both down to the real size: 2 rows with 5 fixed ones ends up
    // with 2 fixed rows.
    fixedRows_ = nFixedRows;
    fixedColumns_ = nFixedCols;
    Resize(std::max(0, nRows), std::max(0, nCols));
}

CGridCtrl::~CGridCtrl() {
    // The child window may already have gone with the grid's window, so its handle is tested
    // before it is destroyed.
    if (edit_ && ::IsWindow(edit_->m_hWnd)) {
        edit_->DestroyWindow();
    }
}

BOOL CGridCtrl::Create(const RECT& rect, CWnd* pParentWnd, UINT nID, DWORD dwStyle) {
    // Comes first because creating a window needs its class name registered.
    winui::detail::RegisterCommonControls();
    return CWnd::Create(GRIDCTRL_CLASSNAME, nullptr, dwStyle, rect, pParentWnd, nID);
}

// Guards the indexing of the cell storage; the (-1, -1) of "no cell" fails here too.
bool CGridCtrl::ValidCell(int row, int col) const {
    return row >= 0 && row < GetRowCount() && col >= 0 && col < columns_;
}

// Brings cells, heights, widths, fixed counts and focus into line with the new size. What lies
// inside both the old and the new size is kept. Focus on a cell that has vanished is cleared
// without a notification.
void CGridCtrl::Resize(int rows, int cols) {
    columns_ = cols;
    rows_.resize(static_cast<size_t>(rows));
    rowHeights_.resize(static_cast<size_t>(rows), defaultRowHeight_);
    columnWidths_.resize(static_cast<size_t>(cols), defaultColumnWidth_);
    for (int row = 0; row < rows; ++row) {
        Row& cells = rows_[static_cast<size_t>(row)];
        cells.resize(static_cast<size_t>(cols));
        for (auto& cell : cells) {
            // Only new slots are empty; filling just these keeps the text and type of existing
            // cells, and leaves no null cell for Paint to meet.
            if (!cell) {
                cell = std::make_unique<CGridCell>();
            }
        }
    }
    fixedRows_ = std::min(fixedRows_, rows);
    fixedColumns_ = std::min(fixedColumns_, cols);
    if (!ValidCell(focus_.row, focus_.col)) {
        focus_ = CCellID();
    }
    if (m_hWnd != nullptr) {
        UpdateScroll();
        Invalidate();
    }
}

BOOL CGridCtrl::SetRowCount(int nRows) {
    if (nRows < 0) {
        return FALSE;
    }
    // The edit is cancelled before the rows change, since its cell may be about to go.
    EndEditing(TRUE);
    fixedRows_ = std::min(fixedRows_, nRows);
    Resize(nRows, columns_);
    return TRUE;
}

BOOL CGridCtrl::SetColumnCount(int nCols) {
    if (nCols < 0) {
        return FALSE;
    }
    EndEditing(TRUE);
    Resize(GetRowCount(), nCols);
    return TRUE;
}

BOOL CGridCtrl::SetFixedRowCount(int nFixedRows) {
    if (nFixedRows < 0) {
        return FALSE;
    }
    // Asking for more fixed rows than there are grows the grid: 3 rows with 5 fixed become 5 rows.
    // Fewer fixed rows do not shrink it.
    if (nFixedRows > GetRowCount()) {
        Resize(nFixedRows, columns_);
    }
    fixedRows_ = nFixedRows;
    if (m_hWnd != nullptr) {
        UpdateScroll();
        Invalidate();
    }
    return TRUE;
}

BOOL CGridCtrl::SetFixedColumnCount(int nFixedCols) {
    if (nFixedCols < 0) {
        return FALSE;
    }
    if (nFixedCols > columns_) {
        Resize(GetRowCount(), nFixedCols);
    }
    fixedColumns_ = nFixedCols;
    // No scroll update is needed, as the grid scrolls only by rows.
    if (m_hWnd != nullptr) {
        Invalidate();
    }
    return TRUE;
}

// A height of 0 is accepted: the row stays in the grid but no point can hit it.
BOOL CGridCtrl::SetRowHeight(int nRow, int height) {
    if (nRow < 0 || nRow >= GetRowCount() || height < 0) {
        return FALSE;
    }
    rowHeights_[static_cast<size_t>(nRow)] = height;
    if (m_hWnd != nullptr) {
        UpdateScroll();
        Invalidate();
    }
    return TRUE;
}

int CGridCtrl::GetRowHeight(int nRow) const {
    // -1 tells a bad index from a row whose height is 0.
    return nRow >= 0 && nRow < GetRowCount() ? rowHeights_[static_cast<size_t>(nRow)] : -1;
}

BOOL CGridCtrl::SetColumnWidth(int nCol, int width) {
    if (nCol < 0 || nCol >= columns_ || width < 0) {
        return FALSE;
    }
    // A column of width 0 is skipped by Paint and by hit testing but keeps its cells.
    columnWidths_[static_cast<size_t>(nCol)] = width;
    if (m_hWnd != nullptr) {
        Invalidate();
    }
    return TRUE;
}

int CGridCtrl::GetColumnWidth(int nCol) const {
    return nCol >= 0 && nCol < columns_ ? columnWidths_[static_cast<size_t>(nCol)] : -1;
}

// A negative or too large index appends: with 4 rows, asking for 9 inserts at 4. The index really
// used is returned.
int CGridCtrl::InsertRow(LPCTSTR strHeading, int nRow) {
    EndEditing(TRUE);
    int at = (nRow < 0 || nRow > GetRowCount()) ? GetRowCount() : nRow;
    Row cells(static_cast<size_t>(columns_));
    for (auto& cell : cells) {
        cell = std::make_unique<CGridCell>();
    }
    rows_.insert(rows_.begin() + at, std::move(cells));
    rowHeights_.insert(rowHeights_.begin() + at, defaultRowHeight_);
    // The heading goes into column 0, so a grid without columns gets the row but drops the text.
    if (columns_ > 0 && strHeading != nullptr) {
        rows_[static_cast<size_t>(at)][0]->SetText(strHeading);
    }
    if (m_hWnd != nullptr) {
        UpdateScroll();
        Invalidate();
    }
    return at;
}

BOOL CGridCtrl::DeleteRow(int nRow) {
    if (nRow < 0 || nRow >= GetRowCount()) {
        return FALSE;
    }
    EndEditing(TRUE);
    rows_.erase(rows_.begin() + nRow);
    rowHeights_.erase(rowHeights_.begin() + nRow);
    fixedRows_ = std::min(fixedRows_, GetRowCount());
    // Focus follows its cell: with focus on row 5, deleting row 2 moves it to 4. Deleting the
    // focused row clears it, and the parent is not notified in either case.
    if (focus_.row == nRow) {
        focus_ = CCellID();
    } else if (focus_.row > nRow) {
        --focus_.row;
    }
    if (m_hWnd != nullptr) {
        UpdateScroll();
        Invalidate();
    }
    return TRUE;
}

// Columns go as well as rows, so a column count must be set again before new rows can hold text.
BOOL CGridCtrl::DeleteAllItems() {
    EndEditing(TRUE);
    rows_.clear();
    rowHeights_.clear();
    columnWidths_.clear();
    columns_ = 0;
    fixedRows_ = 0;
    fixedColumns_ = 0;
    focus_ = CCellID();
    firstScrolledRow_ = 0;
    if (m_hWnd != nullptr) {
        UpdateScroll();
        Invalidate();
    }
    return TRUE;
}

// Changes the cell only. Nothing is repainted or marked as modified; callers follow up with
// RedrawCell or Refresh when the change must show.
BOOL CGridCtrl::SetItemText(int nRow, int nCol, LPCTSTR str) {
    CGridCellBase* cell = GetCell(nRow, nCol);
    if (cell == nullptr) {
        return FALSE;
    }
    cell->SetText(str);
    return TRUE;
}

CString CGridCtrl::GetItemText(int nRow, int nCol) const {
    CGridCellBase* cell = GetCell(nRow, nCol);
    return cell ? CString(cell->GetText()) : CString();
}

BOOL CGridCtrl::SetItemState(int nRow, int nCol, UINT state) {
    CGridCellBase* cell = GetCell(nRow, nCol);
    if (cell == nullptr) {
        return FALSE;
    }
    cell->SetState(state);
    return TRUE;
}

UINT CGridCtrl::GetItemState(int nRow, int nCol) const {
    CGridCellBase* cell = GetCell(nRow, nCol);
    if (cell == nullptr) {
        return 0;
    }
    // The fixed and focused bits are worked out from the grid's own counts and focus on each call,
    // so they need not be stored in the cell and kept up to date there.
    UINT state = cell->GetState();
    if (nRow < fixedRows_) {
        state |= GVIS_FIXED | GVIS_FIXEDROW;
    }
    if (nCol < fixedColumns_) {
        state |= GVIS_FIXED | GVIS_FIXEDCOL;
    }
    if (CCellID(nRow, nCol) == focus_) {
        state |= GVIS_FOCUSED;
    }
    return state;
}

BOOL CGridCtrl::SetItemData(int nRow, int nCol, LPARAM lParam) {
    CGridCellBase* cell = GetCell(nRow, nCol);
    if (cell == nullptr) {
        return FALSE;
    }
    cell->SetData(lParam);
    return TRUE;
}

LPARAM CGridCtrl::GetItemData(int nRow, int nCol) const {
    CGridCellBase* cell = GetCell(nRow, nCol);
    return cell ? cell->GetData() : 0;
}

BOOL CGridCtrl::SetItemFormat(int nRow, int nCol, UINT nFormat) {
    CGridCellBase* cell = GetCell(nRow, nCol);
    if (cell == nullptr) {
        return FALSE;
    }
    cell->SetFormat(nFormat);
    return TRUE;
}

BOOL CGridCtrl::SetItemBkColour(int nRow, int nCol, COLORREF cr) {
    CGridCellBase* cell = GetCell(nRow, nCol);
    if (cell == nullptr) {
        return FALSE;
    }
    cell->SetBackClr(cr);
    return TRUE;
}

BOOL CGridCtrl::SetItemFgColour(int nRow, int nCol, COLORREF cr) {
    CGridCellBase* cell = GetCell(nRow, nCol);
    if (cell == nullptr) {
        return FALSE;
    }
    cell->SetTextClr(cr);
    return TRUE;
}

// Swaps the cell object for one of another class. The old object is destroyed, so pointers
// obtained from GetCell for this position become invalid.
BOOL CGridCtrl::SetCellType(int nRow, int nCol, const CGridRuntimeClass* pRuntimeClass) {
    if (!ValidCell(nRow, nCol) || pRuntimeClass == nullptr ||
        pRuntimeClass->m_pfnCreateObject == nullptr) {
        return FALSE;
    }
    std::unique_ptr<CGridCellBase> fresh(pRuntimeClass->m_pfnCreateObject());
    std::unique_ptr<CGridCellBase>& slot =
        rows_[static_cast<size_t>(nRow)][static_cast<size_t>(nCol)];
    // The cell keeps what it held.
    fresh->SetText(slot->GetText());
    fresh->SetState(slot->GetState());
    fresh->SetData(slot->GetData());
    fresh->SetFormat(slot->GetFormat());
    fresh->SetBackClr(slot->GetBackClr());
    fresh->SetTextClr(slot->GetTextClr());
    slot = std::move(fresh);
    return TRUE;
}

// The grid keeps ownership; the pointer lasts until the cell is removed or its type is changed.
CGridCellBase* CGridCtrl::GetCell(int nRow, int nCol) const {
    if (!ValidCell(nRow, nCol)) {
        return nullptr;
    }
    return rows_[static_cast<size_t>(nRow)][static_cast<size_t>(nCol)].get();
}

BOOL CGridCtrl::IsCellFixed(int nRow, int nCol) const {
    return (nRow < fixedRows_ || nCol < fixedColumns_) ? TRUE : FALSE;
}

// The grid, the position, the cell's state and its class must all agree; any one of them can
// forbid editing.
BOOL CGridCtrl::IsCellEditable(int nRow, int nCol) const {
    CGridCellBase* cell = GetCell(nRow, nCol);
    return cell != nullptr && editable_ && !IsCellFixed(nRow, nCol) &&
                   !(cell->GetState() & GVIS_READONLY) && cell->IsEditable()
               ? TRUE
               : FALSE;
}

int CGridCtrl::TopScrollRow() const {
    // The first row shown below the fixed ones: with 1 fixed row and 3 scrolled past, it is row 4.
    return fixedRows_ + firstScrolledRow_;
}

// The top of a row in client coordinates; -1 when it is scrolled away.
int CGridCtrl::RowTop(int row) const {
    // Fixed rows are stacked first, then the rows from TopScrollRow on. With 1 fixed row, 2
    // scrolled past and all 20 high, row 0 is at 0, rows 1 and 2 give -1, row 3 is at 20 and row 4
    // at 40. A row below the window's edge still gets its position.
    int y = 0;
    for (int index = 0; index < fixedRows_ && index < GetRowCount(); ++index) {
        if (index == row) {
            return y;
        }
        y += rowHeights_[static_cast<size_t>(index)];
    }
    if (row < TopScrollRow()) {
        return -1;
    }
    for (int index = TopScrollRow(); index < row; ++index) {
        y += rowHeights_[static_cast<size_t>(index)];
    }
    return y;
}

// Passing columns_ is allowed and gives the total width, which Paint uses as the end of the
// horizontal lines.
int CGridCtrl::ColumnLeft(int col) const {
    int x = 0;
    for (int index = 0; index < col; ++index) {
        x += columnWidths_[static_cast<size_t>(index)];
    }
    return x;
}

BOOL CGridCtrl::GetCellRect(int nRow, int nCol, LPRECT pRect) const {
    if (!ValidCell(nRow, nCol) || pRect == nullptr) {
        return FALSE;
    }
    int top = RowTop(nRow);
    // A row scrolled away has no rectangle, so RedrawCell does nothing for it and EditCell must
    // scroll first.
    if (top < 0) {
        return FALSE;
    }
    int left = ColumnLeft(nCol);
    *pRect = RECT{left, top, left + columnWidths_[static_cast<size_t>(nCol)],
                  top + rowHeights_[static_cast<size_t>(nRow)]};
    return TRUE;
}

CCellID CGridCtrl::GetCellFromPt(CPoint point) const {
    for (int row = 0; row < GetRowCount(); ++row) {
        int top = RowTop(row);
        // Ranges are half open: a point exactly on the border belongs to the next row, so no point
        // falls in two.
        if (top < 0 || point.y < top || point.y >= top + rowHeights_[static_cast<size_t>(row)]) {
            continue;
        }
        for (int col = 0; col < columns_; ++col) {
            int left = ColumnLeft(col);
            if (point.x >= left && point.x < left + columnWidths_[static_cast<size_t>(col)]) {
                return CCellID(row, col);
            }
        }
        // The row was found and rows do not overlap, so a point to the right of the last column
        // needs no further search.
        return CCellID();
    }
    return CCellID();
}

LRESULT CGridCtrl::Notify(UINT code, int row, int col) {
    CWnd* parent = GetParent();
    if (parent == nullptr) {
        return 0;
    }
    NM_GRIDVIEW info{};
    info.hdr.hwndFrom = m_hWnd;
    info.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    info.hdr.code = code;
    info.iRow = row;
    info.iColumn = col;
    // Sent, not posted: the record on the stack stays valid during the call and the parent's
    // answer can be returned. Without a parent the answer is 0, which callers take as consent. The
    // handler may call back into the grid and change it.
    return parent->SendMessage(WM_NOTIFY, info.hdr.idFrom, reinterpret_cast<LPARAM>(&info));
}

// An invalid position clears the focus. The parent is asked before anything changes, and a nonzero
// answer keeps the old cell; it is told again once the new focus is in place. Without a window the
// focus moves silently.
void CGridCtrl::SetFocusCell(int nRow, int nCol) {
    CCellID wanted(nRow, nCol);
    if (!ValidCell(nRow, nCol)) {
        wanted = CCellID();
    }
    if (wanted == focus_) {
        return;
    }
    if (m_hWnd != nullptr && Notify(GVN_SELCHANGING, wanted.row, wanted.col) != 0) {
        return;
    }
    CCellID old = focus_;
    focus_ = wanted;
    if (m_hWnd != nullptr) {
        // Both cells are redrawn, the old one to lose its focus frame and the new one to gain it.
        RedrawCell(old.row, old.col);
        RedrawCell(focus_.row, focus_.col);
        Notify(GVN_SELCHANGED, focus_.row, focus_.col);
    }
}

void CGridCtrl::EnsureVisible(int nRow, int /*nCol*/) {
    if (m_hWnd == nullptr || nRow < fixedRows_ || nRow >= GetRowCount()) {
        return;
    }
    if (nRow < TopScrollRow()) {
        // Upwards one jump is enough: with row 8 on top, row 5 gives -3 and becomes the top row.
        ScrollRows(nRow - TopScrollRow());
        return;
    }
    CRect client;
    GetClientRect(&client);
    // Downwards it goes row by row, because heights differ, until the row's bottom fits. A row
    // taller than the window stops the loop once it is on top.
    while (nRow > TopScrollRow() &&
           RowTop(nRow) + rowHeights_[static_cast<size_t>(nRow)] > client.bottom) {
        int before = firstScrolledRow_;
        ScrollRows(1);
        // No movement means the limit is reached; without this exit the loop would not end.
        if (firstScrolledRow_ == before) {
            break;
        }
    }
}

void CGridCtrl::SetGridLines(int nWhichLines) {
    gridLines_ = nWhichLines;
    Refresh();
}
// CLR_DEFAULT or CLR_NONE makes Paint use the system window colour, as it also does for the text
// background below.
void CGridCtrl::SetGridBkColor(COLORREF clr) {
    gridBk_ = clr;
    Refresh();
}
void CGridCtrl::SetGridLineColor(COLORREF clr) {
    gridLines_colour_ = clr;
    Refresh();
}
void CGridCtrl::SetTextColor(COLORREF clr) {
    text_ = clr;
    Refresh();
}
void CGridCtrl::SetTextBkColor(COLORREF clr) {
    textBk_ = clr;
    Refresh();
}
void CGridCtrl::SetFixedTextColor(COLORREF clr) {
    fixedText_ = clr;
    Refresh();
}
void CGridCtrl::SetFixedBkColor(COLORREF clr) {
    fixedBk_ = clr;
    Refresh();
}

void CGridCtrl::Refresh() {
    if (m_hWnd != nullptr) {
        Invalidate();
    }
}

// Only invalidates the cell; the drawing happens at the next WM_PAINT, and the device context
// argument is ignored.
BOOL CGridCtrl::RedrawCell(int nRow, int nCol, CDC*) {
    CRect rect;
    if (m_hWnd == nullptr || !GetCellRect(nRow, nCol, &rect)) {
        return FALSE;
    }
    InvalidateRect(&rect);
    return TRUE;
}

BOOL CGridCtrl::RedrawRow(int row) {
    if (m_hWnd == nullptr || row < 0 || row >= GetRowCount()) {
        return FALSE;
    }
    for (int col = 0; col < columns_; ++col) {
        RedrawCell(row, col);
    }
    return TRUE;
}

void CGridCtrl::UpdateScroll() {
    if (m_hWnd == nullptr) {
        return;
    }
    int scrollable = std::max(0, GetRowCount() - fixedRows_);
    // Brings the position back into range after rows were removed. The upper limit lets the last
    // row reach the top of the scrolled part.
    firstScrolledRow_ = std::clamp(firstScrolledRow_, 0, std::max(0, scrollable - 1));
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    // Positions count rows from the first unfixed one: 21 rows with 1 fixed give 20 scrollable
    // rows and a range of 0 to 19.
    info.nMax = std::max(0, scrollable - 1);
    CRect client;
    GetClientRect(&client);
    int fixedHeight = 0;
    for (int row = 0; row < fixedRows_; ++row) {
        fixedHeight += rowHeights_[static_cast<size_t>(row)];
    }
    // An estimate based on the default height: a 220 pixel window less 20 of fixed rows, at 20 a
    // row, gives 10. The inner maximum avoids a division by zero, the outer one keeps the page at
    // 1 or more.
    info.nPage = static_cast<UINT>(
        std::max(1, (client.Height() - fixedHeight) / std::max(1, defaultRowHeight_)));
    info.nPos = firstScrolledRow_;
    ::SetScrollInfo(m_hWnd, SB_VERT, &info, TRUE);
}

// Takes a relative step, cuts it to the valid range and does nothing when the position stays the
// same, so an open edit survives a scroll attempt at the limit.
void CGridCtrl::ScrollRows(int delta) {
    int scrollable = std::max(0, GetRowCount() - fixedRows_);
    int wanted = std::clamp(firstScrolledRow_ + delta, 0, std::max(0, scrollable - 1));
    if (wanted == firstScrolledRow_) {
        return;
    }
    // The edit window would stay in place while the cells move under it, so its text is committed
    // first.
    EndEditing(FALSE);
    firstScrolledRow_ = wanted;
    UpdateScroll();
    Invalidate();
}

void CGridCtrl::Paint(CDC& dc) {
    CRect client;
    GetClientRect(&client);
    // Fills the whole window, since WM_ERASEBKGND paints nothing and the area beyond the cells
    // would otherwise keep old pixels.
    dc.FillSolidRect(&client, Resolve(gridBk_, ::GetSysColor(COLOR_WINDOW)));
    CFont* font = GetFont();
    CFont* oldFont = font ? dc.SelectObject(font) : nullptr;
    const COLORREF cellBack = Resolve(textBk_, ::GetSysColor(COLOR_WINDOW));
    const bool focused = ::GetFocus() == m_hWnd;
    int bottom = 0;
    int right = ColumnLeft(columns_);
    for (int row = 0; row < GetRowCount(); ++row) {
        int top = RowTop(row);
        // A row scrolled away is skipped, not the end of the loop, for visible rows follow it.
        if (top < 0) {
            continue;
        }
        if (top >= client.bottom) {
            break;
        }
        int height = rowHeights_[static_cast<size_t>(row)];
        // Keeps the lower edge of the last row drawn; the vertical grid lines end there.
        bottom = top + height;
        for (int col = 0; col < columns_; ++col) {
            CGridCellBase* cell = rows_[static_cast<size_t>(row)][static_cast<size_t>(col)].get();
            int left = ColumnLeft(col);
            CRect rect(left, top, left + columnWidths_[static_cast<size_t>(col)], top + height);
            if (rect.Width() <= 0) {
                continue;
            }
            bool fixed = IsCellFixed(row, col) != FALSE;
            COLORREF back = Resolve(cell->GetBackClr(), fixed ? fixedBk_ : cellBack);
            COLORREF fore = Resolve(cell->GetTextClr(), fixed ? fixedText_ : text_);
            dc.FillSolidRect(&rect, back);
            if (fixed) {
                CRect edge = rect;
                dc.DrawEdge(&edge, EDGE_RAISED, BF_RECT);
            }
            cell->DrawContents(&dc, rect, fore);
            // The frame shows only while the grid has the keyboard focus, which is why WindowProc
            // redraws this cell when focus comes or goes.
            if (focused && CCellID(row, col) == focus_ && !fixed) {
                CRect focusRect = rect;
                focusRect.DeflateRect(1, 1);
                dc.DrawFocusRect(&focusRect);
            }
        }
    }
    // Grid lines along the right and bottom edges of the cells.
    if (gridLines_ != GVL_NONE) {
        CPen pen(PS_SOLID, 1, gridLines_colour_);
        CPen* oldPen = dc.SelectObject(&pen);
        if (gridLines_ & GVL_HORZ) {
            for (int row = 0; row < GetRowCount(); ++row) {
                int top = RowTop(row);
                if (top < 0) {
                    continue;
                }
                // The line lies on the row's own last pixel: top 20 and height 20 give y = 39, so
                // the next row's fill does not cover it.
                int y = top + rowHeights_[static_cast<size_t>(row)] - 1;
                dc.MoveTo(0, y);
                dc.LineTo(right, y);
            }
        }
        if (gridLines_ & GVL_VERT) {
            for (int col = 0; col < columns_; ++col) {
                int x = ColumnLeft(col + 1) - 1;
                dc.MoveTo(x, 0);
                dc.LineTo(x, bottom);
            }
        }
        // The old pen goes back before the local one is destroyed, as a pen must not be deleted
        // while selected.
        dc.SelectObject(oldPen);
    }
    if (oldFont != nullptr) {
        dc.SelectObject(oldFont);
    }
}

// Opens an edit window over the cell and returns TRUE once it has the focus. FALSE means the cell
// may not be edited, the parent refused, or the window could not be made.
BOOL CGridCtrl::EditCell(int nRow, int nCol, UINT nChar) {
    if (m_hWnd == nullptr || !IsCellEditable(nRow, nCol)) {
        return FALSE;
    }
    // Commits an edit still open in another cell. That only hides its window, so the object may
    // still be there for the next step.
    EndEditing(FALSE);
    if (edit_) {
        // A finished edit not dropped yet goes now.
        edit_->DestroyWindow();
        edit_.reset();
    }
    // Must come before GetCellRect, which fails for a row scrolled away and would otherwise give
    // the place before scrolling.
    EnsureVisible(nRow, nCol);
    CRect rect;
    if (!GetCellRect(nRow, nCol, &rect)) {
        return FALSE;
    }
    if (Notify(GVN_BEGINLABELEDIT, nRow, nCol) != 0) {
        return FALSE;
    }
    SetFocusCell(nRow, nCol);
    rect.DeflateRect(1, 1);
    edit_ = std::make_unique<InPlaceEdit>(this);
    if (!edit_->Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, rect, this, kInPlaceEditId)) {
        edit_.reset();
        return FALSE;
    }
    if (CFont* font = GetFont()) {
        edit_->SetFont(font);
    }
    // Set only once the window exists; EndEditing does nothing while this is invalid.
    editCell_ = CCellID(nRow, nCol);
    if (nChar >= 0x20) {
        // A typed character replaces the text.
        char text[8] = {};
        if (nChar < 0x80) {
            text[0] = static_cast<char>(nChar);
        }
        edit_->SetWindowText(text);
        edit_->SetSel(-1, -1);
    } else {
        edit_->SetWindowText(GetItemText(nRow, nCol));
        // The whole text is selected, so typing replaces it while the arrow keys keep it.
        edit_->SetSel(0, -1);
    }
    edit_->SetFocus();
    return TRUE;
}

void CGridCtrl::EndEditing(BOOL bCancel) {
    // Hiding the edit or moving the focus can bring WM_KILLFOCUS back into this method; the flag
    // and the cleared cell stop the second run from committing twice.
    if (ending_ || !edit_ || !editCell_.IsValid() || !::IsWindowVisible(edit_->m_hWnd)) {
        return;
    }
    ending_ = true;
    CCellID cell = editCell_;
    // Cleared while the edit object still exists: this pair marks a finished edit, which
    // GetInPlaceEdit hides and kDestroyEdit removes.
    editCell_ = CCellID();
    CString text;
    edit_->GetWindowText(text);
    edit_->ShowWindow(SW_HIDE);
    if (!bCancel && ValidCell(cell.row, cell.col)) {
        CString old = GetItemText(cell.row, cell.col);
        // The new text is stored before the parent is asked, so its handler can read it with
        // GetItemText; a refusal puts the old text back.
        SetItemText(cell.row, cell.col, text);
        // A non-zero answer refuses the new text.
        if (Notify(GVN_ENDLABELEDIT, cell.row, cell.col) != 0) {
            SetItemText(cell.row, cell.col, old);
        } else if (text != old) {
            // Looked up afresh, because the parent's handler may have replaced or removed the
            // cell.
            CGridCellBase* target = GetCell(cell.row, cell.col);
            if (target != nullptr) {
                target->SetState(target->GetState() | GVIS_MODIFIED);
            }
        }
        RedrawCell(cell.row, cell.col);
    }
    if (m_hWnd != nullptr) {
        // Posted because this may be running inside the edit's own window procedure, where
        // destroying the object would pull it from under its caller.
        PostMessage(kDestroyEdit);
        // Focus comes back to the grid only if the edit had it or nobody does; a control the user
        // has just clicked keeps it.
        if (::GetFocus() == nullptr || ::GetFocus() == edit_->m_hWnd) {
            SetFocus();
        }
    }
    ending_ = false;
}

CEdit* CGridCtrl::GetInPlaceEdit() const {
    return edit_ && editCell_.IsValid() ? edit_.get() : nullptr;
}

void CGridCtrl::OnButtonDown(CPoint point, bool doubleClick) {
    // Taking the focus first makes an open edit lose it and commit before the click is handled.
    if (::GetFocus() != m_hWnd) {
        SetFocus();
    }
    CCellID cell = GetCellFromPt(point);
    if (!cell.IsValid()) {
        Notify(doubleClick ? NM_DBLCLK : NM_CLICK, -1, -1);
        return;
    }
    CGridCellBase* target = GetCell(cell.row, cell.col);
    CRect rect;
    GetCellRect(cell.row, cell.col, &rect);
    bool fixed = IsCellFixed(cell.row, cell.col) != FALSE;
    // Only an unlocked cell in an editable grid gets the click itself. If it accepts, as a check
    // box does, it is marked as modified and the method ends without opening an edit.
    if (!fixed && target != nullptr && !(target->GetState() & GVIS_READONLY) && editable_) {
        CPoint inCell(point.x - rect.left, point.y - rect.top);
        CRect local(0, 0, rect.Width(), rect.Height());
        if (target->OnClick(inCell, local)) {
            target->SetState(target->GetState() | GVIS_MODIFIED);
            RedrawCell(cell.row, cell.col);
            SetFocusCell(cell.row, cell.col);
            Notify(doubleClick ? NM_DBLCLK : NM_CLICK, cell.row, cell.col);
            return;
        }
    }
    // Read before the focus moves: a single click on a cell that already had the focus starts
    // editing, while the first click only selects it.
    bool wasFocus = cell == focus_;
    if (!fixed) {
        SetFocusCell(cell.row, cell.col);
    }
    Notify(doubleClick ? NM_DBLCLK : NM_CLICK, cell.row, cell.col);
    if ((doubleClick || wasFocus) && !fixed) {
        EditCell(cell.row, cell.col);
    }
}

void CGridCtrl::OnKey(UINT key) {
    // Without a focused cell the first key of any kind only selects the first unfixed cell, if
    // there is one, and has no other effect.
    if (!focus_.IsValid()) {
        if (GetRowCount() > fixedRows_ && columns_ > fixedColumns_) {
            SetFocusCell(fixedRows_, fixedColumns_);
        }
        return;
    }
    int row = focus_.row;
    int col = focus_.col;
    switch (key) {
        case VK_UP:
            // Movement stops at the fixed rows and columns and at the last cell: with 1 fixed row,
            // Up on row 1 stays on row 1.
            row = std::max(fixedRows_, row - 1);
            break;
        case VK_DOWN:
            row = std::min(GetRowCount() - 1, row + 1);
            break;
        case VK_LEFT:
            col = std::max(fixedColumns_, col - 1);
            break;
        case VK_RIGHT:
            col = std::min(columns_ - 1, col + 1);
            break;
        case VK_RETURN:
        case VK_F1 + 1:  // F2
            EditCell(row, col);
            return;
        default:
            return;
    }
    SetFocusCell(row, col);
    EnsureVisible(row, col);
}

LRESULT CGridCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: {
            if (wParam != 0) {
                // The message carries a device context to draw into, so no paint session is opened
                // for the window itself.
                Paint(*CDC::FromHandle(reinterpret_cast<HDC>(wParam)));
            } else {
                CPaintDC dc(this);
                Paint(dc);
            }
            return 0;
        }
        case WM_ERASEBKGND:
            return TRUE;  // the paint covers everything
        case WM_SIZE:
            UpdateScroll();
            Invalidate();
            break;
        case WM_GETDLGCODE:
            // Arrows and characters come to the grid; Tab is not claimed, so a dialog can still
            // move between its controls.
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_LBUTTONDOWN:
            OnButtonDown(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)), false);
            return 0;
        case WM_LBUTTONDBLCLK:
            OnButtonDown(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)), true);
            return 0;
        case WM_RBUTTONUP: {
            CCellID cell = GetCellFromPt(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
            // A right click is reported without moving the focus.
            Notify(NM_RCLICK, cell.row, cell.col);
            return 0;
        }
        case WM_KEYDOWN:
            OnKey(static_cast<UINT>(wParam));
            return 0;
        case WM_CHAR:
            // Control characters are dropped: the one that follows Enter must not start an edit
            // after WM_KEYDOWN has dealt with the key.
            if (wParam >= 0x20 && focus_.IsValid()) {
                EditCell(focus_.row, focus_.col, static_cast<UINT>(wParam));
            }
            return 0;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            RedrawCell(focus_.row, focus_.col);
            break;
        case WM_MOUSEWHEEL:
            // Three rows a notch, with a turn away from the user scrolling up: 120 gives -360 /
            // 120 = -3. Multiplying first keeps part notches: 40 gives -1.
            ScrollRows(-GET_WHEEL_DELTA_WPARAM(wParam) * 3 / 120);
            return 0;
        case WM_VSCROLL:
            switch (LOWORD(wParam)) {
                case SB_LINEUP:
                    ScrollRows(-1);
                    break;
                case SB_LINEDOWN:
                    ScrollRows(1);
                    break;
                case SB_PAGEUP:
                    // Page steps are a fixed five rows, whatever page size the scroll bar shows.
                    ScrollRows(-5);
                    break;
                case SB_PAGEDOWN:
                    ScrollRows(5);
                    break;
                case SB_THUMBTRACK:
                case SB_THUMBPOSITION:
                    // The thumb reports an absolute row, and ScrollRows wants a step: thumb at 12
                    // with 5 rows scrolled past gives 7.
                    ScrollRows(static_cast<short>(HIWORD(wParam)) - firstScrolledRow_);
                    break;
                default:
                    break;
            }
            return 0;
        default:
            if (message == kDestroyEdit) {
                // A new edit may have opened since the message was posted; its valid cell protects
                // it from being destroyed here.
                if (edit_ && !editCell_.IsValid()) {
                    edit_->DestroyWindow();
                    edit_.reset();
                }
                return 0;
            }
            break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

void DDX_GridControl(CDataExchange* pDX, int nIDC, CGridCtrl& rControl) {
    DDX_Control(pDX, nIDC, rControl);
}

namespace winui::detail {

void RegisterGridClass() {
    WindowClass windowClass;
    windowClass.name = GRIDCTRL_CLASSNAME;
    // Without this style a window gets no WM_LBUTTONDBLCLK, and a double click would arrive as two
    // single ones.
    windowClass.classStyle = CS_DBLCLKS;
    windowClass.cursor = ::LoadCursor(nullptr, IDC_ARROW);
    // Lets a window made by class name alone get a grid object, built with the constructor's
    // default arguments.
    windowClass.makeWrapper = [] { return new CGridCtrl; };
    RegisterWindowClass(std::move(windowClass));
}

}  // namespace winui::detail
