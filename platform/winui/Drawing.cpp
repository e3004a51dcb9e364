// What the drawing calls share: handles, coordinates, colours, brushes, fonts, text lines.

#include "winui/detail/DrawingInternal.h"

#include "winui/Font.h"
#include "winui/Raster.h"
#include "winui/User32.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cstring>

namespace winui::detail::drawing {

HDC__* Live(HDC dc) {
    return winui::detail::IsLiveDC(dc) ? dc : nullptr;
}

QRgb Rgb(COLORREF colour) {
    return winui::raster::RgbFromColorRef(colour);
}
std::uint32_t Rgb24(COLORREF colour) {
    return Rgb(colour) & 0xffffffu;
}

// The window origin is subtracted and the viewport origin added: with a window origin of 10 and
// the other origins at 0, logical x 10 lands on image column 0.
QPoint Offset(const HDC__* dc) {
    return dc->imageOrigin + QPoint(dc->state.viewportOrg.x - dc->state.windowOrg.x,
                                    dc->state.viewportOrg.y - dc->state.windowOrg.y);
}
QPoint ToDevice(const HDC__* dc, int x, int y) {
    return QPoint(x, y) + Offset(dc);
}
// A Win32 rectangle (exclusive right and bottom, either order) in device coordinates.
QRect ToDevice(const HDC__* dc, int left, int top, int right, int bottom) {
    // Swapping puts the edges in order, so a negative size works: left 30 and right 29 become a
    // one-pixel column at 29.
    if (left > right) {
        std::swap(left, right);
    }
    if (top > bottom) {
        std::swap(top, bottom);
    }
    return QRect(left, top, right - left, bottom - top).translated(Offset(dc));
}
QRect ToDevice(const HDC__* dc, const RECT& rect) {
    return ToDevice(dc, rect.left, rect.top, rect.right, rect.bottom);
}

// Gives the target's bounds cut by the selected clip. Without a target the region is empty, so
// nothing passes. The clip is intersected untranslated and so must already be in device
// coordinates.
QRegion EffectiveClip(HDC__* dc) {
    QRegion bounds = dc->target != nullptr ? dc->target->Bounds() : QRegion();
    if (dc->state.hasClip) {
        bounds &= dc->state.clip;
    }
    return bounds;
}

// Index pen * 2 + dest picks a bit of the table, while the bits of 0xF0 and 0xAA supply the pen
// and destination inputs. R2_COPYPEN (13) gives table 12, which is set where pen is 1, hence 0xF0;
// R2_XORPEN (7) gives table 6, hence 0x5A.
std::uint8_t Rop3FromRop2(int rop2) {
    const int table = std::clamp(rop2, 1, 16) - 1;  // 4-bit truth table over pen and dest
    std::uint8_t rop3 = 0;
    for (int i = 0; i < 8; ++i) {
        const int pen = (0xF0 >> i) & 1;
        const int dest = (0xAA >> i) & 1;
        if (((table >> (pen * 2 + dest)) & 1) != 0) {
            rop3 = static_cast<std::uint8_t>(rop3 | (1 << i));
        }
    }
    return rop3;
}

// A DC whose brush handle does not resolve paints with the stock white brush.
BrushObject* CurrentBrush(HDC__* dc) {
    auto* brush = AsBrush(dc->state.brush);
    return brush != nullptr ? brush : AsBrush(GetStockObject(WHITE_BRUSH));
}
winui::TextFace CurrentFace(HDC__* dc) {
    HGDIOBJ font =
        winui::IsLiveGdiObject(dc->state.font) ? dc->state.font : GetStockObject(SYSTEM_FONT);
    return winui::TextFaceOf(font);
}

namespace {

// A null brush counts as hollow, which lets the fill functions take an unresolved handle and draw
// nothing.
bool Hollow(const BrushObject* brush) {
    return brush == nullptr || brush->hollow || brush->brush.style() == Qt::NoBrush;
}
bool Solid(const BrushObject* brush) {
    return !Hollow(brush) && brush->brush.style() == Qt::SolidPattern;
}

}  // namespace

// The QBrush of a GDI brush, with pattern brushes aligned to the DC's brush origin.
QBrush QtBrush(const BrushObject* brush, const HDC__* dc) {
    if (Hollow(brush)) {
        return Qt::NoBrush;
    }
    QBrush out = brush->brush;
    if (out.style() == Qt::TexturePattern) {
        out.setTransform(QTransform::fromTranslate(dc->state.brushOrg.x, dc->state.brushOrg.y));
    }
    return out;
}

std::uint32_t BrushRgb(const BrushObject* brush) {
    return Hollow(brush) ? 0u : (brush->brush.color().rgb() & 0xffffffu);
}

// Fills a device rectangle with a brush through PATCOPY (FillRect) or the DC's ROP2.
void FillWithBrush(HDC__* dc, const QRect& rect, const BrushObject* brush, bool useRop2) {
    if (Hollow(brush) || rect.isEmpty()) {
        return;
    }
    const std::uint8_t rop3 = useRop2 ? Rop3FromRop2(dc->state.rop2) : 0xF0;
    // PatBlt takes one colour, so a hatched or pattern brush comes this way only under an
    // operation other than PATCOPY, and then counts as its flat colour.
    if (Solid(brush) || rop3 != 0xF0) {
        const std::uint32_t rop = static_cast<std::uint32_t>(rop3) << 16;
        WithPixels(dc, [&](QImage& image, const QRegion& clip, QRect& touched) {
            touched = rect;
            return winui::raster::PatBlt(image, rect, rop, BrushRgb(brush), &clip);
        });
        return;
    }
    const bool hatched = brush->brush.style() != Qt::TexturePattern;
    WithPainter(dc, rect, [&](QPainter& painter) {
        // In opaque mode the gaps between hatch lines show the background colour; in transparent
        // mode they keep what was there.
        if (hatched && dc->state.bkMode == OPAQUE) {
            painter.fillRect(rect, QColor::fromRgb(Rgb(dc->state.bkColour)));
        }
        painter.fillRect(rect, QtBrush(brush, dc));
    });
}

QString ToQString(LPCTSTR text, int length) {
    if (text == nullptr) {
        return QString();
    }
    // The length counts UTF-8 bytes, not characters; a negative one means the text ends at its
    // null.
    if (length < 0) {
        length = static_cast<int>(std::strlen(text));
    }
    return QString::fromUtf8(text, length);
}

// Draws one line of text with its top-left corner at a device point.
void PaintTextLine(QPainter& painter, HDC__* dc, const winui::TextFace& face, const QString& text,
                   QPoint topLeft, int underlineFrom) {
    painter.setPen(QColor::fromRgb(Rgb(dc->state.textColour)));
    const int charExtra = dc->state.charExtra;
    face.Draw(painter, topLeft, text, charExtra);
    // The test covers -1 for no underline and an index at or past the end. The line is one pixel
    // high and as wide as the one character it marks.
    if (underlineFrom >= 0 && underlineFrom < text.size()) {
        const int start = topLeft.x() + face.OffsetOf(text, underlineFrom, charExtra);
        const int width = face.Advance(text.mid(underlineFrom, 1));
        painter.fillRect(QRect(start, topLeft.y() + face.Ascent() + 1, width, 1),
                         QColor::fromRgb(Rgb(dc->state.textColour)));
    }
}

}  // namespace winui::detail::drawing
