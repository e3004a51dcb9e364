// CDC's text: TextOut, ExtTextOut, DrawText through the text layout, extents and metrics.

#include "winui/DC.h"

#include "winui/TextLayout.h"
#include "winui/UiProbe.h"
#include "winui/User32.h"
#include "winui/detail/DrawingInternal.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace winui::detail::drawing;

namespace {

// Text is drawn and measured here with the DC's font, alignment, colours and character spacing.
// The TextOut forms all end in the ExtTextOut that takes a pointer, and DrawText gets its lines
// from LayoutDrawText. Both report each line to NoteText first and then paint it with
// PaintTextLine inside WithPainter. GetTextExtent measures with the same TextWidth as ExtTextOut,
// so a measured string fits the cell it is drawn in. CurrentLogFont checks that the selected font
// is alive before reading it, and its callers carry on with defaults when it fails.
bool CurrentLogFont(HDC__* dc, LOGFONT* out) {
    return winui::IsLiveGdiObject(dc->state.font) &&
           dc->state.font->kind() == winui::GdiObject::Kind::Font &&
           ::GetObject(dc->state.font, sizeof(LOGFONT), out) == static_cast<int>(sizeof(LOGFONT));
}

// A line of text for the probe's measure. One starting outside the DC's clip lies where the
// window chose not to show it (tabs scrolled under a row's arrows), not in a box too small.
void NoteText(HDC__* dc, const QString& text, const QRect& cell, const QRect& box) {
    if (text.isEmpty() || !winui::detail::NotingDrawnTexts()) {
        return;
    }
    HWND hwnd = dc->hwnd;
    if (hwnd == nullptr && dc->memory && dc->imageOrigin.isNull() && dc->target != nullptr) {
        // A buffer as large as the painting window's client area, to be copied onto it.
        HWND painting = winui::detail::PaintingWindow();
        const QImage* pixels = dc->target->Pixels();
        RECT client{};
        // Only a buffer of exactly the client area's size shares the window's coordinates. For a
        // 300 by 200 client area, a 300 by 200 buffer is credited to the window, while a 20 by 20
        // one leaves hwnd null and the text goes unnoted.
        if (painting != nullptr && pixels != nullptr && ::GetClientRect(painting, &client) &&
            pixels->size() == QSize(client.right - client.left, client.bottom - client.top)) {
            hwnd = painting;
        }
    }
    if (hwnd == nullptr) {
        return;
    }
    // The clip is kept in the image's coordinates, so the cell's corner is shifted by imageOrigin
    // before the test.
    if (dc->state.hasClip && !dc->state.clip.contains(cell.topLeft() + dc->imageOrigin)) {
        return;
    }
    winui::detail::NoteDrawnText(hwnd, text, cell, box);
}

int TextWidth(HDC__* dc, const winui::TextFace& face, const QString& text) {
    return face.Advance(text, dc->state.charExtra);
}

}  // namespace

// ---- text --------------------------------------------------------------------------------

BOOL CDC::TextOut(int x, int y, LPCTSTR text, int length) {
    // A negative length becomes 0 characters here. Cast directly to UINT it would turn into a huge
    // count.
    return ExtTextOut(x, y, 0, nullptr, text, length < 0 ? 0 : static_cast<UINT>(length), nullptr);
}

BOOL CDC::TextOut(int x, int y, const CString& text) {
    return TextOut(x, y, text.GetString(), text.GetLength());
}

BOOL CDC::ExtTextOut(int x, int y, UINT options, LPCRECT rect, const CString& text,
                     const int* widths) {
    return ExtTextOut(x, y, options, rect, text.GetString(), static_cast<UINT>(text.GetLength()),
                      widths);
}

