/*
 * Draws text, pixels, lines and scaled bitmaps into a QImage in the manner of Windows GDI. Text
 * goes through a QPainter made on first use; the rest is written straight into the pixel memory,
 * whose address and size are taken at construction, so the image must outlive the context and keep
 * its buffer. Drawing calls pass the rectangle they cover to Touch, which gathers the changed
 * area. The Select and Set calls for drawing state return the previous value, so a caller can put
 * it back.
 */
#include "ddraw/DeviceContext.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace ddraw {
namespace {

// A COLORREF has red in its lowest byte, a pixel has blue there: 0x000000FF, pure red, becomes
// 0xFFFF0000 with opaque alpha.
std::uint32_t ToRgb32(COLORREF color) {
    const std::uint32_t red = color & 0xFF, green = (color >> 8) & 0xFF,
                        blue = (color >> 16) & 0xFF;
    return 0xFF000000u | (red << 16) | (green << 8) | blue;
}

COLORREF ToColorRef(std::uint32_t pixel) {
    return Rgb(static_cast<int>((pixel >> 16) & 0xFF), static_cast<int>((pixel >> 8) & 0xFF),
               static_cast<int>(pixel & 0xFF));
}

QColor ToQColor(COLORREF color) {
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

// Names are compared exactly, as UTF-8 and with case; a face not listed is passed to Qt unchanged.
QString InstalledFace(const std::string& face) {
    if (face == "黑体" || face == "宋体" || face == "幼圆") {
        return QStringLiteral("Noto Sans CJK SC");
    }
    if (face == "Arial" || face == "MS Shell Dlg") {
        return QStringLiteral("Liberation Sans");
    }
    return QString::fromStdString(face);
}

// False both without an application object and with a plain QCoreApplication; Qt needs a
// QGuiApplication for fonts.
bool GuiAvailable() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

}  // namespace

Font::Font(int height, int weight, std::string face)
    : height_(height), weight_(weight), face_(std::move(face)) {}

Font::~Font() = default;

// The QFont is built on the first call and kept, so a Font can be constructed before the
// application object exists.
const QFont* Font::QtFont() const {
    if (font_ == nullptr) {
        auto font = std::make_unique<QFont>(InstalledFace(face_));
        font->setWeight(
            static_cast<QFont::Weight>(std::clamp(weight_ > 0 ? weight_ : 400, 100, 900)));
        // Overlay texts are colour-keyed: smoothed edges would leave dark fringes.
        font->setStyleStrategy(QFont::NoAntialias);
        // Height 0 means 16 pixels. A negative height is used by its size alone, without the cell
        // correction below.
        const int wanted = height_ == 0 ? 16 : std::abs(height_);
        font->setPixelSize(wanted);
        if (height_ > 0) {
            // A positive height is the whole character cell, ascent plus descent.
            const int cell = QFontMetrics(*font).height();
            if (cell > 0) {
                // Scales by wanted / cell: if 16 pixels give a cell of 19, 16 * 16 / 19 = 13.5 is
                // rounded to 13, whose cell is about 16. The minimum of 1 keeps the size valid for
                // Qt.
                font->setPixelSize(std::max(
                    1, static_cast<int>(std::lround(static_cast<double>(wanted) * wanted / cell))));
            }
        }
        font_ = std::move(font);
    }
    return font_.get();
}

DeviceContext::DeviceContext(QImage* target)
    : target_(target),
      bits_(target->bits()),
      pitch_(static_cast<int>(target->bytesPerLine())),
      width_(target->width()),
      height_(target->height()) {}

DeviceContext::~DeviceContext() {
    if (painter_ != nullptr) {
        painter_->end();
    }
}

QPainter* DeviceContext::Painter() {
    if (painter_ == nullptr) {
        painter_ = std::make_unique<QPainter>(target_);
    }
    return painter_.get();
}

const Font* DeviceContext::SelectFont(const Font* font) {
    return std::exchange(font_, font);
}

COLORREF DeviceContext::SetTextColor(COLORREF color) {
    return std::exchange(textColor_, color);
}

COLORREF DeviceContext::SetBkColor(COLORREF color) {
    return std::exchange(bkColor_, color);
}

BkMode DeviceContext::SetBkMode(BkMode mode) {
    return std::exchange(bkMode_, mode);
}

bool DeviceContext::TextOut(int x, int y, const char* text, int byteCount) {
    if (text == nullptr || byteCount < 0 || font_ == nullptr || width_ == 0 || height_ == 0 ||
        !GuiAvailable()) {
        return false;
    }
    // byteCount counts UTF-8 bytes, so a Chinese character usually takes three.
    const QString string = QString::fromUtf8(text, byteCount);
    const QFont& font = *font_->QtFont();
    const QFontMetrics metrics(font);
    const RECT cell{x, y, x + metrics.horizontalAdvance(string), y + metrics.height()};
    QPainter* painter = Painter();
    if (bkMode_ == BkMode::Opaque && !IsEmpty(cell)) {
        painter->fillRect(QRect(cell.left, cell.top, Width(cell), Height(cell)),
                          ToQColor(bkColor_));
    }
    painter->setFont(font);
    painter->setPen(ToQColor(textColor_));
    // y is the top of the cell but Qt places text by its baseline, hence the added ascent.
    painter->drawText(QPoint(x, y + metrics.ascent()), string);
    Touch(cell);
    return true;
}

// Clips each pixel, so callers may pass points outside the image; recording the touched area is
// left to them.
void DeviceContext::Plot(int x, int y, std::uint32_t rgb) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return;
    }
    Row(y)[x] = rgb;
}

COLORREF DeviceContext::SetPixel(int x, int y, COLORREF color) {
    Plot(x, y, ToRgb32(color));
    Touch(RECT{x, y, x + 1, y + 1});
    return color;
}

