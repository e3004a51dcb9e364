// The remote configuration frame's pictures: the icons of the menu page's rows and the
// breadcrumb's arrow buttons.

#include "Art.h"
#include "Glyphs.h"
#include "Palette.h"
#include "Shapes.h"

namespace artwork {

namespace {

using namespace palette;

// The menu page's background, under every row icon.
const QColor kMenuPage = kVideo;
// The breadcrumb strip under the arrow buttons.
const QColor kStrip(27, 30, 47);

// The rectangle starts at 0.5 and DrawRoundedPanel insets it by another 0.5, so the border's
// centre line runs on whole coordinates, from 1 to 23 across and 1 to 21 down. The one-pixel pen
// then straddles two pixel columns and looks softer than the border RoundedPanel gives.
QImage RowIcon(Glyph glyph) {
    QImage canvas = Canvas(24, 22);
    QPainter painter;
    BeginPainter(painter, canvas);
    DrawRoundedPanel(painter, QRectF(0.5, 0.5, 23, 21), 4, QColor(70, 86, 128), QColor(46, 56, 86),
                     QColor(96, 110, 152));
    DrawGlyph(painter, glyph, QRectF(3, 2, 18, 18), kGlyph);
    // The painter has to let go of the canvas before its pixels are read. QColor() is an invalid
    // colour, so no key colour is named here.
    painter.end();
    return Flatten(canvas, kMenuPage, QColor());
}

// Only the glyph's colour depends on hot; size and position stay equal, so swapping the two
// pictures does not shift the arrow.
QImage Arrow(bool hot) {
    QImage canvas = Canvas(16, 16);
    QPainter painter;
    BeginPainter(painter, canvas);
    DrawGlyph(painter, Glyph::Chevron, QRectF(1, 1, 14, 14), hot ? kAccent : kGlyph);
    painter.end();
    return Flatten(canvas, kStrip, QColor());
}

void DrawRemoteConfig(ArtSet& art) {
    // Ids are written out because they do not run on: Account is 363 but Advanced is 368, and 366
    // and 367 belong to the arrows below.
    const struct {
        unsigned id;
        const char* name;
        const char* row;
        Glyph glyph;
    } rows[] = {
        {356, "rc-row-basic", "Basic", Glyph::Gear},
        {357, "rc-row-schedule", "Schedule", Glyph::Clock},
        {358, "rc-row-record", "Record", Glyph::Recorder},
        {359, "rc-row-live", "Live", Glyph::Camera},
        {360, "rc-row-alarm", "Alarm", Glyph::Bell},
        {361, "rc-row-network", "Network", Glyph::Network},
        {362, "rc-row-ptz", "P.T.Z", Glyph::Target},
        {363, "rc-row-account", "Account", Glyph::Users},
        {368, "rc-row-advanced", "Advanced", Glyph::Wrench},
    };
    for (const auto& row : rows) {
        art.Bitmap(row.id, row.name,
                   std::string("remote configuration menu page, icon of the ") + row.row + " row",
                   RowIcon(row.glyph));
    }
    art.Bitmap(366, "rc-crumb-arrow", "remote configuration breadcrumb arrow button", Arrow(false));
    art.Bitmap(367, "rc-crumb-arrow-hot",
               "remote configuration breadcrumb arrow button, hovered or pressed", Arrow(true));
}

}  // namespace

ART_OWNER("remotecfg", DrawRemoteConfig);

}  // namespace artwork
