#pragma once

// A grid control with the interface of the MFC Grid Control (CGridCtrl): rows and columns of
// cells with fixed (header) rows and columns, text and check cells, read-only cells, colours,
// sizes and in-place text editing. The window class "MFCGridCtrl" lets dialog templates hold
// one; CGridCtrl subclasses it (DDX_GridControl) and keeps the cells, as the original does.
//
// Editing: a click on the focus cell, a double click or a typed character opens an edit over
// an editable cell (not fixed, not GVIS_READONLY, the grid editable); Enter or leaving it ends
// the edit (GVN_ENDLABELEDIT; a non-zero answer keeps the old text), Esc cancels. A click on a
// check cell's box toggles it unless the cell is read-only. Cells are not dragged: dragging is
// accepted as a setting and has no effect.

#include "winui/ControlTypes.h"
#include "winui/DC.h"
#include "winui/Edit.h"
#include "winui/Rect.h"
#include "winui/String.h"
#include "winui/Wnd.h"

#include <memory>
#include <vector>

class CDataExchange;
class CGridCellBase;
class CGridCtrl;

constexpr const char* GRIDCTRL_CLASSNAME = "MFCGridCtrl";

// clang-format off
constexpr UINT GVIS_FOCUSED = 0x0001;
constexpr UINT GVIS_SELECTED = 0x0002;
constexpr UINT GVIS_DROPHILITED = 0x0004;
constexpr UINT GVIS_READONLY = 0x0008;
constexpr UINT GVIS_FIXED = 0x0010;
constexpr UINT GVIS_FIXEDROW = 0x0020;
constexpr UINT GVIS_FIXEDCOL = 0x0040;
constexpr UINT GVIS_MODIFIED = 0x0080;

constexpr int GVL_NONE = 0;
constexpr int GVL_HORZ = 1;
constexpr int GVL_VERT = 2;
constexpr int GVL_BOTH = 3;

// The grid's notifications reuse the list view's codes, as the original does.
constexpr UINT GVN_BEGINDRAG = 0U - 100U - 9;
constexpr UINT GVN_BEGINLABELEDIT = 0U - 100U - 5;
constexpr UINT GVN_ENDLABELEDIT = 0U - 100U - 6;
constexpr UINT GVN_SELCHANGING = 0U - 100U - 0;
constexpr UINT GVN_SELCHANGED = 0U - 100U - 1;
// clang-format on

struct NM_GRIDVIEW {
    NMHDR hdr;
    int iRow;
    int iColumn;
};
using LPNM_GRIDVIEW = NM_GRIDVIEW*;

// The kinds of cells, as RUNTIME_CLASS names them for SetCellType.
struct CGridRuntimeClass {
    const char* m_lpszClassName;
    CGridCellBase* (*m_pfnCreateObject)();
};
#ifndef RUNTIME_CLASS
#define RUNTIME_CLASS(class_name) (class_name::GetThisClass())
#endif

class CCellID {
public:
    CCellID(int nRow = -1, int nCol = -1) : row(nRow), col(nCol) {}
    bool IsValid() const { return row >= 0 && col >= 0; }
    bool operator==(const CCellID& other) const { return row == other.row && col == other.col; }
    bool operator!=(const CCellID& other) const { return !(*this == other); }
    int row;
    int col;
};

class CGridCellBase {
public:
    virtual ~CGridCellBase() = default;
    static const CGridRuntimeClass* GetThisClass();

    virtual void SetText(LPCTSTR szText) { text_ = CString(szText ? szText : ""); }
    virtual LPCTSTR GetText() const { return text_; }
    virtual void SetState(UINT nState) { state_ = nState; }
    virtual UINT GetState() const { return state_; }
    virtual void SetData(LPARAM lParam) { data_ = lParam; }
    virtual LPARAM GetData() const { return data_; }
    virtual void SetFormat(DWORD nFormat) { format_ = nFormat; }
    virtual DWORD GetFormat() const { return format_; }
    virtual void SetBackClr(COLORREF clr) { back_ = clr; }
    virtual COLORREF GetBackClr() const { return back_; }
    virtual void SetTextClr(COLORREF clr) { textColour_ = clr; }
    virtual COLORREF GetTextClr() const { return textColour_; }
    virtual BOOL IsEditable() const { return TRUE; }

