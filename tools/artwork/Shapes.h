#pragma once

// Shapes the owners share: rounded buttons, bands, panels.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRectF>

namespace artwork {

// Row y of the caption band's gradient (bitmap 132): the top colour, the middle colour at the
// middle row, the last colour at the last row.
QColor CaptionBandRow(int y, int height);

// A painter on the image with antialiasing on.
void BeginPainter(QPainter& painter, QImage& image);

// A rounded rectangle filled with a vertical gradient, with a border, on a transparent canvas.
QImage RoundedPanel(int width, int height, double radius, QColor top, QColor bottom, QColor border);
// Draws the same into a rectangle of an existing image.
void DrawRoundedPanel(QPainter& painter, const QRectF& rect, double radius, QColor top,
                      QColor bottom, QColor border);
// An opaque image whose rows run from `top` to `bottom`, each row of one colour.
QImage VerticalBand(int width, int height, QColor top, QColor bottom);

}  // namespace artwork
