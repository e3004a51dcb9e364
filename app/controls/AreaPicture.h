#pragma once

// What the two area editors share: the picture they show, kept in memory as a 24-bit BMP
// image built from a captured frame, the cell size of their grid, and the blends they paint.

#include "winui/DC.h"
#include "winui/GdiTypes.h"
#include "winui/Rect.h"
#include "winui/Wnd.h"

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

constexpr int kAreaPictureMaxSide = 8192;
constexpr std::size_t kAreaPictureHeaderBytes = 54;  // file header and information header

enum class AreaPictureError {
    None,
    Truncated,  // the buffer is shorter than the header or the pixels it describes
    BadSize,    // a width or height of 0 or less, or above kAreaPictureMaxSide
};

// The BMP image of a packed capture: a 40-byte BITMAPINFOHEADER (width at byte 4, height at
// byte 8) followed by width x height x 3 bytes of 24-bit pixels, rows unpadded, `size` bytes
// in all. Rows of the image are padded to four bytes. Empty on error (with the reason).
std::vector<std::uint8_t> BuildAreaPictureBmp(const void* capture, std::size_t size,
                                              AreaPictureError* error = nullptr);

// The whole-pixel cell size of a columns x rows grid over a window; none for a grid over
// 32 columns or 22 rows, without columns or rows, or with cells smaller than a pixel.
std::optional<CSize> AreaGridCellSize(int windowWidth, int windowHeight, int columns, int rows);

// An editor's grid: its mode (0 and 1 size the control to whole cells), columns, rows and the
// cell size.
struct AreaGrid {
    int mode = 0;
    int columns = 0;
    int rows = 0;
    CSize cell{0, 0};
};
// Takes a columns x rows grid over the control's window: false, and nothing changed, for a grid
// AreaGridCellSize refuses. In modes 0 and 1 the grid takes the cell size and the control, its
// place kept, becomes whole cells and its 1-pixel border (the grid is set before it resizes).
bool SetAreaGrid(CWnd& control, AreaGrid& grid, int mode, int columns, int rows);

// Fills a rectangle with a colour blended at a constant alpha (of 255) over what is there.
void BlendSolidRect(CDC& dc, const CRect& rect, COLORREF colour, BYTE alpha);

// The picture stretched over the client area, or black inside a 1-pixel border without one.
void PaintAreaPicture(CDC& dc, const QImage& picture, const CRect& client);
