// CDC's fills and frames: rectangles, 3-D and focus rectangles, edges, frame controls, regions.

#include "winui/DC.h"

#include "winui/User32.h"
#include "winui/detail/DrawingInternal.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

#include <algorithm>
#include <vector>

using winui::AsBrush;
using winui::AsRegion;
using namespace winui::detail::drawing;

// ---- fills -------------------------------------------------------------------------------

void CDC::FillRect(LPCRECT rect, CBrush* brush) {
    HDC__* dc = Live(m_hDC);
    if (dc == nullptr || rect == nullptr || brush == nullptr) {
        return;
    }
    // Passing false keeps the DC's ROP2 out of it: the fill is a plain copy. A brush that AsBrush
    // resolves to null draws nothing.
    FillWithBrush(dc, ToDevice(dc, *rect), AsBrush(brush->m_hObject), false);
}

// Besides filling, this leaves the DC's background colour changed, even when the rectangle is
// empty or clipped away. Draw3dRect and DrawEdge inherit that, so hatches filled afterwards in
// opaque mode use the last colour.
void CDC::FillSolidRect(LPCRECT rect, COLORREF colour) {
    HDC__* dc = Live(m_hDC);
    if (dc == nullptr || rect == nullptr) {
        return;
    }
    // As the framework does it: the colour becomes the background colour, then the
    // rectangle is filled with it.
    dc->state.bkColour = colour;
    const QRect device = ToDevice(dc, *rect);
    WithPixels(dc, [&](QImage& image, const QRegion& clip, QRect& touched) {
        touched = device;
        return winui::raster::PatBlt(image, device, PATCOPY, Rgb24(colour), &clip);
    });
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF colour) {
    // A negative cx or cy is allowed: the edges come out swapped and ToDevice puts them in order.
    const RECT rect{x, y, x + cx, y + cy};
    FillSolidRect(&rect, colour);
}

void CDC::FrameRect(LPCRECT rect, CBrush* brush) {
    HDC__* dc = Live(m_hDC);
    if (dc == nullptr || rect == nullptr || brush == nullptr) {
        return;
    }
    const QRect r = ToDevice(dc, *rect);
    auto* object = AsBrush(brush->m_hObject);
    if (r.isEmpty()) {
        return;
    }
    // The four one-pixel strips lie inside the rectangle. QRect's right() and bottom() are the
    // last column and row, not one past them, so a rectangle from 0 to 10 is framed at 0 and 9.
    // Corners belong to two strips, which does no harm because the fill is a plain copy.
    FillWithBrush(dc, QRect(r.left(), r.top(), r.width(), 1), object, false);
    FillWithBrush(dc, QRect(r.left(), r.bottom(), r.width(), 1), object, false);
    FillWithBrush(dc, QRect(r.left(), r.top(), 1, r.height()), object, false);
    FillWithBrush(dc, QRect(r.right(), r.top(), 1, r.height()), object, false);
}

void CDC::InvertRect(LPCRECT rect) {
    HDC__* dc = Live(m_hDC);
    if (dc == nullptr || rect == nullptr) {
        return;
    }
    const QRect device = ToDevice(dc, *rect);
    WithPixels(dc, [&](QImage& image, const QRegion& clip, QRect& touched) {
        touched = device;
        return winui::raster::PatBlt(image, device, DSTINVERT, 0, &clip);
    });
}

void CDC::Draw3dRect(LPCRECT rect, COLORREF topLeft, COLORREF bottomRight) {
    if (rect != nullptr) {
        Draw3dRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top,
                   topLeft, bottomRight);
    }
}

void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight) {
    // The framework's four strips, in its order (the last colour stays the background).
    FillSolidRect(x, y, cx - 1, 1, topLeft);
    // The top and left strips stop one pixel short, leaving the top right and bottom left corners
    // to the second colour.
    FillSolidRect(x, y, 1, cy - 1, topLeft);
    // A width of -1 from x + cx covers the last column inside: with x 10 and cx 20 the edges 30
    // and 29 swap to column 29. The height of -1 below does the same for the last row.
    FillSolidRect(x + cx, y, -1, cy, bottomRight);
    FillSolidRect(x, y + cy, cx, -1, bottomRight);
}

