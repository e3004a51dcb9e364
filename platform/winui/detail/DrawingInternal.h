#pragma once

// What the drawing calls share: live DC handles, device coordinates, the clipped access to a
// DC's pixels, colours, the current brush and font, brush fills and lines of text. The calls
// are in DeviceContext.cpp (state, clipping), DrawingShapes.cpp, DrawingFills.cpp,
// DrawingImages.cpp, DrawingText.cpp and DrawingWin32.cpp (the HDC functions).

#include "winui/GdiObject.h"
#include "winui/Raster.h"
#include "winui/TextLayout.h"
#include "winui/detail/DeviceContext.h"

#include <QBrush>
#include <QFont>
#include <QPainter>
#include <QRegion>
#include <QString>

#include <cstdint>

namespace winui::detail::drawing {

HDC__* Live(HDC dc);
QRgb Rgb(COLORREF colour);
std::uint32_t Rgb24(COLORREF colour);
QPoint Offset(const HDC__* dc);
QPoint ToDevice(const HDC__* dc, int x, int y);
QRect ToDevice(const HDC__* dc, int left, int top, int right, int bottom);
QRect ToDevice(const HDC__* dc, const RECT& rect);
QRegion EffectiveClip(HDC__* dc);

// Runs a raw pixel operation on the target with the effective clip.
template <typename Op>
bool WithPixels(HDC__* dc, Op op) {
    if (dc == nullptr || dc->target == nullptr) {
        return false;
    }
    dc->target->Begin();
    QImage* image = dc->target->Pixels();
    bool ok = false;
    if (image != nullptr && !image->isNull()) {
        const QRegion clip = EffectiveClip(dc);
        QRect touched;
        ok = op(*image, clip, touched);
        if (!touched.isEmpty()) {
            dc->target->Touched(touched & clip.boundingRect());
        }
    }
    dc->target->End();
    return ok;
}

// Runs QPainter drawing in device coordinates with the effective clip. Monochrome targets
// are drawn on a colour copy and brought back to black and white.
template <typename Draw>
bool WithPainter(HDC__* dc, const QRect& area, Draw draw) {
    return WithPixels(dc, [&](QImage& image, const QRegion& clip, QRect& touched) {
        const QRect affected = area.isNull() ? image.rect() : (area & image.rect());
        if (winui::raster::IsMono(image)) {
            const QRect box = affected & clip.boundingRect();
            if (box.isEmpty()) {
                return true;
            }
            QImage colour(box.size(), QImage::Format_RGB32);
            for (int y = 0; y < box.height(); ++y) {
                for (int x = 0; x < box.width(); ++x) {
                    colour.setPixel(
                        x, y,
                        0xff000000u | winui::raster::ReadRgb(image, box.left() + x, box.top() + y));
                }
            }
            {
                QPainter painter(&colour);
                painter.setClipRegion(clip.translated(-box.topLeft()));
                painter.translate(-box.topLeft());
                draw(painter);
            }
            for (int y = 0; y < box.height(); ++y) {
                for (int x = 0; x < box.width(); ++x) {
                    if (clip.contains(QPoint(box.left() + x, box.top() + y))) {
                        winui::raster::WriteRgb(image, box.left() + x, box.top() + y,
                                                colour.pixel(x, y) & 0xffffffu);
                    }
                }
            }
            touched = box;
            return true;
        }
        QPainter painter(&image);
        painter.setClipRegion(clip);
        draw(painter);
        touched = affected;
        return true;
    });
}

std::uint8_t Rop3FromRop2(int rop2);
BrushObject* CurrentBrush(HDC__* dc);
winui::TextFace CurrentFace(HDC__* dc);
QBrush QtBrush(const BrushObject* brush, const HDC__* dc);
std::uint32_t BrushRgb(const BrushObject* brush);
void FillWithBrush(HDC__* dc, const QRect& rect, const BrushObject* brush, bool useRop2);
QString ToQString(LPCTSTR text, int length);
void PaintTextLine(QPainter& painter, HDC__* dc, const winui::TextFace& face, const QString& text,
                   QPoint topLeft, int underlineFrom);

}  // namespace winui::detail::drawing
