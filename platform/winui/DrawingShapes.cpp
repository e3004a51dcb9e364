// CDC's lines and shapes, through the DC's pen, brush and ROP2.

#include "winui/DC.h"

#include "winui/User32.h"
#include "winui/detail/DrawingInternal.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

#include <algorithm>
#include <vector>

using winui::AsPen;
using winui::BrushObject;
using winui::PenObject;
using namespace winui::detail::drawing;

namespace {

// Lines and shapes are drawn here on a device context. Coordinates arrive in logical units and
// ToDevice turns them into pixels before anything is drawn. Straight lines then split by pen: a
// width of at most 1 goes to DrawThinLine, which writes the image itself, and a wider one goes to
// a QPainter, as do round shapes with either pen. MoveTo and LineTo share the current position
// kept in the DC's state, which Polyline and Polygon leave alone. CurrentPen supplies the pen for
// these paths and falls back to the stock black pen when the selected object is not a pen.
PenObject* CurrentPen(HDC__* dc) {
    auto* pen = AsPen(dc->state.pen);
    return pen != nullptr ? pen : AsPen(GetStockObject(BLACK_PEN));
}

// GDI's 1-pixel line: Bresenham from the start, leaving out the end point, through the ROP2
// and the pen's dash pattern (gaps take the background colour in opaque mode).
void DrawThinLine(HDC__* dc, QPoint from, QPoint to, const PenObject* pen) {
    // Equal points draw nothing because the end point is never part of the line, so a one-pixel
    // line needs an end one pixel further on.
    if (pen == nullptr || pen->style == PS_NULL || from == to) {
        return;
    }
    // Run lengths in pixels, drawn and gap in turn starting with drawn. Each list has an even
    // count, so the pattern wraps from a gap back to a drawn run.
    static const std::vector<int> kDash = {18, 6};
    static const std::vector<int> kDot = {3, 3};
    static const std::vector<int> kDashDot = {9, 6, 3, 6};
    static const std::vector<int> kDashDotDot = {9, 3, 3, 3, 3, 3};
    const std::vector<int>* pattern = nullptr;
    switch (pen->style) {
        case PS_DASH:
            pattern = &kDash;
            break;
        case PS_DOT:
            pattern = &kDot;
            break;
        case PS_DASHDOT:
            pattern = &kDashDot;
            break;
        case PS_DASHDOTDOT:
            pattern = &kDashDotDot;
            break;
        default:
            break;
    }
    const std::uint8_t rop3 = Rop3FromRop2(dc->state.rop2);
    const std::uint32_t penRgb = Rgb24(pen->colour);
    const std::uint32_t gapRgb = Rgb24(dc->state.bkColour);
    const bool opaqueGaps = dc->state.bkMode == OPAQUE;
    WithPixels(dc, [&](QImage& image, const QRegion& clip, QRect& touched) {
        const bool mono = winui::raster::IsMono(image);
        int x = from.x();
        int y = from.y();
        const int dx = std::abs(to.x() - x);
        const int dy = -std::abs(to.y() - y);
        const int sx = x < to.x() ? 1 : -1;
        const int sy = y < to.y() ? 1 : -1;
        // dy is kept negative, so one error term serves all directions. From (0,0) to (3,1), dx is
        // 3, dy is -1 and the error starts at 2. The loop draws (0,0), (1,0) and (2,1), then stops
        // on reaching (3,1).
        int error = dx + dy;
        int step = 0;
        // Both ends in the box (QRect::normalized() of a line drawn leftwards or upwards
        // leaves out its first and last pixel).
        const QRect box(QPoint(std::min(from.x(), to.x()), std::min(from.y(), to.y())),
                        QPoint(std::max(from.x(), to.x()), std::max(from.y(), to.y())));
        touched = box;
        // The pixels drawn: a straight line's end point is left out of its box, so that a row
        // or column drawn to the right or bottom edge counts as wholly inside.
        QRect drawn = box;
        // A row from x 2 to 6 covers 2..5 when drawn rightwards and 3..6 when drawn leftwards.
        // Slanted lines keep the full box, which can only make the clip test below more cautious.
        if (dy == 0) {
            drawn = sx > 0 ? drawn.adjusted(0, 0, -1, 0) : drawn.adjusted(1, 0, 0, 0);
        } else if (dx == 0) {
            drawn = sy > 0 ? drawn.adjusted(0, 0, 0, -1) : drawn.adjusted(0, 1, 0, 0);
        }
        const bool copies = rop3 == 0xF0;
        const QImage::Format format = image.format();
        // The span fill needs 32-bit pixels, since it casts the scan line to QRgb. A dashed pen
        // needs the step counter, and other raster operations must read the pixel beneath, so both
        // take the loop below. The alpha is set to full, which gives the same value in
        // premultiplied and plain formats.
        if (pattern == nullptr && copies && (dx == 0 || dy == 0) &&
            (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
             format == QImage::Format_ARGB32_Premultiplied)) {
            // A solid row or column: filled span by span, as a brush fill is.
            const QRgb value = 0xff000000u | penRgb;
            // Intersecting with the image's own rectangle keeps the raw writes inside its memory
            // even where the clip or the line reaches further.
            for (const QRect& part : clip.intersected(drawn & image.rect())) {
                for (int row = part.top(); row <= part.bottom(); ++row) {
                    QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(row)) + part.left();
                    std::fill(line, line + part.width(), value);
                }
            }
            return true;
        }
        // Grid lines come by the hundred: a line wholly inside the clip skips the per-pixel
        // lookup in the region, and a copy pen reads nothing beneath.
        const bool wholeInside = (QRegion(drawn) - clip).isEmpty();
        while (x != to.x() || y != to.y()) {
            bool on = true;
            if (pattern != nullptr) {
                int total = 0;
                for (int length : *pattern) {
                    total += length;
                }
                // For kDashDot the total is 24. Step 34 gives phase 10: that is past the first run
                // of 9, leaving 1, which falls in the second run of 6. Its index is odd, so the
                // pixel is a gap.
                int phase = step % total;
                for (std::size_t i = 0; i < pattern->size(); ++i) {
                    if (phase < (*pattern)[i]) {
                        on = i % 2 == 0;
                        break;
                    }
                    phase -= (*pattern)[i];
                }
            }
            if ((on || opaqueGaps) && (wholeInside || clip.contains(QPoint(x, y)))) {
                std::uint32_t colour = on ? penRgb : gapRgb;
                if (mono) {
                    colour = (colour & 0xffffff) == 0 ? 0u : colour;
                }
                // The raster operation applies to the pen's pixels only. A gap in opaque mode is
                // written as the plain background colour.
                const std::uint32_t out =
                    !on || copies ? colour
                                  : winui::raster::ApplyRop3(rop3, colour, 0,
                                                             winui::raster::ReadRgb(image, x, y));
                winui::raster::WriteRgb(image, x, y, out & 0xffffffu);
            }
            // Steps are counted for gaps and clipped pixels too, so the dashes keep their places
            // whatever part of the line is repainted.
            ++step;
            // Both tests use the value from before either correction, which lets one step move in
            // x and y together.
            const int doubled = 2 * error;
            if (doubled >= dy) {
                error += dy;
                x += sx;
            }
            if (doubled <= dx) {
                error += dx;
                y += sy;
            }
        }
        return true;
    });
}

