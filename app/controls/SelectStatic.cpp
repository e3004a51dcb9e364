/*
 * Turns left-button drags over a picture into a bit mask of grid cells and paints the marked ones.
 * The press and the release are each converted to a cell by AreaCellOfPoint, and ApplyAreaDrag
 * changes the rectangle between them once, at the release. Hit testing and painting share the cell
 * size in grid_ and the one-pixel margin, so both must change together. Resizing and painting
 * measure that size again from the window.
 */
#include "controls/SelectStatic.h"

#include "controls/AreaPicture.h"
#include "winui/DC.h"
#include "winui/Dib.h"
#include "winui/Gdi.h"
#include "winui/User32.h"

#include <algorithm>

namespace {

constexpr COLORREF kFrame = RGB(0, 0, 255);
constexpr COLORREF kGridLine = RGB(200, 200, 200);
constexpr COLORREF kMarked = RGB(255, 255, 0);
constexpr BYTE kMarkedAlpha = 80;
constexpr int kMargin = 1;  // the grid starts a pixel in from the top left corner

}  // namespace

// Inverts the layout OnPaint draws: with cells 20 wide, x = 20 gives (20 - 1) / 20 = 0 and x = 21
// gives 1, which is where column 1 starts.
CPoint AreaCellOfPoint(CPoint point, const CRect& window, CSize cell) {
    if (point.x == window.right) {
        --point.x;
    }
    if (point.y == window.bottom) {
        --point.y;
    }
    // Without this a coordinate of 0 would become -1 after the margin, and cell -1 when cells are
    // one pixel wide.
    if (point.x == 0) {
        point.x = 1;
    }
    if (point.y == 0) {
        point.y = 1;
    }
    // The size is 0 when the window has fewer pixels than the grid has cells; this avoids dividing
    // by it.
    if (cell.cx <= 0 || cell.cy <= 0) {
        return CPoint(0, 0);
    }
    return CPoint((point.x - kMargin) / cell.cx, (point.y - kMargin) / cell.cy);
}

void ApplyAreaDrag(AreaMask& mask, int columns, int rows, CPoint from, CPoint to, bool mark) {
    // Limited by both the grid and the mask. Pixels left over by the whole-number cell size can
    // yield a cell past the grid: 100 pixels for 30 columns give cells of 3, so x = 99 falls in
    // column 32 and is cut to 29.
    const int lastColumn = std::min({std::max(from.x, to.x), columns - 1, kAreaMaskColumns - 1});
    const int lastRow = std::min({std::max(from.y, to.y), rows - 1, kAreaMaskRows - 1});
    // A point dragged past the left or top edge lands on the first cell, not outside.
    for (int row = std::max(std::min(from.y, to.y), 0); row <= lastRow; ++row) {
        for (int column = std::max(std::min(from.x, to.x), 0); column <= lastColumn; ++column) {
            // The limit on lastColumn also keeps this shift inside the 32-bit row mask.
            const std::uint32_t bit = 1U << column;
            auto& rowMask = mask.rows[static_cast<std::size_t>(row)];
            rowMask = mark ? rowMask | bit : rowMask & ~bit;
        }
    }
}

// clang-format off
BEGIN_MESSAGE_MAP(CSelectStatic, CStatic)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_SIZE()
END_MESSAGE_MAP()
// clang-format on

bool CSelectStatic::SetGrid(int mode, int columns, int rows) {
    return SetAreaGrid(*this, grid_, mode, columns, rows);
}

void CSelectStatic::SetAreaMask(const void* mask) {
    mask_ = ReadAreaMask(mask);
}

void CSelectStatic::GetAreaMask(void* out, int count) {
    WriteAreaMask(mask_, out, count);
    Repaint();
}

void CSelectStatic::ClearArea() {
    mask_ = AreaMask{};
    Repaint();
}

bool CSelectStatic::SetPicture(const BITMAPINFOHEADER* dib, std::size_t size) {
    std::vector<std::uint8_t> bmp = BuildAreaPictureBmp(dib, size);
    if (bmp.empty()) {
        return false;
    }
    pictureBmp_ = std::move(bmp);
    picture_ = winui::ImageFromPictureBytes(pictureBmp_.data(), pictureBmp_.size());
    Repaint();
    return true;
}

