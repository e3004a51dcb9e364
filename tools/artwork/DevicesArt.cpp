// The device management page's buttons: the moves between the trees, import and export, and
// the device editor's search button.

#include "Art.h"
#include "Glyphs.h"
#include "Palette.h"
#include "Shapes.h"

#include <string>

namespace artwork {

namespace {

using namespace palette;

// The page's buttons pass this as their surrounding colour; the search buttons pass kDialog
// instead, as they stand in the device editor.
const QColor kPage(34, 39, 58);

// The glyph goes on top of the finished panel, in a centred square 6 pixels less than the height.
// A 64 x 22 button gets a 16 x 16 glyph at x 24, y 3.
QImage PageButton(int width, int height, bool hot, Glyph glyph, bool flipped) {
    QImage canvas = hot ? RoundedPanel(width, height, 4, QColor(30, 112, 226), QColor(14, 80, 182),
                                       QColor(96, 170, 255))
                        : RoundedPanel(width, height, 4, QColor(62, 70, 98), QColor(40, 45, 64),
                                       QColor(86, 98, 136));
    QPainter painter;
    BeginPainter(painter, canvas);
    const double size = height - 6;
    const QRectF box((width - size) / 2.0, 3, size, size);
    // A half turn about the middle of the glyph's box makes the right-pointing chevron point left.
    // Moving back afterwards is needed because DrawGlyph still takes the box in the button's
    // coordinates. The painter ends right after, so the turn is not undone.
    if (flipped) {
        painter.translate(box.center());
        painter.rotate(180);
        painter.translate(-box.center());
    }
    DrawGlyph(painter, glyph, box, kWhite);
    painter.end();
    return canvas;
}

void DrawDevices(ArtSet& art) {
    // One row yields two bitmaps, normal and hot, which share the glyph and its direction, so the
    // picture does not change shape under the mouse.
    const struct {
        unsigned normal, hot;
        const char* name;
        const char* use;
        Glyph glyph;
        bool flipped;
    } buttons[] = {
        {347, 348, "to-group", "device page, channel into the group", Glyph::Chevron, false},
        {349, 350, "from-group", "device page, channel out of its group", Glyph::Chevron, true},
        {549, 550, "import", "device page, import the device list", Glyph::Folder, false},
        {551, 552, "export", "device page, export the device list", Glyph::Archive, false},
    };
    for (const auto& b : buttons) {
        art.ButtonBitmap(b.normal, b.name, b.use, PageButton(64, 22, false, b.glyph, b.flipped),
                         kPage);
        // The conversion to std::string is needed because two plain character pointers cannot be
        // joined with a plus.
        art.ButtonBitmap(b.hot, std::string(b.name) + "-hot", std::string(b.use) + ", hovered",
                         PageButton(64, 22, true, b.glyph, b.flipped), kPage);
    }
    // The search button carries its caption over the image, so it has no glyph.
    art.ButtonBitmap(
        740, "search-device", "device editor, search the network",
        RoundedPanel(90, 25, 5, QColor(82, 96, 138), QColor(60, 70, 104), QColor(124, 140, 184)),
        kDialog);
    // Same size and radius as the normal one; only the three colours differ.
    art.ButtonBitmap(
        741, "search-device-hot", "device editor, search the network, hovered",
        RoundedPanel(90, 25, 5, QColor(30, 112, 226), QColor(14, 80, 182), QColor(96, 170, 255)),
        kDialog);
}

}  // namespace

ART_OWNER("devices", DrawDevices);

}  // namespace artwork
