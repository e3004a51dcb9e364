// CDC's pixels and pictures: pixels, blits, alpha, gradients, DIBs, icons, DrawState.

#include "winui/DC.h"

#include "winui/Dib.h"
#include "winui/TextLayout.h"
#include "winui/User32.h"
#include "winui/detail/DrawingInternal.h"

#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

using winui::AsBitmap;
using namespace winui::detail::drawing;

namespace {

// The image behind a source DC, copied when it is the destination's image too.
const QImage* SourceImage(HDC__* source, QImage* dest, QImage& copy) {
    if (source == nullptr || source->target == nullptr) {
        return nullptr;
    }
    QImage* image = source->target->Pixels();
    if (image == nullptr) {
        return nullptr;
    }
    // A blit within one image could read pixels it has already overwritten, hence the copy. It
    // lives in the caller's variable, which must outlast the returned pointer.
    if (image == dest) {
        copy = image->copy();
        return &copy;
    }
    return image;
}

// A source DC's pixels combined into a DC's (the areas' corners in logical units): `op`
// combines them, given both areas in device pixels and the DC's clip. False without both DCs
// or a source target.
template <class Op>
bool CombineFrom(HDC hdc, const winui::raster::Area& dest, const CDC* sourceDc,
                 const winui::raster::Area& source, Op op) {
    HDC__* dc = Live(hdc);
    HDC__* src = sourceDc != nullptr ? Live(sourceDc->m_hDC) : nullptr;
    if (dc == nullptr || src == nullptr || src->target == nullptr) {
        return false;
    }
    const QPoint to = ToDevice(dc, dest.x, dest.y);
    const QPoint from = ToDevice(src, source.x, source.y);
    // The source target stays between Begin and End while its pixels are read, and End runs
    // whether or not op succeeds. The source image is fetched inside the callback because it has
    // to be compared with the destination image.
    src->target->Begin();
    const bool ok = WithPixels(dc, [&](QImage& image, const QRegion& clip, QRect& touched) {
        QImage copy;
        const QImage* pixels = SourceImage(src, &image, copy);
        if (pixels == nullptr) {
            return false;
        }
        touched = QRect(to, QSize(std::max(dest.width, 0), std::max(dest.height, 0)));
        return op(image, winui::raster::Area{to.x(), to.y(), dest.width, dest.height}, *pixels,
                  winui::raster::Area{from.x(), from.y(), source.width, source.height}, clip);
    });
    src->target->End();
    return ok;
}

// Common path of PatBlt, BitBlt and StretchBlt. The raster operation decides whether a source is
// needed: PATCOPY works with none, while SRCCOPY with a null source returns false before a target
// is touched.
bool Blit(HDC__* dc, int x, int y, int width, int height, HDC__* source, int xSrc, int ySrc,
          int srcWidth, int srcHeight, DWORD rop) {
    if (dc == nullptr) {
        return false;
    }
    const QPoint to = ToDevice(dc, x, y);
    const bool usesSource = winui::raster::RopUsesSource(rop);
    if (usesSource && source == nullptr) {
        return false;
    }
    QPoint from;
    winui::raster::BlitColours colours;
    // Win32 blits use the text and background colours when one side is monochrome, so they are
    // gathered here. The source's background is added below, once a source is known to exist.
    colours.destText = Rgb(dc->state.textColour);
    colours.destBack = Rgb(dc->state.bkColour);
    if (usesSource) {
        from = ToDevice(source, xSrc, ySrc);
        colours.sourceBack = Rgb(source->state.bkColour);
        source->target->Begin();
    }
    // The pattern is one flat colour, and a hollow brush counts as 0, black.
    const std::uint32_t pattern = BrushRgb(CurrentBrush(dc));
    const bool ok = WithPixels(dc, [&](QImage& image, const QRegion& clip, QRect& touched) {
        QImage copy;
        const QImage* src = usesSource ? SourceImage(source, &image, copy) : nullptr;
        if (usesSource && src == nullptr) {
            return false;
        }
        touched = QRect(to, QSize(std::abs(width), std::abs(height)));
        // A negative width extends to the left of the start: 50 with -20 touches columns 30 to 49.
        // Rows behave the same way. The signed sizes still go to the raster call.
        if (width < 0) {
            touched.moveLeft(to.x() + width);
        }
        if (height < 0) {
            touched.moveTop(to.y() + height);
        }
        return winui::raster::StretchBlt(image, {to.x(), to.y(), width, height}, src,
                                         {from.x(), from.y(), srcWidth, srcHeight}, rop, pattern,
                                         colours, &clip);
    });
    if (usesSource) {
        source->target->End();
    }
    return ok;
}

QImage ImageOfDib(const void* bits, const BITMAPINFO* info) {
    if (info == nullptr || bits == nullptr) {
        return {};
    }
    const BITMAPINFOHEADER& header = info->bmiHeader;
    // The length is worked out from the header itself, since a BITMAPINFO pointer says nothing
    // about how long its table is.
    const std::size_t infoBytes = header.biSize + winui::DibColourTableBytes(header);
    // Widened to 64 bits before the sign is flipped, as the lowest 32-bit height has no positive
    // counterpart. The sign marks the row order and must not enter the size.
    const std::int64_t rows =
        header.biHeight < 0 ? -static_cast<std::int64_t>(header.biHeight) : header.biHeight;
    // The caller promises the rows the header describes, as on Win32.
    const std::size_t bitsBytes =
        winui::DibStride(header.biWidth, header.biBitCount) * static_cast<std::size_t>(rows);
    return winui::ImageFromDib(info, infoBytes, bits, bitsBytes);
}

}  // namespace

