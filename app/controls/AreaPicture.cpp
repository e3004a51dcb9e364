/*
 * Turns a captured frame into a BMP image in memory, and sizes and paints the grid laid over it.
 * BuildAreaPictureBmp checks the capture before it writes a byte, so a refused one leaves an empty
 * vector. AreaGridCellSize holds the limits of a grid, and SetAreaGrid asks it before touching the
 * grid or the control. The two paint functions keep no state between calls.
 */
#include "controls/AreaPicture.h"

#include "core/LittleEndian.h"
#include "winui/Gdi.h"

namespace {

constexpr std::size_t kInfoHeaderBytes = 40;
constexpr int kMaxColumns = 32;  // bits of a row mask
constexpr int kMaxRows = 22;     // row masks of an area mask

}  // namespace

std::vector<std::uint8_t> BuildAreaPictureBmp(const void* capture, std::size_t size,
                                              AreaPictureError* error) {
    AreaPictureError failure = AreaPictureError::None;
    std::vector<std::uint8_t> bmp;
    le::Reader header(capture, size);
    header.Skip(4);
    const std::int32_t width = header.I32();
    const std::int32_t height = header.I32();
    // The order of the tests matters: size is known to reach 40 before 40 is taken from it, and
    // both sides are at most 8192 before they are multiplied, so the largest product, 8192 x 3 x
    // 8192 = 201326592, fits in 32 bits.
    if (capture == nullptr || size < kInfoHeaderBytes || !header.Ok()) {
        failure = AreaPictureError::Truncated;
    } else if (width <= 0 || height <= 0 || width > kAreaPictureMaxSide ||
               height > kAreaPictureMaxSide) {
        failure = AreaPictureError::BadSize;
    } else if (static_cast<std::size_t>(width) * 3 * static_cast<std::size_t>(height) >
               size - kInfoHeaderBytes) {
        failure = AreaPictureError::Truncated;
    }
    if (error != nullptr) {
        *error = failure;
    }
    if (failure != AreaPictureError::None) {
        return bmp;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    // Rounds the row up to a multiple of four: 5 pixels take 15 bytes and get a stride of 16, so
    // one zero byte follows each row.
    const std::size_t stride = (rowBytes + 3) / 4 * 4;
    const std::size_t imageBytes = stride * static_cast<std::size_t>(height);
    bmp.reserve(kAreaPictureHeaderBytes + imageBytes);
    le::Writer out(&bmp);
    out.U16(0x4D42);  // "BM"
    out.U32(static_cast<std::uint32_t>(kAreaPictureHeaderBytes + imageBytes));
    out.U16(0);
    out.U16(0);
    out.U32(static_cast<std::uint32_t>(kAreaPictureHeaderBytes));
    out.U32(static_cast<std::uint32_t>(kInfoHeaderBytes));
    out.I32(width);
    // A positive height means bottom-up rows in a BMP; the loop below keeps the capture's row
    // order, so its first row is the bottom one of the picture.
    out.I32(height);
    out.U16(1);   // planes
    out.U16(24);  // bits per pixel
    out.U32(0);   // uncompressed
    out.U32(static_cast<std::uint32_t>(imageBytes));
    out.I32(0);
    out.I32(0);
    out.U32(0);
    out.U32(0);
    const auto* pixels = static_cast<const std::uint8_t*>(capture) + kInfoHeaderBytes;
    for (std::int32_t row = 0; row < height; ++row) {
        out.Bytes(pixels + static_cast<std::size_t>(row) * rowBytes, rowBytes);
        out.Fill(0, stride - rowBytes);
    }
    return bmp;
}

std::optional<CSize> AreaGridCellSize(int windowWidth, int windowHeight, int columns, int rows) {
    if (columns <= 0 || rows <= 0 || columns > kMaxColumns || rows > kMaxRows) {
        return std::nullopt;
    }
    // The remainder is dropped: 100 pixels over 32 columns give cells of 3, and SetAreaGrid then
    // makes the control 32 x 3 + 2 = 98 pixels wide.
    const int cellWidth = windowWidth / columns;
    const int cellHeight = windowHeight / rows;
    if (cellWidth < 1 || cellHeight < 1) {
        return std::nullopt;
    }
    return CSize(cellWidth, cellHeight);
}

bool SetAreaGrid(CWnd& control, AreaGrid& grid, int mode, int columns, int rows) {
    CRect window;
    control.GetWindowRect(&window);
    const std::optional<CSize> cell =
        AreaGridCellSize(window.Width(), window.Height(), columns, rows);
    if (!cell) {
        return false;
    }
    grid.mode = mode;
    grid.columns = columns;
    grid.rows = rows;
    if (mode == 0 || mode == 1) {
        grid.cell = *cell;
        control.SetWindowPos(nullptr, 0, 0, columns * grid.cell.cx + 2, rows * grid.cell.cy + 2,
                             SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return true;
}

void BlendSolidRect(CDC& dc, const CRect& rect, COLORREF colour, BYTE alpha) {
    if (rect.IsRectEmpty()) {
        return;
    }
    CDC source;
    source.CreateCompatibleDC(&dc);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&dc, rect.Width(), rect.Height());
    CBitmap* old = source.SelectObject(&bitmap);
    source.FillSolidRect(0, 0, rect.Width(), rect.Height(), colour);
    BLENDFUNCTION blend{AC_SRC_OVER, 0, alpha, 0};
    dc.AlphaBlend(rect.left, rect.top, rect.Width(), rect.Height(), &source, 0, 0, rect.Width(),
                  rect.Height(), blend);
    // The bitmap, declared after the DC, is destroyed before it, and GDI does not delete a bitmap
    // that is still selected.
    source.SelectObject(old);
}

void PaintAreaPicture(CDC& dc, const QImage& picture, const CRect& client) {
    if (picture.isNull()) {
        CRect inside = client;
        inside.DeflateRect(1, 1);
        dc.FillSolidRect(&inside, RGB(0, 0, 0));
        return;
    }
    const CRect whole(0, 0, client.right, client.bottom);
    dc.DrawImage(picture, &whole);
}
