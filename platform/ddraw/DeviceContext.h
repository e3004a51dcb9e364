#pragma once

// The drawing calls the display library makes on a device context (GDI's HDC): fonts,
// text, pixels, lines with a pen and DIB stretching. A context draws into a 32-bit RGB
// pixel buffer it does not own.

#include <QImage>
#include <memory>
#include <string>

#include "ddraw/BitmapInfoHeader.h"
#include "ddraw/Types.h"

class QFont;
class QPainter;

namespace ddraw {

// A GDI font: height in pixels (positive: the character cell, negative: the character
// itself), weight 100-900, face name in UTF-8. Faces the system lacks are mapped to
// installed fonts ("黑体", "宋体", "幼圆" to Noto Sans CJK SC).
class Font {
public:
    Font(int height, int weight, std::string face);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // The font to draw with; built on first use (the GUI application must exist).
    const QFont* QtFont() const;

private:
    int height_;
    int weight_;
    std::string face_;
    mutable std::unique_ptr<QFont> font_;
};

struct Pen {
    COLORREF color = 0;
    int width = 1;
};

enum class BkMode { Transparent = 1, Opaque = 2 };

class DeviceContext {
public:
    // Draws into the pixels of target, which must outlive the context.
    explicit DeviceContext(QImage* target);
    ~DeviceContext();
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;

    const Font* SelectFont(const Font* font);  // returns the font selected before
    COLORREF SetTextColor(COLORREF color);
    COLORREF SetBkColor(COLORREF color);
    BkMode SetBkMode(BkMode mode);
    // Text in UTF-8 with its top-left corner at (x, y); false when nothing could be drawn.
    bool TextOut(int x, int y, const char* text, int byteCount);

    COLORREF SetPixel(int x, int y, COLORREF color);
    COLORREF GetPixel(int x, int y) const;  // 0xFFFFFFFF outside

    Pen SelectPen(Pen pen);  // returns the pen selected before
    void MoveTo(int x, int y);
    // A line from the current position up to, not including, (x, y).
    void LineTo(int x, int y);

    // Copies a device-independent bitmap into the context, stretching it. Supports 24- and
    // 32-bit BI_RGB and 32-bit BI_BITFIELDS with the masks 00FF0000, 0000FF00, 000000FF;
    // rows are bottom-up for a positive height. Returns the rows copied, 0 on failure.
    int StretchDIBits(int destX, int destY, int destWidth, int destHeight, int srcX, int srcY,
                      int srcWidth, int srcHeight, const void* bits, const BITMAPINFOHEADER& header,
                      const DWORD* bitMasks);

    // What drawing has touched so far, for the repaint of a window.
    RECT TouchedRect() const { return touched_; }

private:
    std::uint32_t* Row(int y) const {
        return reinterpret_cast<std::uint32_t*>(bits_ + static_cast<std::ptrdiff_t>(y) * pitch_);
    }
    void Plot(int x, int y, std::uint32_t rgb);
    void Touch(const RECT& rect);
    QPainter* Painter();

    QImage* target_;
    std::uint8_t* bits_;  // taken once: the image is never detached while drawn on
    int pitch_;
    int width_;
    int height_;
    std::unique_ptr<QPainter> painter_;
    const Font* font_ = nullptr;
    COLORREF textColor_ = 0;
    COLORREF bkColor_ = Rgb(255, 255, 255);
    BkMode bkMode_ = BkMode::Opaque;
    Pen pen_;
    POINT position_;
    RECT touched_;
};

}  // namespace ddraw