// ---- pixels and blits --------------------------------------------------------------------

COLORREF CDC::GetPixel(int x, int y) const {
    HDC__* dc = Live(m_hDC);
    if (dc == nullptr || dc->target == nullptr) {
        return CLR_INVALID;
    }
    const QPoint p = ToDevice(dc, x, y);
    COLORREF result = CLR_INVALID;
    dc->target->Begin();
    QImage* image = dc->target->Pixels();
    // Order matters: the image is checked for null, then the point for lying inside it, before
    // ReadRgb. A point outside the image or the clip gives CLR_INVALID, as does a DC without a
    // target.
    if (image != nullptr && image->valid(p) && EffectiveClip(dc).contains(p)) {
        result = winui::raster::ColorRefFromRgb(winui::raster::ReadRgb(*image, p.x(), p.y()));
    }
    dc->target->End();
    return result;
}

COLORREF CDC::SetPixel(int x, int y, COLORREF colour) {
    HDC__* dc = Live(m_hDC);
    if (dc == nullptr) {
        return CLR_INVALID;
    }
    const QPoint p = ToDevice(dc, x, y);
    COLORREF result = CLR_INVALID;
    WithPixels(dc, [&](QImage& image, const QRegion& clip, QRect& touched) {
        // A point outside leaves the result at CLR_INVALID, which SetPixelV turns into FALSE.
        if (!image.valid(p) || !clip.contains(p)) {
            return false;
        }
        winui::raster::WriteRgb(image, p.x(), p.y(), Rgb24(colour));
        // The pixel is read back, so the caller gets the colour the image really holds, which can
        // differ from the request in a format with fewer colours.
        result = winui::raster::ColorRefFromRgb(winui::raster::ReadRgb(image, p.x(), p.y()));
        touched = QRect(p, QSize(1, 1));
        return true;
    });
    return result;
}

BOOL CDC::SetPixelV(int x, int y, COLORREF colour) {
    return SetPixel(x, y, colour) != CLR_INVALID ? TRUE : FALSE;
}

BOOL CDC::PatBlt(int x, int y, int width, int height, DWORD rop) {
    return Blit(Live(m_hDC), x, y, width, height, nullptr, 0, 0, 0, 0, rop) ? TRUE : FALSE;
}

BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, DWORD rop) {
    HDC__* src = source != nullptr ? Live(source->m_hDC) : nullptr;
    // Source and destination sizes are equal, so nothing is scaled. A null or dead source is
    // passed on as null; Blit refuses it if the operation reads a source.
    return Blit(Live(m_hDC), x, y, width, height, src, xSrc, ySrc, width, height, rop) ? TRUE
                                                                                       : FALSE;
}

BOOL CDC::StretchBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc,
                     int srcWidth, int srcHeight, DWORD rop) {
    HDC__* src = source != nullptr ? Live(source->m_hDC) : nullptr;
    return Blit(Live(m_hDC), x, y, width, height, src, xSrc, ySrc, srcWidth, srcHeight, rop)
               ? TRUE
               : FALSE;
}