COLORREF DeviceContext::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        // Outside the image the result is all ones, which GDI calls CLR_INVALID.
        return 0xFFFFFFFFu;
    }
    return ToColorRef(Row(y)[x]);
}

Pen DeviceContext::SelectPen(Pen pen) {
    return std::exchange(pen_, pen);
}

void DeviceContext::MoveTo(int x, int y) {
    position_ = POINT{x, y};
}

// Bresenham's algorithm, stamping a square of the pen's width at each step. The end point is left
// out, as in GDI, so a line of zero length draws nothing.
void DeviceContext::LineTo(int x, int y) {
    const std::uint32_t rgb = ToRgb32(pen_.color);
    const int width = std::max(pen_.width, 1);
    // Width 3 puts one pixel before the centre and one after; width 4 puts one before and two
    // after.
    const int before = (width - 1) / 2;
    int cx = position_.x, cy = position_.y;
    const int dx = std::abs(x - cx), dy = -std::abs(y - cy);
    const int stepX = cx < x ? 1 : -1, stepY = cy < y ? 1 : -1;
    int error = dx + dy;
    while (cx != x || cy != y) {
        for (int oy = 0; oy < width; ++oy) {
            for (int ox = 0; ox < width; ++ox) {
                Plot(cx - before + ox, cy - before + oy, rgb);
            }
        }
        Touch(RECT{cx - before, cy - before, cx - before + width, cy - before + width});
        // Both tests use the error from before this step, so a step can be diagonal. From (0,0) to
        // (3,1) the error starts at 2 and the points drawn are (0,0), (1,0) and (2,1).
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            cx += stepX;
        }
        if (twice <= dx) {
            error += dx;
            cy += stepY;
        }
    }
    // The next line starts at the end point just left out, so joined lines have no gap.
    position_ = POINT{x, y};
}

int DeviceContext::StretchDIBits(int destX, int destY, int destWidth, int destHeight, int srcX,
                                 int srcY, int srcWidth, int srcHeight, const void* bits,
                                 const BITMAPINFOHEADER& header, const DWORD* bitMasks) {
    const int bitCount = header.biBitCount;
    const bool standardMasks = bitMasks != nullptr && bitMasks[0] == 0x00FF0000u &&
                               bitMasks[1] == 0x0000FF00u && bitMasks[2] == 0x000000FFu;
    const bool supported =
        (header.biCompression == BI_RGB && (bitCount == 24 || bitCount == 32)) ||
        (header.biCompression == BI_BITFIELDS && bitCount == 32 && standardMasks);
    const std::int64_t dibWidth = header.biWidth;
    // Widened before abs, since the lowest 32-bit value has no positive counterpart in 32 bits.
    const std::int64_t dibHeight = std::abs(static_cast<std::int64_t>(header.biHeight));
    // The source rectangle must lie wholly inside the bitmap, whereas the destination may reach
    // past the image and is clipped in the loops.
    if (!supported || bits == nullptr || dibWidth <= 0 || dibHeight <= 0 || destWidth <= 0 ||
        destHeight <= 0 || srcWidth <= 0 || srcHeight <= 0 || srcX < 0 || srcY < 0 ||
        srcX + static_cast<std::int64_t>(srcWidth) > dibWidth ||
        srcY + static_cast<std::int64_t>(srcHeight) > dibHeight) {
        return 0;
    }
    // DIB rows are padded to 4 bytes: 5 pixels of 24 bits make (120 + 31) / 32 * 4 = 16 bytes.
    const std::int64_t stride = (dibWidth * bitCount + 31) / 32 * 4;
    const bool bottomUp = header.biHeight > 0;
    const auto* base = static_cast<const std::uint8_t*>(bits);
    const int bytesPerPixel = bitCount / 8;
    // Clipping limits y but the offset still counts from destY, so a partly hidden picture is not
    // shifted. Samples are taken at pixel centres: reducing 4 rows to 2 picks rows 1 and 3, and
    // enlarging 2 to 4 picks 0, 0, 1, 1.
    for (int y = std::max(destY, 0); y < std::min(destY + destHeight, height_); ++y) {
        // srcY counts from the top of the picture, whatever the row order in memory.
        const std::int64_t pictureRow =
            srcY + (static_cast<std::int64_t>(y - destY) * 2 + 1) * srcHeight / (2 * destHeight);
        const std::int64_t memoryRow = bottomUp ? dibHeight - 1 - pictureRow : pictureRow;
        const std::uint8_t* row = base + memoryRow * stride;
        std::uint32_t* out = Row(y);
        for (int x = std::max(destX, 0); x < std::min(destX + destWidth, width_); ++x) {
            const std::int64_t column =
                srcX + (static_cast<std::int64_t>(x - destX) * 2 + 1) * srcWidth / (2 * destWidth);
            const std::uint8_t* pixel = row + column * bytesPerPixel;
            // The bytes lie in memory as blue, green, red; a fourth byte is ignored and alpha is
            // set opaque.
            out[x] = 0xFF000000u | (static_cast<std::uint32_t>(pixel[2]) << 16) |
                     (static_cast<std::uint32_t>(pixel[1]) << 8) | pixel[0];
        }
    }
    Touch(RECT{destX, destY, destX + destWidth, destY + destHeight});
    // The full source height is returned even if clipping left nothing to draw; 0 is kept for
    // refused input.
    return srcHeight;
}

void DeviceContext::Touch(const RECT& rect) {
    // Clipped first, so parts drawn outside the image do not enlarge the touched area.
    const RECT inside = Intersect(rect, RECT{0, 0, width_, height_});
    touched_ = Union(touched_, inside);
}

}  // namespace ddraw
