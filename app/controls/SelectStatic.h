#pragma once

// The area-selection grid: a still picture of a camera with a grid of cells over it; a drag
// with the left button marks (or clears) the rectangle of cells between the press and the
// release. The selection is one 32-bit mask per row (AreaMask).

#include "controls/AreaMask.h"
#include "controls/AreaPicture.h"
#include "winui/GdiTypes.h"
#include "winui/Rect.h"
#include "winui/Static.h"

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <vector>

// The cell (column x, row y) of a client point of a grid whose window rectangle, in client
// coordinates, is `window`: a point on the right or bottom edge is moved in by 1, a
// coordinate of 0 becomes 1, then each is (coordinate - 1) / cell size.
CPoint AreaCellOfPoint(CPoint point, const CRect& window, CSize cell);
// Sets (mark) or clears the cells of the rectangle whose corners are the cells `from` and
// `to`, in either order; cells outside the grid are left alone.
void ApplyAreaDrag(AreaMask& mask, int columns, int rows, CPoint from, CPoint to, bool mark);

class CSelectStatic : public CStatic {
public:
    // Stores the mode (0: each press starts from an empty mask; 1: rectangles add up) and the
    // grid; for modes 0 and 1 sizes the cells from the window and fits the window to them.
    // A grid of more than 32 columns or 22 rows, or with cells under a pixel, is refused
    // (false) and the previous grid stays.
    bool SetGrid(int mode, int columns, int rows);
    // 0: drags mark cells; any other value: drags clear them.
    void SetSelectMode(int mode) { selectMode_ = mode; }
    // Copies the 88-byte mask in; no repaint.
    void SetAreaMask(const void* mask);
    // Copies the first `count` row masks (count x 4 bytes) out, then repaints.
    void GetAreaMask(void* out, int count);
    void ClearArea();
    // Shows a packed capture (BITMAPINFOHEADER, then 24-bit pixels), `size` bytes in all; a
    // capture that does not fit its buffer or has no sensible size is refused (false) and
    // the previous picture stays. The buffer is not kept.
    bool SetPicture(const BITMAPINFOHEADER* dib, std::size_t size);

    const AreaMask& Mask() const { return mask_; }
    // The BMP image the picture is painted from.
    const std::vector<std::uint8_t>& PictureBmp() const { return pictureBmp_; }
    CSize CellSize() const { return grid_.cell; }

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    CRect WindowInClient() const;
    void MeasureCells();
    void Repaint();

    AreaMask mask_;
    AreaGrid grid_;
    int selectMode_ = 1;
    bool dragging_ = false;
    CPoint dragStart_{0, 0};
    std::vector<std::uint8_t> pictureBmp_;
    QImage picture_;
};