BOOL CDC::TransparentBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc,
                         int srcWidth, int srcHeight, UINT transparent) {
    return CombineFrom(m_hDC, {x, y, width, height}, source, {xSrc, ySrc, srcWidth, srcHeight},
                       [&](QImage& image, const winui::raster::Area& to, const QImage& pixels,
                           const winui::raster::Area& from, const QRegion& clip) {
                           // The key colour arrives as a COLORREF, with red in the low byte, and
                           // is reordered to RGB: 0x0000FF becomes 0xFF0000.
                           return winui::raster::TransparentBlt(image, to, pixels, from,
                                                                Rgb24(transparent), &clip);
                       })
               ? TRUE
               : FALSE;
}

BOOL CDC::AlphaBlend(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc,
                     int srcWidth, int srcHeight, BLENDFUNCTION blend) {
    if (blend.BlendOp != AC_SRC_OVER) {
        return FALSE;
    }
    return CombineFrom(m_hDC, {x, y, width, height}, source, {xSrc, ySrc, srcWidth, srcHeight},
                       [&](QImage& image, const winui::raster::Area& to, const QImage& pixels,
                           const winui::raster::Area& from, const QRegion& clip) {
                           return winui::raster::AlphaBlend(
                               image, to, pixels, from, blend.SourceConstantAlpha,
                               (blend.AlphaFormat & AC_SRC_ALPHA) != 0, &clip);
                       })
               ? TRUE
               : FALSE;
}

BOOL CDC::GradientFill(TRIVERTEX* vertices, ULONG vertexCount, void* mesh, ULONG meshCount,
                       DWORD mode) {
    HDC__* dc = Live(m_hDC);
    if (dc == nullptr || vertices == nullptr || mesh == nullptr) {
        return FALSE;
    }
    // Mesh entries name vertices by index. An index at or past vertexCount is refused here, before
    // the array is read, and the position is moved to device coordinates.
    auto vertex = [&](ULONG index, winui::raster::GradientVertex* out) {
        if (index >= vertexCount) {
            return false;
        }
        const TRIVERTEX& v = vertices[index];
        const QPoint p = ToDevice(dc, v.x, v.y);
        *out = {p.x(), p.y(), v.Red, v.Green, v.Blue, v.Alpha};
        return true;
    };
    bool ok = true;
    // The first element that fails ends the loop, and those before it stay drawn. A mesh count of
    // 0 gives TRUE, whatever the mode.
    for (ULONG i = 0; i < meshCount && ok; ++i) {
        if (mode == GRADIENT_FILL_TRIANGLE) {
            const auto& triangle = static_cast<const GRADIENT_TRIANGLE*>(mesh)[i];
            winui::raster::GradientVertex a;
            winui::raster::GradientVertex b;
            winui::raster::GradientVertex c;
            if (!vertex(triangle.Vertex1, &a) || !vertex(triangle.Vertex2, &b) ||
                !vertex(triangle.Vertex3, &c)) {
                return FALSE;
            }
            ok = WithPixels(dc, [&](QImage& image, const QRegion& clip, QRect& touched) {
                // No bounding box is worked out for a triangle; the whole image is reported as
                // touched.
                touched = image.rect();
                return winui::raster::GradientFillTriangle(image, a, b, c, &clip);
            });
        } else if (mode == GRADIENT_FILL_RECT_H || mode == GRADIENT_FILL_RECT_V) {
            const auto& rect = static_cast<const GRADIENT_RECT*>(mesh)[i];
            winui::raster::GradientVertex a;
            winui::raster::GradientVertex b;
            if (!vertex(rect.UpperLeft, &a) || !vertex(rect.LowerRight, &b)) {
                return FALSE;
            }
            ok = WithPixels(dc, [&](QImage& image, const QRegion& clip, QRect& touched) {
                // A QRect built from two points includes both corners, so the reported area is a
                // column and a row larger than an exclusive rectangle; normalized() covers corners
                // given in reverse.
                touched = QRect(QPoint(a.x, a.y), QPoint(b.x, b.y)).normalized();
                return winui::raster::GradientFillRect(image, a, b, mode == GRADIENT_FILL_RECT_V,
                                                       &clip);
            });
        } else {
            return FALSE;
        }
    }
    return ok ? TRUE : FALSE;
}