BOOL CDC::ExtTextOut(int x, int y, UINT options, LPCRECT rect, LPCTSTR text, UINT length,
                     const int*) {
    HDC__* dc = Live(m_hDC);
    if (dc == nullptr) {
        return FALSE;
    }
    const QString string = ToQString(text, static_cast<int>(length));
    const winui::TextFace face = CurrentFace(dc);
    const bool updateCp = (dc->state.textAlign & TA_UPDATECP) != 0;
    // With TA_UPDATECP the caller's x and y are ignored and the text starts at the current
    // position.
    if (updateCp) {
        x = dc->state.position.x;
        y = dc->state.position.y;
    }
    const int width = TextWidth(dc, face, string);
    const int height = face.Height();
    int left = x;
    // These flags are values rather than separate bits: TA_CENTER contains the bit of TA_RIGHT, so
    // the masked value must be compared whole. With x 100 and width 31, centring gives left 85 and
    // right alignment gives 69.
    switch (dc->state.textAlign & (TA_LEFT | TA_CENTER | TA_RIGHT)) {
        case TA_CENTER:
            left = x - width / 2;
            break;
        case TA_RIGHT:
            left = x - width;
            break;
        default:
            break;
    }
    int top = y;
    // TA_BASELINE contains the bit of TA_BOTTOM, so it serves as the mask for both. With y 50 and
    // an ascent of 12, baseline alignment puts the top at 38.
    switch (dc->state.textAlign & TA_BASELINE) {
        case TA_BASELINE:
            top = y - face.Ascent();
            break;
        case TA_BOTTOM:
            top = y - height;
            break;
        default:
            break;
    }
    const QPoint at = ToDevice(dc, left, top);
    const QRect cell(at, QSize(width, height));
    const QRect opaque = rect != nullptr ? ToDevice(dc, *rect) : QRect();
    NoteText(dc, string, cell, (options & ETO_CLIPPED) != 0 ? opaque : QRect());
    LOGFONT logFont{};
    const int escapement = CurrentLogFont(dc, &logFont) ? logFont.lfEscapement : 0;
    QRect area = cell | opaque;
    if (escapement != 0) {
        area = QRect();  // rotated text may reach anywhere
    }
    WithPainter(dc, area, [&](QPainter& painter) {
        // This fill comes before the test for an empty string, so a call with ETO_OPAQUE and no
        // text still paints the rectangle, a common way to fill an area with the background
        // colour.
        if ((options & ETO_OPAQUE) != 0 && rect != nullptr) {
            painter.fillRect(opaque, QColor::fromRgb(Rgb(dc->state.bkColour)));
        }
        // The clip is set before any rotation, so it stays upright while the text turns.
        if ((options & ETO_CLIPPED) != 0 && rect != nullptr) {
            painter.setClipRect(opaque, Qt::IntersectClip);
        }
        if (string.isEmpty()) {
            return;
        }
        // The turn is about the reference point x, y, not the cell's corner, so aligned text
        // pivots where it is anchored. lfEscapement counts tenths of a degree anticlockwise and
        // QPainter turns clockwise, so 900 becomes -90. Translating back lets the code below use
        // unrotated coordinates.
        if (escapement != 0) {
            const QPoint origin = ToDevice(dc, x, y);
            painter.translate(origin);
            painter.rotate(-escapement / 10.0);
            painter.translate(-origin);
        }
        if (dc->state.bkMode == OPAQUE) {
            painter.fillRect(cell, QColor::fromRgb(Rgb(dc->state.bkColour)));
        }
        PaintTextLine(painter, dc, face, string, at, -1);
    });
    // Left-aligned text in the next call thus continues where this text ended. The height stays as
    // it was.
    if (updateCp) {
        dc->state.position.x = x + width;
    }
    return TRUE;
}

int CDC::DrawText(const CString& text, LPRECT rect, UINT format) {
    return DrawText(text.GetString(), text.GetLength(), rect, format);
}