// The DC's ROP2 for QPainter drawing of shapes; modes Qt has no counterpart for copy.
void ApplyRop2(QPainter& painter, const HDC__* dc) {
    struct Rop2Mode {
        int rop2;
        QPainter::CompositionMode mode;
    };
    static constexpr Rop2Mode kModes[] = {
        {R2_XORPEN, QPainter::RasterOp_SourceXorDestination},
        {R2_NOT, QPainter::RasterOp_NotDestination},
        {R2_MASKPEN, QPainter::RasterOp_SourceAndDestination},
        {R2_MERGEPEN, QPainter::RasterOp_SourceOrDestination},
        {R2_NOTCOPYPEN, QPainter::RasterOp_NotSource},
        {R2_NOTXORPEN, QPainter::RasterOp_NotSourceXorDestination},
    };
    // R2_COPYPEN is not in the table, so it leaves the painter's composition mode as it came.
    for (const Rop2Mode& entry : kModes) {
        if (entry.rop2 == dc->state.rop2) {
            painter.setCompositionMode(entry.mode);
            return;
        }
    }
}

// Width 0 is raised to 1, because Qt takes a zero width as a cosmetic pen that ignores scaling.
// Apart from PS_NULL the style is not carried over, so what is drawn with this pen is solid.
QPen QtPen(const PenObject* pen) {
    if (pen == nullptr || pen->style == PS_NULL) {
        return Qt::NoPen;
    }
    QPen out(QColor::fromRgb(Rgb(pen->colour)));
    out.setWidth(std::max(pen->width, 1));
    out.setCapStyle(Qt::RoundCap);
    out.setJoinStyle(Qt::RoundJoin);
    return out;
}