int CDC::StretchDIBits(int x, int y, int width, int height, int xSrc, int ySrc, int srcWidth,
                       int srcHeight, const void* bits, const BITMAPINFO* info, UINT, DWORD rop) {
    HDC__* dc = Live(m_hDC);
    const QImage picture = ImageOfDib(bits, info);
    if (dc == nullptr || picture.isNull()) {
        return 0;
    }
    // The source rectangle of a bottom-up DIB is measured from its bottom row.
    const bool bottomUp = info->bmiHeader.biHeight > 0;
    // The decoder has already turned the picture upright, so the origin is converted: in a picture
    // 100 rows high, ySrc 10 with srcHeight 20 starts at row 70. Reading info here relies on the
    // check above, since a null info gives a null picture.
    const int top = bottomUp ? picture.height() - ySrc - srcHeight : ySrc;
    const QPoint to = ToDevice(dc, x, y);
    winui::raster::BlitColours colours;
    const bool ok = WithPixels(dc, [&](QImage& image, const QRegion& clip, QRect& touched) {
        touched = QRect(to, QSize(std::abs(width), std::abs(height)));
        // The DC's brush and colours are not used: the pattern is 0 and the blit colours keep
        // their defaults.
        return winui::raster::StretchBlt(image, {to.x(), to.y(), width, height}, &picture,
                                         {xSrc, top, srcWidth, srcHeight}, rop, 0, colours, &clip);
    });
    return ok ? std::abs(srcHeight) : 0;
}

int CDC::SetDIBitsToDevice(int x, int y, DWORD width, DWORD height, int xSrc, int ySrc,
                           UINT startScan, UINT scanLines, const void* bits, const BITMAPINFO* info,
                           UINT usage) {
    // The call must bring the whole picture, starting at scan 0 and with at least as many scan
    // lines as the header has rows. Otherwise 0 is returned and nothing is drawn.
    if (info == nullptr || startScan != 0) {
        return 0;
    }
    BITMAPINFO band = *info;
    (void)band;
    const int rows =
        info->bmiHeader.biHeight < 0 ? -info->bmiHeader.biHeight : info->bmiHeader.biHeight;
    if (static_cast<int>(scanLines) < rows) {
        return 0;
    }
    const int drawn = StretchDIBits(x, y, static_cast<int>(width), static_cast<int>(height), xSrc,
                                    ySrc, static_cast<int>(width), static_cast<int>(height), bits,
                                    info, usage, SRCCOPY);
    // Success is reported as the number of rows in the DIB, not as the height drawn: a DIB of 100
    // rows drawn with height 20 returns 100.
    return drawn != 0 ? rows : 0;
}

BOOL CDC::DrawImage(const QImage& image, LPCRECT rect) {
    HDC__* dc = Live(m_hDC);
    if (dc == nullptr || rect == nullptr || image.isNull()) {
        return FALSE;
    }
    const QRect device = ToDevice(dc, *rect);
    return WithPainter(dc, device,
                       [&](QPainter& painter) {
                           painter.setRenderHint(QPainter::SmoothPixmapTransform);
                           painter.drawImage(device, image);
                       })
               ? TRUE
               : FALSE;
}

// ---- icons and state drawing -------------------------------------------------------------

namespace {

// The embossed look of a disabled image: its dark pixels in the highlight colour one pixel
// down and right, then in the shadow colour in place.
void DrawDisabled(HDC__* dc, const QImage& image, QPoint at) {
    QImage shape(image.size(), QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    // A format that is not premultiplied lets qGray see the real colour of translucent pixels, not
    // one darkened by their alpha.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb p = argb.pixel(x, y);
            // Picks pixels that are at least half opaque and darker than light grey. An opaque
            // grey of 128 enters the shape; an opaque grey of 192, or a pixel with alpha 100, does
            // not.
            if (qAlpha(p) >= 128 && qGray(p) < 192) {
                shape.setPixel(x, y, 0xff000000u);
            }
        }
    }
    auto tinted = [&](COLORREF colour) {
        QImage out = shape;
        QPainter painter(&out);
        // SourceIn keeps the shape's alpha and replaces its colour, so one mask serves both tints.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(out.rect(), QColor::fromRgb(Rgb(colour)));
        return out;
    };
    const QImage light = tinted(::GetSysColor(COLOR_BTNHIGHLIGHT));
    const QImage dark = tinted(::GetSysColor(COLOR_BTNSHADOW));
    // One pixel is added to the area for the highlight copy, which is offset by (1, 1). The shadow
    // copy goes on last so that it covers the highlight where they overlap.
    WithPainter(dc, QRect(at, image.size() + QSize(1, 1)), [&](QPainter& painter) {
        painter.drawImage(at + QPoint(1, 1), light);
        painter.drawImage(at, dark);
    });
}