int CDC::DrawText(LPCTSTR text, int length, LPRECT rect, UINT format) {
    HDC__* dc = Live(m_hDC);
    if (dc == nullptr || rect == nullptr || text == nullptr) {
        return 0;
    }
    const QString string = ToQString(text, length);
    const winui::TextFace face = CurrentFace(dc);
    const winui::TextRect box{rect->left, rect->top, rect->right, rect->bottom};
    const winui::TextLayoutResult layout = winui::LayoutDrawText(face, string, box, format);
    // Measuring replaces the caller's rectangle with the laid-out bounds and returns before
    // anything is noted or painted.
    if ((format & DT_CALCRECT) != 0) {
        *rect =
            RECT{layout.bounds.left, layout.bounds.top, layout.bounds.right, layout.bounds.bottom};
        return layout.returnValue;
    }
    const QRect clipRect = ToDevice(dc, *rect);
    if ((format & DT_PREFIXONLY) == 0) {
        for (const winui::TextLine& line : layout.lines) {
            NoteText(dc, line.text,
                     QRect(ToDevice(dc, line.x, line.y), QSize(line.width, layout.lineHeight)),
                     layout.clip ? clipRect : QRect());
        }
    }
    WithPainter(dc, layout.clip ? clipRect : QRect(), [&](QPainter& painter) {
        if (layout.clip) {
            // Intersecting can only narrow a clip the painter already has, so text never escapes
            // the DC's clip through a larger rectangle.
            painter.setClipRect(clipRect, Qt::IntersectClip);
        }
        for (const winui::TextLine& line : layout.lines) {
            const QPoint at = ToDevice(dc, line.x, line.y);
            // The background goes behind each line's own width, not across the whole rectangle.
            if (dc->state.bkMode == OPAQUE) {
                painter.fillRect(QRect(at, QSize(line.width, layout.lineHeight)),
                                 QColor::fromRgb(Rgb(dc->state.bkColour)));
            }
            if ((format & DT_PREFIXONLY) != 0) {
                continue;
            }
            PaintTextLine(painter, dc, face, line.text, at, line.underlineFrom);
        }
    });
    return layout.returnValue;
}

CSize CDC::GetTextExtent(LPCTSTR text, int length) const {
    HDC__* dc = Live(m_hDC);
    if (dc == nullptr) {
        return CSize();
    }
    const winui::TextFace face = CurrentFace(dc);
    // The height is that of one line of the face, whatever the text holds.
    return CSize(TextWidth(dc, face, ToQString(text, length)), face.Height());
}

CSize CDC::GetTextExtent(const CString& text) const {
    return GetTextExtent(text.GetString(), text.GetLength());
}

BOOL CDC::GetTextMetrics(LPTEXTMETRIC out) const {
    HDC__* dc = Live(m_hDC);
    if (dc == nullptr || out == nullptr) {
        return FALSE;
    }
    const winui::TextFace face = CurrentFace(dc);
    const QFont& font = face.Font();
    const QFontMetrics metrics(font);
    // Filled in a local copy first, so fields not set below are zero and the caller's structure is
    // written only on success.
    TEXTMETRIC tm{};
    tm.tmAscent = metrics.ascent();
    tm.tmDescent = metrics.descent();
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    // The part of the height beyond the font's em size: a height of 16 with a pixel size of 13
    // gives 3. It relies on a font sized in pixels, as QFont::pixelSize() returns -1 for one sized
    // in points.
    tm.tmInternalLeading = std::max(0, tm.tmHeight - font.pixelSize());
    tm.tmExternalLeading = std::max(0, metrics.leading());
    tm.tmAveCharWidth = metrics.averageCharWidth();
    tm.tmMaxCharWidth = metrics.maxWidth();
    tm.tmWeight = font.weight();
    tm.tmItalic = font.italic() ? 1 : 0;
    tm.tmUnderlined = font.underline() ? 1 : 0;
    tm.tmStruckOut = font.strikeOut() ? 1 : 0;
    // The character range, the default and break characters and the aspect are fixed values, not
    // read from the font.
    tm.tmFirstChar = 0x20;
    tm.tmLastChar = 0xFF;
    tm.tmDefaultChar = '?';
    tm.tmBreakChar = ' ';
    tm.tmDigitizedAspectX = 96;
    tm.tmDigitizedAspectY = 96;
    // Without a live font these two fields keep their zeros.
    if (LOGFONT logFont{}; CurrentLogFont(dc, &logFont)) {
        tm.tmCharSet = logFont.lfCharSet;
        tm.tmPitchAndFamily = logFont.lfPitchAndFamily;
    }
    *out = tm;
    return TRUE;
}
