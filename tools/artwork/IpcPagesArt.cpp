// The IP camera menu page's picture of its image group, drawn like the remote configuration
// menu's row icons on the menu's grey page.

#include "Art.h"
#include "Glyphs.h"
#include "Palette.h"
#include "Shapes.h"

namespace artwork {

namespace {

using namespace palette;

const QColor kGreyPage(180, 180, 180);

QImage ImageGroupIcon() {
    QImage canvas = Canvas(24, 22);
    QPainter painter;
    BeginPainter(painter, canvas);
    DrawRoundedPanel(painter, QRectF(0.5, 0.5, 23, 21), 4, QColor(70, 86, 128), QColor(46, 56, 86),
                     QColor(96, 110, 152));
    DrawGlyph(painter, Glyph::Camera, QRectF(3, 2, 18, 18), kGlyph);
    painter.end();
    return Flatten(canvas, kGreyPage, QColor());
}

void DrawIpcPages(ArtSet& art) {
    art.Bitmap(737, "ipc-menu-image-group", "IP camera menu page, icon of the image group",
               ImageGroupIcon());
}

}  // namespace

ART_OWNER("ipcpages", DrawIpcPages);

}  // namespace artwork
