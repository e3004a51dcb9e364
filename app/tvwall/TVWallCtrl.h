#pragma once

// CTVWallCtrl: the cells of a wall window, each showing the name of its source over the cell
// tile; a left click selects a cell, a right click offers the grid, stop and close commands.

#include <array>

#include "winui/WinUI.h"

class CTVWallCtrl : public CWnd {
public:
    static constexpr UINT kCellBitmap = 505;
    static constexpr UINT kMenu = 506;
    static constexpr UINT kGrid1 = 32920;
    static constexpr UINT kGrid4 = 32921;
    static constexpr UINT kGrid9 = 32922;
    static constexpr UINT kGrid16 = 32923;
    static constexpr UINT kStop = 32932;
    static constexpr UINT kClose = 32925;
    static constexpr COLORREF kFrameColour = RGB(0x00, 0x04, 0xFF);  // 0xFF0400 as COLORREF

    CTVWallCtrl();
    ~CTVWallCtrl() override;

    BOOL Create(const RECT& rect, CWnd* parent, UINT id);

    // True when both indices are within 0-3.
    bool SetCellText(int column, int row, const CString& text);
    CString CellText(int column, int row) const;
    // Selects the cell under the point as a left click would and shows the text there.
    void ShowSourceAt(CPoint screen, const CString& text);
    void SelectCell(int column, int row);
    void ClearSelection();
    int Columns() const { return columns_; }
    CPoint SelectedCell() const { return selected_; }
    // The cell of a client point, within the grid.
    CPoint CellAt(CPoint client) const;

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnGrid1();
    afx_msg void OnGrid4();
    afx_msg void OnGrid9();
    afx_msg void OnGrid16();
    afx_msg void OnStop();
    afx_msg void OnCloseWindow();
    DECLARE_MESSAGE_MAP()

private:
    void SetGrid(int cells);
    void Notify(UINT message);

    CBitmap tile_;
    int columns_ = 1;
    int rows_ = 1;
    CPoint selected_{-1, -1};
    std::array<CString, 16> texts_;
};
