// The device picker's icon of the chosen device: the online recorder on an accent plate, so
// that it stands out among the other online devices.

#include "Art.h"
#include "Glyphs.h"
#include "Palette.h"
#include "Shapes.h"

namespace artwork {

namespace {

using namespace palette;

QImage ChosenDeviceIcon() {
    QImage canvas = Canvas(20, 20);
    QPainter painter;
    BeginPainter(painter, canvas);
    painter.setPen(QPen(kAccent, 1.4));
    painter.setBrush(QColor(24, 128, 245, 70));
    painter.drawRoundedRect(QRectF(0.7, 0.7, 18.6, 18.6), 3, 3);
    DrawGlyph(painter, Glyph::Recorder, QRectF(2, 2, 16, 16), kGo);
    painter.end();
    return canvas;
}

void DrawUpgrade(ArtSet& art) {
    art.Icon(694, "tree-device-chosen", "device picker: device online and chosen",
             {ChosenDeviceIcon()});
}

}  // namespace

ART_OWNER("upgrade", DrawUpgrade);

}  // namespace artwork
