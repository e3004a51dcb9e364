/*
 * Computes the gradients and paints the panels that the drawing files build on. RoundedPanel makes
 * its own canvas and passes it through BeginPainter and DrawRoundedPanel, which can also be called
 * directly with a painter already open on a larger picture. The bands work without a painter:
 * their colour is mixed once for a row.
 */
#include "Shapes.h"

#include "Art.h"
#include "Palette.h"

#include <QLinearGradient>

namespace artwork {

// With height 26 the middle is row 13: rows 0 to 13 mix by y / 13, rows 14 to 25 by (y - 13) / 12.
// The height must be at least 2, or the first divisor is zero.
QColor CaptionBandRow(int y, int height) {
    const int middle = height / 2;
    if (y <= middle) {
        return palette::Mix(palette::kCaptionTop, palette::kCaptionMiddle,
                            static_cast<double>(y) / middle);
    }
    return palette::Mix(palette::kCaptionMiddle, palette::kCaptionBottom,
                        static_cast<double>(y - middle) / (height - 1 - middle));
}

void BeginPainter(QPainter& painter, QImage& image) {
    painter.begin(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
}

void DrawRoundedPanel(QPainter& painter, const QRectF& rect, double radius, QColor top,
                      QColor bottom, QColor border) {
    QLinearGradient fill(rect.topLeft(), rect.bottomLeft());
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    painter.setBrush(fill);
    QPen pen(border);
    pen.setWidthF(1.0);
    painter.setPen(pen);
    // Half a pixel of inset puts the one-pixel border on pixel centres, so it stays sharp and
    // inside the rectangle.
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

QImage RoundedPanel(int width, int height, double radius, QColor top, QColor bottom,
                    QColor border) {
    QImage image = Canvas(width, height);
    QPainter painter;
    BeginPainter(painter, image);
    DrawRoundedPanel(painter, QRectF(0, 0, width, height), radius, top, bottom, border);
    painter.end();
    return image;
}

QImage VerticalBand(int width, int height, QColor top, QColor bottom) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        // A single row takes the top colour; the test keeps the divisor from being zero.
        const double t = height > 1 ? static_cast<double>(y) / (height - 1) : 0.0;
        const QColor row = palette::Mix(top, bottom, t);
        for (int x = 0; x < width; ++x) {
            image.setPixel(x, y, row.rgb());
        }
    }
    return image;
}

}  // namespace artwork