// Inverts alternate pixels of the border, so drawing the same rectangle again erases it. That
// holds because the loops visit a border pixel no more than once per call.
void CDC::DrawFocusRect(LPCRECT rect) {
    HDC__* dc = Live(m_hDC);
    if (dc == nullptr || rect == nullptr) {
        return;
    }
    const QRect r = ToDevice(dc, *rect);
    WithPixels(dc, [&](QImage& image, const QRegion& clip, QRect& touched) {
        touched = r;
        auto invert = [&](int x, int y) {
            // The dots follow the parity of device x + y, so the pattern is fixed to the image and
            // not to the rectangle: (4, 6) is inverted, (4, 7) is not.
            if (((x + y) & 1) == 0 && clip.contains(QPoint(x, y))) {
                winui::raster::WriteRgb(image, x, y, ~winui::raster::ReadRgb(image, x, y));
            }
        };
        for (int x = r.left(); x <= r.right(); ++x) {
            invert(x, r.top());
            // In a rectangle one pixel high, top and bottom are the same row, and inverting it
            // twice would cancel out. The width test below guards a one-pixel column likewise.
            if (r.bottom() != r.top()) {
                invert(x, r.bottom());
            }
        }
        for (int y = r.top() + 1; y < r.bottom(); ++y) {
            invert(r.left(), y);
            if (r.right() != r.left()) {
                invert(r.right(), y);
            }
        }
        return true;
    });
}

// Draws up to two nested one-pixel frames by shrinking a copy of the rectangle after each.
// EDGE_RAISED with BF_RECT on {0, 0, 20, 10} leaves {2, 2, 18, 8}; the caller's rectangle receives
// that only with kAdjust.
BOOL CDC::DrawEdge(LPRECT rect, UINT edge, UINT flags) {
    if (rect == nullptr) {
        return FALSE;
    }
    constexpr UINT kAdjust = 0x2000;
    constexpr UINT kMiddle = 0x0800;
    CRect r(*rect);
    struct Line {
        UINT bit;
        int topLeft;
        int bottomRight;
    };
    // Outer line first, then the inner line, each with its two colours.
    const Line lines[] = {
        {BDR_RAISEDOUTER, COLOR_3DLIGHT, COLOR_3DDKSHADOW},
        {BDR_SUNKENOUTER, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT},
        {BDR_RAISEDINNER, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW},
        {BDR_SUNKENINNER, COLOR_3DDKSHADOW, COLOR_3DLIGHT},
    };
    for (int pass = 0; pass < 2; ++pass) {
        const Line* line = nullptr;
        // Pass 0 looks at entries 0 and 1, pass 1 at entries 2 and 3. If both bits of a pair are
        // set, the raised entry wins because it comes first.
        for (int i = pass * 2; i < pass * 2 + 2; ++i) {
            if ((edge & lines[i].bit) != 0) {
                line = &lines[i];
                break;
            }
        }
        if (line == nullptr) {
            // No line for this pass means no shrinking either, so an inner line alone is drawn on
            // the rectangle's own border.
            continue;
        }
        const COLORREF tl = ::GetSysColor(line->topLeft);
        const COLORREF br = ::GetSysColor(line->bottomRight);
        if ((flags & BF_TOP) != 0) {
            FillSolidRect(r.left, r.top, r.Width(), 1, tl);
        }
        if ((flags & BF_LEFT) != 0) {
            FillSolidRect(r.left, r.top, 1, r.Height(), tl);
        }
        // Bottom and right come after top and left, so the corners they share take the
        // bottom-right colour.
        if ((flags & BF_BOTTOM) != 0) {
            FillSolidRect(r.left, r.bottom - 1, r.Width(), 1, br);
        }
        if ((flags & BF_RIGHT) != 0) {
            FillSolidRect(r.right - 1, r.top, 1, r.Height(), br);
        }
        // Sides that were not drawn are not moved in, so the middle fill reaches right up to them.
        r.DeflateRect((flags & BF_LEFT) != 0 ? 1 : 0, (flags & BF_TOP) != 0 ? 1 : 0,
                      (flags & BF_RIGHT) != 0 ? 1 : 0, (flags & BF_BOTTOM) != 0 ? 1 : 0);
    }
    if ((flags & kMiddle) != 0) {
        FillSolidRect(&r, ::GetSysColor(COLOR_BTNFACE));
    }
    if ((flags & kAdjust) != 0) {
        *rect = r;
    }
    return TRUE;
}