// An image of DrawState at a device point: as it is, or embossed with DSS_DISABLED.
bool DrawStateImage(HDC__* dc, const QImage& image, QPoint at, UINT flags) {
    if ((flags & DSS_DISABLED) != 0) {
        DrawDisabled(dc, image, at);
        return true;
    }
    return WithPainter(dc, QRect(at, image.size()),
                       [&](QPainter& painter) { painter.drawImage(at, image); });
}

}  // namespace

// Draws the icon at its own size; the icon form of DrawState is the one that scales.
BOOL CDC::DrawIcon(int x, int y, HICON icon) {
    HDC__* dc = Live(m_hDC);
    const QImage image = winui::IconImage(icon);
    if (dc == nullptr || image.isNull()) {
        return FALSE;
    }
    const QPoint at = ToDevice(dc, x, y);
    return WithPainter(dc, QRect(at, image.size()),
                       [&](QPainter& painter) { painter.drawImage(at, image); })
               ? TRUE
               : FALSE;
}

BOOL CDC::DrawState(CPoint point, CSize size, HICON icon, UINT flags, CBrush*) {
    HDC__* dc = Live(m_hDC);
    QImage image = winui::IconImage(icon);
    if (dc == nullptr || image.isNull()) {
        return FALSE;
    }
    // Scaling needs both sizes positive; a size of 0 in either direction keeps the icon's own
    // size.
    if (size.cx > 0 && size.cy > 0 && (size.cx != image.width() || size.cy != image.height())) {
        image = image.scaled(size.cx, size.cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    const QPoint at = ToDevice(dc, point.x, point.y);
    return DrawStateImage(dc, image, at, flags) ? TRUE : FALSE;
}

BOOL CDC::DrawState(CPoint point, CSize size, CBitmap* bitmap, UINT flags, CBrush*) {
    HDC__* dc = Live(m_hDC);
    auto* object = bitmap != nullptr ? AsBitmap(bitmap->m_hObject) : nullptr;
    if (dc == nullptr || object == nullptr) {
        return FALSE;
    }
    const QPoint at = ToDevice(dc, point.x, point.y);
    // RGB32 carries no alpha, so the whole bitmap becomes opaque; with DSS_DISABLED, brightness
    // alone then decides what is embossed.
    QImage image = object->image.convertToFormat(QImage::Format_RGB32);
    // A bitmap is cut to the size, where an icon is scaled to it.
    if (size.cx > 0 && size.cy > 0 && (size.cx != image.width() || size.cy != image.height())) {
        // When the size exceeds the bitmap, QImage::copy fills the part beyond it with black in
        // this format.
        image = image.copy(0, 0, size.cx, size.cy);
    }
    return DrawStateImage(dc, image, at, flags) ? TRUE : FALSE;
}

BOOL CDC::DrawState(CPoint point, CSize, LPCTSTR text, UINT flags, BOOL prefixText, int length,
                    CBrush*) {
    HDC__* dc = Live(m_hDC);
    if (dc == nullptr || text == nullptr) {
        return FALSE;
    }
    // A length of 0 or less means the whole null-terminated string.
    const QString string = ToQString(text, length > 0 ? length : -1);
    const winui::TextFace face = CurrentFace(dc);
    int underline = -1;
    // StripPrefix can report an underline position through the pointer; without prefix handling it
    // stays -1 and PaintTextLine draws no line.
    const QString shown = prefixText ? winui::StripPrefix(string, &underline) : string;
    const QPoint at = ToDevice(dc, point.x, point.y);
    // The extra pixel each way leaves room for the highlight pass, drawn at (1, 1).
    const QRect area(at, QSize(face.Advance(shown) + 1, face.Height() + 1));
    // PaintTextLine takes its colour from the DC, so the disabled look is made by changing
    // textColour between the passes. The saved value must be put back afterwards, or later text
    // would keep the shadow colour.
    const COLORREF saved = dc->state.textColour;
    WithPainter(dc, area, [&](QPainter& painter) {
        if ((flags & DSS_DISABLED) != 0) {
            dc->state.textColour = ::GetSysColor(COLOR_BTNHIGHLIGHT);
            PaintTextLine(painter, dc, face, shown, at + QPoint(1, 1), underline);
            dc->state.textColour = ::GetSysColor(COLOR_BTNSHADOW);
        }
        PaintTextLine(painter, dc, face, shown, at, underline);
    });
    dc->state.textColour = saved;
    return TRUE;
}