CRect CSelectStatic::WindowInClient() const {
    CRect window;
    GetWindowRect(&window);
    ScreenToClient(&window);
    return window;
}

// Whole-number division leaves the remainder unused at the right and bottom: 100 pixels for 3
// columns give cells of 33. Without a grid the size is left as it was.
void CSelectStatic::MeasureCells() {
    if (grid_.columns <= 0 || grid_.rows <= 0) {
        return;
    }
    CRect window;
    GetWindowRect(&window);
    grid_.cell = CSize(window.Width() / grid_.columns, window.Height() / grid_.rows);
}

// UpdateWindow paints at once instead of waiting for the message queue. The check lets the setters
// run before the window exists.
void CSelectStatic::Repaint() {
    if (m_hWnd != nullptr) {
        Invalidate();
        UpdateWindow();
    }
}

BOOL CSelectStatic::OnEraseBkgnd(CDC* /*pDC*/) {
    return TRUE;  // painted off screen in one step
}

void CSelectStatic::OnPaint() {
    CPaintDC paint(this);
    CRect client;
    GetClientRect(&client);
    CMemDC dc(&paint, &client);
    MeasureCells();
    PaintAreaPicture(dc, picture_, client);

    const CRect window = WindowInClient();
    CBrush frame(kFrame);
    dc.FrameRect(&window, &frame);

    CPen pen(PS_SOLID, 1, kGridLine);
    CPen* oldPen = dc.SelectObject(&pen);
    // Starts at 1 because only the lines between cells are drawn; the frame already bounds the
    // outside.
    for (int i = 1; i < grid_.columns; ++i) {
        const int x = kMargin + i * grid_.cell.cx;
        dc.MoveTo(x, 1);
        dc.LineTo(x, window.bottom - 1);
    }
    for (int j = 1; j < grid_.rows; ++j) {
        const int y = kMargin + j * grid_.cell.cy;
        dc.MoveTo(1, y);
        dc.LineTo(window.right - 1, y);
    }
    // The pen must leave the device context before it is destroyed, as GDI does not delete a
    // selected object.
    dc.SelectObject(oldPen);

    const int columns = std::min(grid_.columns, kAreaMaskColumns);
    const int rows = std::min(grid_.rows, kAreaMaskRows);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            if ((mask_.rows[static_cast<std::size_t>(r)] >> c & 1U) == 0) {
                continue;
            }
            // The right edge is exclusive and equals the next cell's left, so neighbours never
            // blend twice: with cells of 20, column 2 spans 41 to 61.
            const CRect cellRect(kMargin + c * grid_.cell.cx, kMargin + r * grid_.cell.cy,
                                 kMargin + (c + 1) * grid_.cell.cx,
                                 kMargin + (r + 1) * grid_.cell.cy);
            BlendSolidRect(dc, cellRect, kMarked, kMarkedAlpha);
        }
    }
}

void CSelectStatic::OnLButtonDown(UINT nFlags, CPoint point) {
    // A second press during a drag would otherwise move the start and, in mode 0, empty the mask
    // again.
    if (dragging_) {
        return;
    }
    if (grid_.mode == 0) {
        mask_ = AreaMask{};
    }
    CRect window;
    GetWindowRect(&window);
    ::ClipCursor(&window);
    dragStart_ = AreaCellOfPoint(point, WindowInClient(), grid_.cell);
    dragging_ = true;
    CStatic::OnLButtonDown(nFlags, point);
}

void CSelectStatic::OnLButtonUp(UINT nFlags, CPoint point) {
    if (dragging_) {
        ::ClipCursor(nullptr);
        dragging_ = false;
        const CPoint end = AreaCellOfPoint(point, WindowInClient(), grid_.cell);
        // selectMode_ starts at 1, so drags clear cells until the owner calls SetSelectMode(0).
        ApplyAreaDrag(mask_, grid_.columns, grid_.rows, dragStart_, end, selectMode_ == 0);
        Repaint();
    }
    CStatic::OnLButtonUp(nFlags, point);
}

void CSelectStatic::OnSize(UINT nType, int cx, int cy) {
    CStatic::OnSize(nType, cx, cy);
    MeasureCells();
    Repaint();
}