BOOL CDC::DrawFrameControl(LPRECT rect, UINT type, UINT state) {
    HDC__* dc = Live(m_hDC);
    if (dc == nullptr || rect == nullptr) {
        return FALSE;
    }
    const CRect r(*rect);
    const bool inactive = (state & DFCS_INACTIVE) != 0;
    const bool pushed = (state & DFCS_PUSHED) != 0;
    const bool checked = (state & DFCS_CHECKED) != 0;
    const bool flat = (state & (DFCS_FLAT | DFCS_MONO)) != 0;
    // The button kind is compared within the low five bits, so flags above them, such as
    // DFCS_PUSHED, do not spoil the match.
    if (type == DFC_BUTTON && (state & 0x1F) == DFCS_BUTTONPUSH) {
        CRect edge = r;
        DrawEdge(&edge, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | 0x0800);
        return TRUE;
    }
    if (type == DFC_BUTTON) {
        // Check box, three-state box or radio button: a square as large as the rectangle's
        // shorter side, centred in it.
        const int side = std::min(r.Width(), r.Height());
        const CRect box(r.left + (r.Width() - side) / 2, r.top + (r.Height() - side) / 2,
                        r.left + (r.Width() - side) / 2 + side,
                        r.top + (r.Height() - side) / 2 + side);
        const COLORREF face =
            inactive || pushed ? ::GetSysColor(COLOR_BTNFACE) : ::GetSysColor(COLOR_WINDOW);
        const COLORREF mark =
            inactive ? ::GetSysColor(COLOR_GRAYTEXT) : ::GetSysColor(COLOR_WINDOWTEXT);
        const bool radio = (state & DFCS_BUTTONRADIO) != 0;
        if (radio) {
            const QRect device = ToDevice(dc, box);
            WithPainter(dc, device, [&](QPainter& painter) {
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setPen(QColor::fromRgb(Rgb(::GetSysColor(COLOR_BTNSHADOW))));
                painter.setBrush(QColor::fromRgb(Rgb(face)));
                // The half-pixel inset centres the one-pixel outline on the border pixels; without
                // it antialiasing would spread the stroke over two rows and outside the box.
                painter.drawEllipse(QRectF(device).adjusted(0.5, 0.5, -0.5, -0.5));
                if (checked) {
                    painter.setPen(Qt::NoPen);
                    painter.setBrush(QColor::fromRgb(Rgb(mark)));
                    // Insetting by 30 percent from each side leaves a dot of 40 percent: 4 pixels
                    // in a box of 10.
                    const qreal inset = device.width() * 0.3;
                    painter.drawEllipse(QRectF(device).adjusted(inset, inset, -inset, -inset));
                }
            });
            return TRUE;
        }
        CRect inner = box;
        if (flat) {
            const COLORREF frame = ::GetSysColor(COLOR_WINDOWFRAME);
            // Draw3dRect does not change the rectangle, so it is shrunk by hand, by one pixel. In
            // the other branch 0x2000 makes DrawEdge store the shrunken rectangle itself, two
            // pixels in.
            Draw3dRect(&inner, frame, frame);
            inner.DeflateRect(1, 1);
        } else {
            DrawEdge(&inner, EDGE_SUNKEN, BF_RECT | 0x2000);
        }
        FillSolidRect(&inner, face);
        if (checked || (state & DFCS_BUTTON3STATE) != 0) {
            // A check mark made of three-pixel-thick strokes, scaled to the box.
            const QRect device = ToDevice(dc, inner);
            const COLORREF colour =
                (state & DFCS_BUTTON3STATE) != 0 ? ::GetSysColor(COLOR_BTNSHADOW) : mark;
            WithPainter(dc, device, [&](QPainter& painter) {
                QPen pen(QColor::fromRgb(Rgb(colour)));
                pen.setWidthF(std::max(1.5, device.width() / 6.0));
                painter.setPen(pen);
                const qreal w = device.width();
                const qreal h = device.height();
                const QPointF a(device.left() + w * 0.2, device.top() + h * 0.5);
                const QPointF b(device.left() + w * 0.42, device.top() + h * 0.72);
                const QPointF c(device.left() + w * 0.8, device.top() + h * 0.28);
                painter.drawLine(a, b);
                painter.drawLine(b, c);
            });
        }
        return TRUE;
    }
    if (type == DFC_CAPTION || type == DFC_SCROLL) {
        CRect edge = r;
        DrawEdge(&edge, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | 0x0800);
        const QRect device = ToDevice(dc, r);
        const UINT kind = state & 0xFF;
        const COLORREF colour =
            inactive ? ::GetSysColor(COLOR_GRAYTEXT) : ::GetSysColor(COLOR_BTNTEXT);
        WithPainter(dc, device, [&](QPainter& painter) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor::fromRgb(Rgb(colour)));
            const QPointF c = QRectF(device).center();
            // A quarter of the shorter side; the arrows are 2s across their base and s deep, so 8
            // by 4 in a 16-pixel square.
            const qreal s = std::min(device.width(), device.height()) / 4.0;
            // The type is tested too because Win32 gives DFCS_CAPTIONCLOSE and DFCS_SCROLLUP the
            // same value, 0; without it an up arrow would turn into a cross.
            if (type == DFC_CAPTION && kind == DFCS_CAPTIONCLOSE) {
                QPen pen(QColor::fromRgb(Rgb(colour)));
                pen.setWidthF(std::max(1.0, s / 2));
                painter.setPen(pen);
                painter.drawLine(c + QPointF(-s, -s), c + QPointF(s, s));
                painter.drawLine(c + QPointF(-s, s), c + QPointF(s, -s));
                return;
            }
            QPolygonF arrow;
            switch (kind) {
                case DFCS_SCROLLUP:
                    arrow << c + QPointF(-s, s / 2) << c + QPointF(s, s / 2)
                          << c + QPointF(0, -s / 2);
                    break;
                case DFCS_SCROLLDOWN:
                    arrow << c + QPointF(-s, -s / 2) << c + QPointF(s, -s / 2)
                          << c + QPointF(0, s / 2);
                    break;
                case DFCS_SCROLLLEFT:
                    arrow << c + QPointF(s / 2, -s) << c + QPointF(s / 2, s)
                          << c + QPointF(-s / 2, 0);
                    break;
                // Draws the right arrow for DFCS_SCROLLRIGHT and also for whatever kind the cases
                // above do not name.
                default:
                    arrow << c + QPointF(-s / 2, -s) << c + QPointF(-s / 2, s)
                          << c + QPointF(s / 2, 0);
                    break;
            }
            painter.drawPolygon(arrow);
        });
        return TRUE;
    }
    return FALSE;
}

