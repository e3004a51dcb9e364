// The TV wall's pictures: the cell tile of a wall window.

#include <QLinearGradient>
#include <QPainter>

#include "Art.h"

namespace artwork {

namespace {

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

void DrawTvWall(ArtSet& art) {
    art.Bitmap(505, "tv-wall-cell", "TV wall window: the tile of one cell", CellTile());
}

}  // namespace

ART_OWNER("tvwall", DrawTvWall);

}  // namespace artwork
