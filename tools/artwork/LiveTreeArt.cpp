// The live side panel's pictures: the item icons of the device and group trees and the two
// states of its tab buttons.

#include "Art.h"
#include "Glyphs.h"
#include "Palette.h"
#include "Shapes.h"

namespace artwork {

namespace {

using namespace palette;

// Stands for an inactive state in two places: a device that is offline and a channel not shown in
// a window. The glyph shape alone tells those two apart.
const QColor kOffGrey(128, 136, 156);

// A 20 x 20 tree icon: the glyph, and a small badge at the bottom right when given.
QImage TreeIcon(Glyph glyph, const QColor& colour, const QColor* badge = nullptr) {
    QImage canvas = Canvas(20, 20);
    QPainter painter;
    BeginPainter(painter, canvas);
    // The badge is painted after the glyph and covers its lower right corner. The kDialog outline
    // leaves a ring between the two, so a badge stays readable on a glyph of similar brightness.
    DrawGlyph(painter, glyph, QRectF(1, 1, 18, 18), colour);
    if (badge != nullptr) {
        painter.setPen(QPen(kDialog, 1.2));
        painter.setBrush(*badge);
        painter.drawEllipse(QRectF(12.5, 12.5, 7, 7));
    }
    painter.end();
    return canvas;
}

QImage TabButton(bool hot) {
    return hot ? RoundedPanel(114, 20, 3, QColor(30, 112, 226), kAccentDeep, QColor(96, 170, 255))
               : RoundedPanel(114, 20, 3, QColor(70, 80, 112), QColor(44, 50, 72),
                              QColor(92, 104, 140));
}

// Each tree icon is handed over as a list holding a single 20 x 20 picture.
void DrawLiveTree(ArtSet& art) {
    // Named locals are needed because TreeIcon takes the badge by address. The pointer is read
    // only during the call, so they need not outlive this function.
    const QColor talk = kAccent;
    const QColor record = kAlarm;
    art.Icon(154, "tree-region", "tree item: region or group", {TreeIcon(Glyph::Folder, kSoft)});
    art.Icon(401, "tree-device-offline", "tree item: device offline",
             {TreeIcon(Glyph::Recorder, kOffGrey)});
    art.Icon(665, "tree-device-online", "tree item: device online",
             {TreeIcon(Glyph::Recorder, kGo)});
    art.Icon(477, "tree-channel", "tree item: channel not shown in a window",
             {TreeIcon(Glyph::Camera, kOffGrey)});
    art.Icon(151, "tree-channel-shown", "tree item: channel shown in a window",
             {TreeIcon(Glyph::Camera, kGlyph)});
    art.Icon(666, "tree-channel-recorded", "tree item: channel shown and recorded locally",
             {TreeIcon(Glyph::Camera, kGlyph, &record)});
    art.Icon(677, "tree-device-talk", "tree item: device online and in a two-way talk",
             {TreeIcon(Glyph::Recorder, kGo, &talk)});
    // The active and the hovered tab share picture 645, so a change to the hot colours shows in
    // both states.
    art.ButtonBitmap(644, "side-tab", "live side panel tab button", TabButton(false), kDialog);
    art.ButtonBitmap(645, "side-tab-hot", "live side panel tab button, active or hovered",
                     TabButton(true), kDialog);
}

}  // namespace

ART_OWNER("livetree", DrawLiveTree);

}  // namespace artwork
