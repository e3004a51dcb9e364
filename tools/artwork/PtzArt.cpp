// The PTZ sheet's pictures: the pad's direction and centre buttons, zoom, focus and iris, the
// motion programme buttons and the pages' bottom band, the list buttons of the preset and patrol
// pages, the image page's save and default, and the patrol editor's order buttons.

#include "Art.h"
#include "Glyphs.h"
#include "Palette.h"
#include "Shapes.h"

#include <QPainterPath>
#include <QTransform>

#include <string>

namespace artwork {

namespace {

using namespace palette;

// The colour that stands for transparent in the keyed pictures. Their descriptions spell out
// 0xCCCCCC as text, so a new value has to be changed there as well.
const QColor kPadKey(0xCC, 0xCC, 0xCC);
// Shared by the panels, the pad discs and the run button, so that the sheet's buttons look alike.
// The lens buttons take only the border from the normal set and use their own tint for the fill.
const QColor kNormalTop(82, 96, 138);
const QColor kNormalBottom(60, 70, 104);
const QColor kNormalBorder(124, 140, 184);
const QColor kHotTop(30, 112, 226);
const QColor kHotBottom(14, 80, 182);
const QColor kHotBorder(96, 170, 255);

// The common background of the list, image, order and hot lens buttons. Their glyph or arrow is
// painted onto the returned image afterwards.
QImage Panel(int width, int height, bool hot, double radius = 4) {
    return hot ? RoundedPanel(width, height, radius, kHotTop, kHotBottom, kHotBorder)
               : RoundedPanel(width, height, radius, kNormalTop, kNormalBottom, kNormalBorder);
}

// A filled arrow head pointing `degrees` clockwise from up, inside `box`; with `bar`, a bar
// across its tip (to the top, to the bottom).
void DrawArrow(QPainter& painter, const QRectF& box, double degrees, bool bar, QColor colour) {
    // The shift, rotation, pen and brush set below must not leak into the caller's painter; the
    // restore at the end undoes them all.
    painter.save();
    // Moving the origin to the centre has to come before the rotation, so that the arrow turns
    // about the middle of the box and not about the picture's corner.
    painter.translate(box.center());
    painter.rotate(degrees);
    // Half the shorter side, so all points scale with the box. For a 20 x 20 box it is 10: the tip
    // lies 7 above the centre, the base 3.5 below it, and the base is 14 wide.
    const double size = std::min(box.width(), box.height()) / 2;
    QPainterPath head;
    head.moveTo(0, -size * 0.7);
    head.lineTo(size * 0.7, size * 0.35);
    head.lineTo(-size * 0.7, size * 0.35);
    head.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPath(head);
    if (bar) {
        // Drawn in the rotated coordinates, so it stays at the tip: at 180 degrees it ends up at
        // the bottom. With a size of 10 it spans 9.5 to 7.7 from the centre, leaving a gap of 0.7
        // before the tip.
        painter.drawRect(QRectF(-size * 0.7, -size * 0.95, size * 1.4, size * 0.18));
    }
    painter.restore();
}

// A round pad button with an arrow (or a dot for the centre) over the key colour.
QImage DirectionButton(double degrees, bool centre, bool hot) {
    // The 26-pixel disc is centred in the 32 x 28 picture, which leaves the corners free for the
    // key colour. The centre button draws a dot and ignores degrees.
    QImage canvas = Canvas(32, 28);
    QPainter painter;
    BeginPainter(painter, canvas);
    const QRectF disc(3, 1, 26, 26);
    QLinearGradient fill(disc.topLeft(), disc.bottomLeft());
    fill.setColorAt(0, hot ? kHotTop : kNormalTop);
    fill.setColorAt(1, hot ? kHotBottom : kNormalBottom);
    painter.setBrush(fill);
    painter.setPen(QPen(hot ? kHotBorder : kNormalBorder, 1));
    painter.drawEllipse(disc);
    if (centre) {
        // Without this the disc's border pen would also outline the dot.
        painter.setPen(Qt::NoPen);
        painter.setBrush(kWhite);
        painter.drawEllipse(disc.center(), 4, 4);
    } else {
        DrawArrow(painter, disc.adjusted(5, 5, -5, -5), degrees, false, kWhite);
    }
    painter.end();
    return canvas;
}

// A small lens button: a panel in the lens's tint with a plus or a minus.
QImage LensButton(QColor tint, bool plus, bool hot) {
    // The tint counts only in the normal state. When hot, all lenses share the blue panel, so
    // their hot pictures differ only by plus or minus. Normally the fill darkens downwards: the
    // zoom tint (70, 110, 150) ends at (55, 79, 106).
    QImage canvas = hot ? Panel(30, 22, true)
                        : RoundedPanel(30, 22, 4, tint, Mix(tint, kDark, 0.4), kNormalBorder);
    QPainter painter;
    BeginPainter(painter, canvas);
    DrawGlyph(painter, plus ? Glyph::Plus : Glyph::Minus, QRectF(7, 3, 16, 16), kWhite);
    painter.end();
    return canvas;
}

QImage GlyphButton(int width, int height, Glyph glyph, bool hot) {
    QImage canvas = Panel(width, height, hot);
    QPainter painter;
    BeginPainter(painter, canvas);
    // The glyph gets 4 pixels of room above and below and is centred across. A 36 x 24 button
    // gives a side of 16 at x = 10, a 51 x 26 one a side of 18 at x = 16.5. The width must be at
    // least the side, or the glyph runs over the edges.
    const double side = height - 8;
    DrawGlyph(painter, glyph, QRectF((width - side) / 2, 4, side, side), kWhite);
    painter.end();
    return canvas;
}

QImage ArrowButton(int width, int height, double degrees, bool bar, bool hot) {
    QImage canvas = Panel(width, height, hot);
    QPainter painter;
    BeginPainter(painter, canvas);
    // Leaves 3 pixels above and below. The 33 x 26 order buttons get a 20-pixel arrow box at x =
    // 6.5; side is a double, so the half pixel survives the division.
    const double side = height - 6;
    DrawArrow(painter, QRectF((width - side) / 2, 3, side, side), degrees, bar, kWhite);
    painter.end();
    return canvas;
}

// The go-to and run button: a play mark over the key colour.
QImage RunButton(bool hot) {
    QImage canvas = Canvas(36, 26);
    QPainter painter;
    BeginPainter(painter, canvas);
    DrawRoundedPanel(painter, QRectF(0.5, 0.5, 35, 25), 5, hot ? kHotTop : kNormalTop,
                     hot ? kHotBottom : kNormalBottom, hot ? kHotBorder : kNormalBorder);
    // Turning the upward arrow head by 90 degrees makes the play mark. It stays green in both
    // states; only the panel behind it changes.
    DrawArrow(painter, QRectF(9, 4, 18, 18), 90, false, kGo);
    painter.end();
    return canvas;
}

// The motion programme buttons' band, which also runs along the pages' bottom edge.
QImage ModeBand(bool hot) {
    // Drawn at the full width of 228 pixels, unlike the 2-pixel bands of the main window. A change
    // to the normal colours shows both on the buttons and along the pages' bottom edge.
    return hot ? VerticalBand(228, 21, kHotTop, kHotBottom)
               : VerticalBand(228, 21, QColor(72, 84, 122), QColor(44, 50, 72));
}

// The tables below store only the normal id and give the hot picture the next number, so a new row
// needs two free neighbouring ids. Pictures whose ids break that pattern are registered one by
// one.
void DrawPtz(ArtSet& art) {
    const struct {
        unsigned normal;
        const char* name;
        double degrees;
        bool centre;
    } directions[] = {
        {158, "down", 180, false}, {160, "down-left", 225, false}, {162, "down-right", 135, false},
        {164, "left", 270, false}, {166, "right", 90, false},      {168, "centre", 0, true},
        {170, "up", 0, false},     {172, "up-left", 315, false},   {174, "up-right", 45, false},
    };
    for (const auto& d : directions) {
        const std::string name = std::string("ptz-") + d.name;
        art.KeyedBitmap(d.normal, name, std::string("PTZ pad ") + d.name + "; 0xCCCCCC transparent",
                        DirectionButton(d.degrees, d.centre, false), kPadKey, kDialog);
        art.KeyedBitmap(
            d.normal + 1, name + "-hot",
            std::string("PTZ pad ") + d.name + ", hovered or pressed; 0xCCCCCC transparent",
            DirectionButton(d.degrees, d.centre, true), kPadKey, kDialog);
    }

    // One tint per lens, so that the three pairs of plus and minus buttons can be told apart in
    // their normal state.
    const QColor zoom(70, 110, 150);
    const QColor focus(86, 120, 96);
    const QColor iris(130, 100, 70);
    // Written out because the first pair skips a number: zoom in is 178 and its hot picture 180,
    // not 179. A loop adding 1 would put it under the wrong id.
    art.KeyedBitmap(178, "ptz-zoom-in", "PTZ pad zoom +; 0xCCCCCC transparent",
                    LensButton(zoom, true, false), kPadKey, kDialog);
    art.KeyedBitmap(180, "ptz-zoom-in-hot", "PTZ pad zoom +, hovered; 0xCCCCCC transparent",
                    LensButton(zoom, true, true), kPadKey, kDialog);
    art.KeyedBitmap(181, "ptz-zoom-out", "PTZ pad zoom -; 0xCCCCCC transparent",
                    LensButton(zoom, false, false), kPadKey, kDialog);
    art.KeyedBitmap(182, "ptz-zoom-out-hot", "PTZ pad zoom -, hovered; 0xCCCCCC transparent",
                    LensButton(zoom, false, true), kPadKey, kDialog);
    art.KeyedBitmap(183, "ptz-focus-out", "PTZ pad focus -; 0xCCCCCC transparent",
                    LensButton(focus, false, false), kPadKey, kDialog);
    art.KeyedBitmap(184, "ptz-focus-out-hot", "PTZ pad focus -, hovered; 0xCCCCCC transparent",
                    LensButton(focus, false, true), kPadKey, kDialog);
    // From here on the lens pictures are registered without the key colour, unlike zoom and focus
    // minus above. Keep the two kinds apart when adding or moving a button.
    art.ButtonBitmap(185, "ptz-focus-in", "PTZ pad focus +", LensButton(focus, true, false),
                     kDialog);
    art.ButtonBitmap(186, "ptz-focus-in-hot", "PTZ pad focus +, hovered",
                     LensButton(focus, true, true), kDialog);
    art.ButtonBitmap(187, "ptz-iris-open", "PTZ pad iris +", LensButton(iris, true, false),
                     kDialog);
    art.ButtonBitmap(188, "ptz-iris-open-hot", "PTZ pad iris +, hovered",
                     LensButton(iris, true, true), kDialog);
    art.ButtonBitmap(189, "ptz-iris-close", "PTZ pad iris -", LensButton(iris, false, false),
                     kDialog);
    art.ButtonBitmap(190, "ptz-iris-close-hot", "PTZ pad iris -, hovered",
                     LensButton(iris, false, true), kDialog);

    // The ids need not follow on from row to row, as stop at 448 shows; only the number after each
    // one has to be free for the hot picture.
    const struct {
        unsigned normal;
        const char* name;
        Glyph glyph;
    } listButtons[] = {
        {200, "add", Glyph::Plus},
        {202, "modify", Glyph::Pencil},
        {204, "delete", Glyph::Cross},
        {448, "stop", Glyph::CrossedCircle},
    };
    for (const auto& b : listButtons) {
        const std::string name = std::string("ptz-list-") + b.name;
        art.ButtonBitmap(b.normal, name, std::string("PTZ list button: ") + b.name,
                         GlyphButton(36, 24, b.glyph, false), kDialog);
        art.ButtonBitmap(b.normal + 1, name + "-hot",
                         std::string("PTZ list button: ") + b.name + ", hovered",
                         GlyphButton(36, 24, b.glyph, true), kDialog);
    }
    art.ButtonBitmap(226, "image-save", "image page: save",
                     GlyphButton(51, 26, Glyph::Archive, false), kDialog);
    art.ButtonBitmap(227, "image-save-hot", "image page: save, hovered",
                     GlyphButton(51, 26, Glyph::Archive, true), kDialog);
    art.ButtonBitmap(228, "image-default", "image page: default",
                     GlyphButton(51, 26, Glyph::Restore, false), kDialog);
    art.ButtonBitmap(229, "image-default-hot", "image page: default, hovered",
                     GlyphButton(51, 26, Glyph::Restore, true), kDialog);
    art.KeyedBitmap(442, "ptz-run", "preset go-to and patrol run; 0xCCCCCC transparent",
                    RunButton(false), kPadKey, kDialog);
    art.KeyedBitmap(443, "ptz-run-hot",
                    "preset go-to and patrol run, hovered; 0xCCCCCC transparent", RunButton(true),
                    kPadKey, kDialog);
    art.Bitmap(446, "ptz-band", "PTZ motion programme button, and the pages' bottom band",
               ModeBand(false));
    art.Bitmap(447, "ptz-band-hot", "PTZ motion programme button, hovered", ModeBand(true));

    // The bar marks a move all the way to an end, and a plain arrow a move in that direction.
    // Bottom is simply the top arrow turned by 180 degrees, bar included.
    const struct {
        unsigned normal;
        const char* name;
        double degrees;
        bool bar;
    } order[] = {
        {455, "bottom", 180, true},
        {457, "down", 180, false},
        {459, "top", 0, true},
        {461, "up", 0, false},
    };
    for (const auto& o : order) {
        const std::string name = std::string("patrol-order-") + o.name;
        art.ButtonBitmap(o.normal, name, std::string("patrol editor: move ") + o.name,
                         ArrowButton(33, 26, o.degrees, o.bar, false), kDialog);
        art.ButtonBitmap(o.normal + 1, name + "-hot",
                         std::string("patrol editor: move ") + o.name + ", hovered",
                         ArrowButton(33, 26, o.degrees, o.bar, true), kDialog);
    }
}

}  // namespace

ART_OWNER("ptz", DrawPtz);

}  // namespace artwork