namespace {

// Fills with a brush what `part` makes of a region (both in logical units).
template <class Part>
BOOL FillRegion(HDC hdc, CRgn* region, CBrush* brush, Part part) {
    HDC__* dc = Live(hdc);
    if (dc == nullptr || region == nullptr || brush == nullptr) {
        return FALSE;
    }
    auto* rgn = AsRegion(region->m_hObject);
    auto* object = AsBrush(brush->m_hObject);
    if (rgn == nullptr || object == nullptr) {
        return FALSE;
    }
    // The region is kept in logical units and shifted as a whole. QRegion hands out rectangles
    // that do not overlap, so a pixel is filled once.
    for (const QRect& device : part(rgn->region).translated(Offset(dc))) {
        FillWithBrush(dc, device, object, false);
    }
    return TRUE;
}

}  // namespace

BOOL CDC::FillRgn(CRgn* region, CBrush* brush) {
    return FillRegion(m_hDC, region, brush, [](const QRegion& whole) { return whole; });
}

BOOL CDC::FrameRgn(CRgn* region, CBrush* brush, int width, int height) {
    return FillRegion(m_hDC, region, brush, [&](const QRegion& whole) {
        // A pixel is inner when the points width to its left and right and height above and below
        // it are in the region too; the frame is the rest. A region of columns 0 to 9 with width 2
        // has inner columns 2 to 7, so 0, 1, 8 and 9 are filled.
        const QRegion inner = whole & whole.translated(width, 0) & whole.translated(-width, 0) &
                              whole.translated(0, height) & whole.translated(0, -height);
        return whole - inner;
    });
}

BOOL CDC::PaintRgn(CRgn* region) {
    HDC__* dc = Live(m_hDC);
    if (dc == nullptr) {
        return FALSE;
    }
    CBrush* brush = GetCurrentBrush();
    return brush != nullptr && FillRgn(region, brush);
}

BOOL CDC::InvertRgn(CRgn* region) {
    HDC__* dc = Live(m_hDC);
    auto* rgn = region != nullptr ? AsRegion(region->m_hObject) : nullptr;
    if (dc == nullptr || rgn == nullptr) {
        return FALSE;
    }
    // Rectangles that do not overlap matter here: a pixel inverted twice would return to its old
    // colour.
    for (const QRect& part : rgn->region.translated(Offset(dc))) {
        WithPixels(dc, [&](QImage& image, const QRegion& clip, QRect& touched) {
            touched = part;
            return winui::raster::PatBlt(image, part, DSTINVERT, 0, &clip);
        });
    }
    return TRUE;
}