// The style is not looked at: a PS_NULL pen of width 1 passes, and DrawThinLine then draws
// nothing.
bool ThinPen(const PenObject* pen) {
    return pen != nullptr && pen->width <= 1;
}

// Takes device pixels, so callers convert first. The thin path leaves out the end point, while the
// wide one draws a round cap there.
void DrawLine(HDC__* dc, QPoint from, QPoint to) {
    PenObject* pen = CurrentPen(dc);
    if (ThinPen(pen)) {
        DrawThinLine(dc, from, to, pen);
        return;
    }
    // The round caps reach half the pen's width past the ends. Growing by the full width covers
    // them, along with the end pixels that normalized() drops from a line drawn leftwards or
    // upwards.
    const int grow = pen->width;
    WithPainter(dc, QRect(from, to).normalized().adjusted(-grow, -grow, grow, grow),
                [&](QPainter& painter) {
                    ApplyRop2(painter, dc);
                    painter.setPen(QtPen(pen));
                    painter.drawLine(from, to);
                });
}

// A shape in a bounding box (logical units), outlined with the DC's pen and filled with its
// brush: `draw` draws it into the box, in device pixels, set half a pixel in.
template <class Draw>
BOOL PaintInBox(HDC hdc, int left, int top, int right, int bottom, Draw draw) {
    HDC__* dc = Live(hdc);
    if (dc == nullptr) {
        return FALSE;
    }
    const QRect rect = ToDevice(dc, left, top, right, bottom);
    PenObject* pen = CurrentPen(dc);
    BrushObject* brush = CurrentBrush(dc);
    WithPainter(dc, rect.adjusted(-2, -2, 2, 2), [&](QPainter& painter) {
        ApplyRop2(painter, dc);
        painter.setPen(QtPen(pen));
        painter.setBrush(QtBrush(brush, dc));
        // A pen straddles the path it follows. For a box of pixels 0..9 the path runs from 0.5 to
        // 9.5, so a one-pixel pen covers exactly pixels 0 and 9 at the edges.
        draw(painter, QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5));
    });
    return TRUE;
}

}  // namespace

// ---- lines and shapes --------------------------------------------------------------------

CPoint CDC::MoveTo(int x, int y) {
    HDC__* dc = Live(m_hDC);
    if (dc == nullptr) {
        return CPoint();
    }
    const CPoint old(dc->state.position);
    // The position is stored in logical units and converted when a line is drawn, so an origin
    // changed in between also shifts where that line starts.
    dc->state.position = POINT{x, y};
    return old;
}

// The position moves even when the pen draws nothing. In a chain of thin lines, the end pixel one
// call leaves out is the first pixel of the next.
BOOL CDC::LineTo(int x, int y) {
    HDC__* dc = Live(m_hDC);
    if (dc == nullptr) {
        return FALSE;
    }
    DrawLine(dc, ToDevice(dc, dc->state.position.x, dc->state.position.y), ToDevice(dc, x, y));
    dc->state.position = POINT{x, y};
    return TRUE;
}

CPoint CDC::GetCurrentPosition() const {
    HDC__* dc = Live(m_hDC);
    return dc != nullptr ? CPoint(dc->state.position) : CPoint();
}

BOOL CDC::Polyline(const POINT* points, int count) {
    HDC__* dc = Live(m_hDC);
    if (dc == nullptr || points == nullptr || count < 2) {
        return FALSE;
    }
    for (int i = 1; i < count; ++i) {
        DrawLine(dc, ToDevice(dc, points[i - 1].x, points[i - 1].y),
                 ToDevice(dc, points[i].x, points[i].y));
    }
    return TRUE;
}

// The first segment starts at the current position, so a single point is enough here where
// Polyline needs two.
BOOL CDC::PolylineTo(const POINT* points, int count) {
    if (points == nullptr || count < 1) {
        return FALSE;
    }
    for (int i = 0; i < count; ++i) {
        LineTo(points[i].x, points[i].y);
    }
    return TRUE;
}

