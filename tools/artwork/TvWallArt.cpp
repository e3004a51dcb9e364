// The TV wall's pictures: the cell tile of a wall window, the page's buttons and bar, and the
// icons of its trees.

#include <QLinearGradient>
#include <QPainter>

#include "Art.h"
#include "Glyphs.h"
#include "Shapes.h"

namespace artwork {

namespace {

const QColor kPage(0x29, 0x21, 0x21);
const QColor kWhite(255, 255, 255);
const QColor kGlyph(206, 214, 236);

// A dark screen with a faint monitor outline, stretched over each cell.
QImage CellTile() {
    QImage image = Canvas(44, 30);
    QPainter painter(&image);
    QLinearGradient shade(0, 0, 0, 30);
    shade.setColorAt(0.0, QColor(58, 60, 70));
    shade.setColorAt(1.0, QColor(34, 35, 42));
    painter.fillRect(0, 0, 44, 30, shade);
    painter.setPen(QColor(86, 90, 104));
    painter.drawRect(14, 8, 16, 11);
    painter.drawLine(19, 21, 25, 21);
    painter.setPen(QColor(24, 24, 30));
    painter.drawRect(0, 0, 43, 29);
    painter.end();
    return image.convertToFormat(QImage::Format_RGB32);
}

// A small round button with a glyph: add, modify, delete, play, stop.
QImage PageButton(Glyph glyph, bool hot) {
    QImage canvas = hot ? RoundedPanel(28, 24, 5, QColor(30, 112, 226), QColor(14, 80, 182),
                                       QColor(96, 170, 255))
                        : RoundedPanel(28, 24, 5, QColor(70, 82, 118), QColor(54, 63, 92),
                                       QColor(96, 110, 152));
    QPainter painter;
    BeginPainter(painter, canvas);
    DrawGlyph(painter, glyph, QRectF(6, 4, 16, 16), hot ? kWhite : kGlyph);
    painter.end();
    return canvas;
}

// The bar under the canvas: a left piece (0-99), a tile (7-100), an end piece (54-106).
QImage Bar() {
    QImage image = VerticalBand(160, 31, QColor(62, 66, 82), QColor(36, 38, 48));
    QPainter painter(&image);
    painter.setPen(QColor(90, 96, 118));
    painter.drawLine(0, 0, 159, 0);
    painter.setPen(QColor(20, 20, 26));
    painter.drawLine(0, 30, 159, 30);
    painter.end();
    return image.convertToFormat(QImage::Format_RGB32);
}

QImage TreeIcon(Glyph glyph, int size, QColor colour) {
    QImage image = Canvas(size, size);
    QPainter painter;
    BeginPainter(painter, image);
    DrawGlyph(painter, glyph, QRectF(1, 1, size - 2, size - 2), colour);
    painter.end();
    return image;
}

// Two 16 x 16 images side by side on white (the mask colour): section, page.
QImage SectionImages() {
    QImage image(32, 16, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter;
    BeginPainter(painter, image);
    DrawGlyph(painter, Glyph::Folder, QRectF(1, 1, 14, 14), QColor(40, 60, 110));
    DrawGlyph(painter, Glyph::List, QRectF(17, 1, 14, 14), QColor(40, 60, 110));
    painter.end();
    return image;
}

void DrawTvWall(ArtSet& art) {
    art.Bitmap(153, "decoder-sections", "decoder configuration tree: section, page on white",
               SectionImages());
    art.Bitmap(505, "tv-wall-cell", "TV wall window: the tile of one cell", CellTile());
    art.ButtonBitmap(530, "tv-wall-play", "TV wall page: play", PageButton(Glyph::Chevron, false),
                     kPage);
    art.ButtonBitmap(531, "tv-wall-play-hot", "TV wall page: play, hot",
                     PageButton(Glyph::Chevron, true), kPage);
    art.ButtonBitmap(532, "tv-wall-stop", "TV wall page: stop", PageButton(Glyph::Cross, false),
                     kPage);
    art.ButtonBitmap(533, "tv-wall-stop-hot", "TV wall page: stop, hot",
                     PageButton(Glyph::Cross, true), kPage);
    art.Bitmap(534, "tv-wall-bar", "TV wall page: the bar under the canvas", Bar());

    // The source trees share the live tree's icons 151, 154, 401 and 477.
    const QColor icon(60, 70, 110);
    art.Icon(153, "source-group", "group tree: a group", {TreeIcon(Glyph::Grid, 20, icon)});
    art.Icon(513, "decoder", "decoder tree: a decoder", {TreeIcon(Glyph::Network, 16, icon)});
    art.Icon(514, "decoder-output", "decoder tree: an output", {TreeIcon(Glyph::Grid, 16, icon)});
}

}  // namespace

ART_OWNER("tvwall", DrawTvWall);

}  // namespace artwork