    // Drawing and clicks of the cell kind; the grid paints the background and text.
    virtual void DrawContents(CDC* pDC, CRect rect, COLORREF textColour);
    // A click at a point of the cell (cell coordinates); TRUE when the cell took it.
    virtual BOOL OnClick(CPoint /*point*/, CRect /*rect*/) { return FALSE; }

protected:
    CString text_;
    UINT state_ = 0;
    LPARAM data_ = 0;
    DWORD format_ = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;
    COLORREF back_ = CLR_DEFAULT;
    COLORREF textColour_ = CLR_DEFAULT;
};

class CGridCell : public CGridCellBase {
public:
    static const CGridRuntimeClass* GetThisClass();
};

class CGridCellCheck : public CGridCell {
public:
    static const CGridRuntimeClass* GetThisClass();
    BOOL SetCheck(BOOL bChecked = TRUE);
    BOOL GetCheck() const { return checked_; }
    BOOL IsEditable() const override { return FALSE; }
    void DrawContents(CDC* pDC, CRect rect, COLORREF textColour) override;
    BOOL OnClick(CPoint point, CRect rect) override;
    // The box, in cell coordinates of a cell of this size.
    static CRect CheckBoxRect(const CRect& cell);

private:
    BOOL checked_ = FALSE;
};

class CGridCtrl : public CWnd {
public:
    CGridCtrl(int nRows = 0, int nCols = 0, int nFixedRows = 0, int nFixedCols = 0);
    ~CGridCtrl() override;

    BOOL Create(const RECT& rect, CWnd* pParentWnd, UINT nID,
                DWORD dwStyle = WS_CHILD | WS_BORDER | WS_TABSTOP | WS_VISIBLE);

    // Size
    BOOL SetRowCount(int nRows = 10);
    BOOL SetColumnCount(int nCols = 10);
    BOOL SetFixedRowCount(int nFixedRows = 1);
    BOOL SetFixedColumnCount(int nFixedCols = 1);
    int GetRowCount() const { return static_cast<int>(rows_.size()); }
    int GetColumnCount() const { return columns_; }
    int GetFixedRowCount() const { return fixedRows_; }
    int GetFixedColumnCount() const { return fixedColumns_; }
    BOOL SetRowHeight(int nRow, int height);
    int GetRowHeight(int nRow) const;
    BOOL SetColumnWidth(int nCol, int width);
    int GetColumnWidth(int nCol) const;
    void SetDefCellHeight(int height) { defaultRowHeight_ = height; }
    void SetDefCellWidth(int width) { defaultColumnWidth_ = width; }
    int InsertRow(LPCTSTR strHeading, int nRow = -1);
    BOOL DeleteRow(int nRow);
    BOOL DeleteAllItems();

    // Cells
    BOOL SetItemText(int nRow, int nCol, LPCTSTR str);
    CString GetItemText(int nRow, int nCol) const;
    BOOL SetItemState(int nRow, int nCol, UINT state);
    UINT GetItemState(int nRow, int nCol) const;
    BOOL SetItemData(int nRow, int nCol, LPARAM lParam);
    LPARAM GetItemData(int nRow, int nCol) const;
    BOOL SetItemFormat(int nRow, int nCol, UINT nFormat);
    BOOL SetItemBkColour(int nRow, int nCol, COLORREF cr = CLR_DEFAULT);
    BOOL SetItemFgColour(int nRow, int nCol, COLORREF cr = CLR_DEFAULT);
    BOOL SetCellType(int nRow, int nCol, const CGridRuntimeClass* pRuntimeClass);
    CGridCellBase* GetCell(int nRow, int nCol) const;
    BOOL IsCellFixed(int nRow, int nCol) const;
    BOOL IsCellEditable(int nRow, int nCol) const;
    BOOL GetCellRect(int nRow, int nCol, LPRECT pRect) const;
    CCellID GetCellFromPt(CPoint point) const;
    CCellID GetFocusCell() const { return focus_; }
    void SetFocusCell(int nRow, int nCol);
    void EnsureVisible(int nRow, int nCol);