BOOL CDC::Polygon(const POINT* points, int count) {
    HDC__* dc = Live(m_hDC);
    if (dc == nullptr || points == nullptr || count < 2) {
        return FALSE;
    }
    QPolygon polygon;
    for (int i = 0; i < count; ++i) {
        polygon << ToDevice(dc, points[i].x, points[i].y);
    }
    BrushObject* brush = CurrentBrush(dc);
    // The inside is filled without a pen first and the outline drawn over it by DrawLine, so thin
    // edges follow the same pixel and dash rules as LineTo.
    WithPainter(dc, polygon.boundingRect().adjusted(-1, -1, 1, 1), [&](QPainter& painter) {
        ApplyRop2(painter, dc);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QtBrush(brush, dc));
        painter.drawPolygon(polygon);
    });
    for (int i = 0; i < count; ++i) {
        // The modulo closes the shape: with 4 points, the last edge runs from index 3 back to 0.
        const int next = (i + 1) % count;
        DrawLine(dc, polygon[i], polygon[next]);
    }
    return TRUE;
}

BOOL CDC::Rectangle(int left, int top, int right, int bottom) {
    HDC__* dc = Live(m_hDC);
    if (dc == nullptr) {
        return FALSE;
    }
    const QRect rect = ToDevice(dc, left, top, right, bottom);
    // An empty rectangle has nothing to draw and still counts as success.
    if (rect.width() < 1 || rect.height() < 1) {
        return TRUE;
    }
    PenObject* pen = CurrentPen(dc);
    BrushObject* brush = CurrentBrush(dc);
    const bool noPen = pen == nullptr || pen->style == PS_NULL;
    if (noPen) {
        // Without a pen the rectangle is one pixel smaller on the right and bottom.
        FillWithBrush(dc, rect.adjusted(0, 0, -1, -1), brush, true);
        return TRUE;
    }
    if (ThinPen(pen)) {
        // The fill stops one pixel short of the outline. For pixels 0..9 it covers 1..8, so the
        // pen's raster operation does not mix with the brush on the border.
        FillWithBrush(dc, rect.adjusted(1, 1, -1, -1), brush, true);
        const QPoint tl = rect.topLeft();
        const QPoint tr(rect.right(), rect.top());
        const QPoint br = rect.bottomRight();
        const QPoint bl(rect.left(), rect.bottom());
        // The sides run in a circle, each starting on the corner the one before left out. In a
        // rectangle more than one pixel wide and high every corner is thus drawn once, which
        // matters for R2_XORPEN, where a second pass would undo the first.
        DrawThinLine(dc, tl, tr, pen);
        DrawThinLine(dc, tr, br, pen);
        DrawThinLine(dc, br, bl, pen);
        DrawThinLine(dc, bl, tl, pen);
        return TRUE;
    }
    // The wide pen is centred on the edge, so its inner half covers the fill's border. At width 3
    // the fill starts 1 pixel in, under the pen's innermost pixel, and no gap shows.
    const int inset = pen->width / 2;
    FillWithBrush(dc, rect.adjusted(inset, inset, -inset, -inset), brush, true);
    WithPainter(dc, rect.adjusted(-pen->width, -pen->width, pen->width, pen->width),
                [&](QPainter& painter) {
                    QPen qtPen = QtPen(pen);
                    // QtPen gives round joins, which would round off the rectangle's corners.
                    qtPen.setJoinStyle(Qt::MiterJoin);
                    painter.setPen(qtPen);
                    painter.setBrush(Qt::NoBrush);
                    painter.drawRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5));
                });
    return TRUE;
}

BOOL CDC::Rectangle(LPCRECT rect) {
    return rect != nullptr && Rectangle(rect->left, rect->top, rect->right, rect->bottom);
}

BOOL CDC::RoundRect(int left, int top, int right, int bottom, int width, int height) {
    // The corner sizes are the full width and height of the corner ellipse, while Qt takes radii:
    // a width of 7 becomes 3.5.
    return PaintInBox(m_hDC, left, top, right, bottom, [&](QPainter& painter, const QRectF& box) {
        painter.drawRoundedRect(box, width / 2.0, height / 2.0);
    });
}

BOOL CDC::RoundRect(LPCRECT rect, POINT corner) {
    return rect != nullptr &&
           RoundRect(rect->left, rect->top, rect->right, rect->bottom, corner.x, corner.y);
}

BOOL CDC::Ellipse(int left, int top, int right, int bottom) {
    return PaintInBox(m_hDC, left, top, right, bottom,
                      [](QPainter& painter, const QRectF& box) { painter.drawEllipse(box); });
}

BOOL CDC::Ellipse(LPCRECT rect) {
    return rect != nullptr && Ellipse(rect->left, rect->top, rect->right, rect->bottom);
}