    // Look and behaviour
    void SetEditable(BOOL bEditable = TRUE) { editable_ = bEditable; }
    BOOL IsEditable() const { return editable_; }
    void EnableDragAndDrop(BOOL bAllow = TRUE) { dragAndDrop_ = bAllow; }
    BOOL GetDragAndDrop() const { return dragAndDrop_; }
    void SetGridLines(int nWhichLines = GVL_BOTH);
    int GetGridLines() const { return gridLines_; }
    void SetGridBkColor(COLORREF clr);
    COLORREF GetGridBkColor() const { return gridBk_; }
    void SetBkColor(COLORREF clr) { SetGridBkColor(clr); }
    void SetGridLineColor(COLORREF clr);
    COLORREF GetGridLineColor() const { return gridLines_colour_; }
    void SetTextColor(COLORREF clr);
    COLORREF GetTextColor() const { return text_; }
    void SetTextBkColor(COLORREF clr);
    COLORREF GetTextBkColor() const { return textBk_; }
    void SetFixedTextColor(COLORREF clr);
    COLORREF GetFixedTextColor() const { return fixedText_; }
    void SetFixedBkColor(COLORREF clr);
    COLORREF GetFixedBkColor() const { return fixedBk_; }

    void Refresh();
    BOOL RedrawCell(int nRow, int nCol, CDC* pDC = nullptr);
    BOOL RedrawRow(int row);

    // In-place editing: starts on a cell (false when it cannot be edited); ends the edit in
    // progress, keeping the text unless cancelled.
    BOOL EditCell(int nRow, int nCol, UINT nChar = 0);
    void EndEditing(BOOL bCancel = FALSE);
    CEdit* GetInPlaceEdit() const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    class InPlaceEdit;
    using Row = std::vector<std::unique_ptr<CGridCellBase>>;

    bool ValidCell(int row, int col) const;
    void Resize(int rows, int cols);
    int TopScrollRow() const;
    int RowTop(int row) const;
    int ColumnLeft(int col) const;
    void Paint(CDC& dc);
    LRESULT Notify(UINT code, int row, int col);
    void OnButtonDown(CPoint point, bool doubleClick);
    void OnKey(UINT key);
    void ScrollRows(int delta);
    void UpdateScroll();

    std::vector<Row> rows_;
    std::vector<int> rowHeights_;
    std::vector<int> columnWidths_;
    int columns_ = 0;
    int fixedRows_ = 0;
    int fixedColumns_ = 0;
    int defaultRowHeight_ = 25;
    int defaultColumnWidth_ = 80;
    int firstScrolledRow_ = 0;  // rows above it (after the fixed ones) are scrolled away
    CCellID focus_;
    bool editable_ = true;
    bool dragAndDrop_ = false;
    int gridLines_ = GVL_BOTH;
    COLORREF gridBk_;
    COLORREF gridLines_colour_;
    COLORREF text_;
    COLORREF textBk_;
    COLORREF fixedText_;
    COLORREF fixedBk_;
    std::unique_ptr<InPlaceEdit> edit_;
    CCellID editCell_;
    bool ending_ = false;
};

// Subclasses a grid of a dialog template, as DDX_Control does.
void DDX_GridControl(CDataExchange* pDX, int nIDC, CGridCtrl& rControl);
