// The pictures of the bars under the video area: the live toolbar's split, talk, close-all,
// record-all and snapshot buttons, the playback bar's transport buttons with their disabled
// faces and speed-menu arrows, the band behind both bars, and the split pop-up's buttons.

#include "Art.h"
#include "Glyphs.h"
#include "Palette.h"
#include "Shapes.h"

#include <QPainterPath>
#include <functional>
#include <string>
#include <vector>

namespace artwork {

namespace {

using namespace palette;

using Drawing = std::function<void(QPainter& painter, const QRectF& box, const QColor& ink)>;

// Selects the panel's colours; only Disabled also changes the ink, while Normal and Hot draw in
// the same glyph colour.
enum class Face { Normal, Hot, Disabled };

const QColor kDisabledInk(112, 118, 138);

// A bar button: a rounded panel with the drawing in its middle square.
QImage Button(int width, int height, Face face, const Drawing& draw) {
    QImage canvas = Canvas(width, height);
    QPainter painter;
    BeginPainter(painter, canvas);
    // The half-pixel inset puts the panel's edges on pixel centres: a 36-pixel button spans 0.5 to
    // 35.5.
    const QRectF body(0.5, 0.5, width - 1, height - 1);
    switch (face) {
        case Face::Hot:
            DrawRoundedPanel(painter, body, 4, QColor(30, 112, 226), QColor(14, 80, 182),
                             QColor(96, 170, 255));
            break;
        case Face::Normal:
            DrawRoundedPanel(painter, body, 4, QColor(70, 78, 106), QColor(44, 49, 68),
                             QColor(92, 102, 138));
            break;
        case Face::Disabled:
            DrawRoundedPanel(painter, body, 4, QColor(56, 60, 74), QColor(42, 45, 56),
                             QColor(70, 74, 90));
            break;
    }
    // The drawing gets a centred square of 70 percent of the shorter side. A 36 x 36 button gives
    // a side of 25.2 starting at 5.4, a 24 x 24 button one of 16.8 starting at 3.6. Several
    // drawings below use the width for both directions and so depend on the box being square.
    const double side = std::min(width, height) * 0.7;
    const QRectF box((width - side) / 2.0, (height - side) / 2.0, side, side);
    // The painter still carries the panel's pen and brush here, so a drawing has to set its own
    // before it paints.
    draw(painter, box, face == Face::Disabled ? kDisabledInk : kGlyph);
    painter.end();
    return canvas;
}

// A split layout: cells in a grid of `columns` x `columns` units.
Drawing Split(int columns, std::vector<QRectF> cells) {
    // An empty list stands for the regular grid: Split(3, {}) fills in nine single cells.
    if (cells.empty()) {
        for (int row = 0; row < columns; ++row) {
            for (int column = 0; column < columns; ++column) {
                cells.emplace_back(column, row, 1, 1);
            }
        }
    }
    // The lambda keeps copies of the grid and its cells, because it runs long after this function
    // has returned, and usually twice, for the normal and the hot face.
    return [columns, cells](QPainter& painter, const QRectF& box, const QColor& ink) {
        const double unit = box.width() / columns;
        // Fine grids get a narrower gap so that the cells stay visible. In the 25.2 box, 8 columns
        // give units of 3.15 and cells of 2.55; 5 columns give 5.04 and 4.04. The gap comes off
        // the right and bottom of a cell, so a larger cell keeps the same spacing to its
        // neighbours as a small one.
        const double gap = columns > 5 ? 0.6 : 1.0;
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        for (const QRectF& cell : cells) {
            painter.drawRect(QRectF(box.left() + cell.left() * unit, box.top() + cell.top() * unit,
                                    cell.width() * unit - gap, cell.height() * unit - gap));
        }
    };
}

// A big window over `big` units of an n x n grid and small ones around it.
Drawing BigAndSmall(int columns, int big) {
    // The number of windows is columns² - big² + 1: (3, 2) gives 9 - 4 + 1 = 6 and (4, 3) gives 16
    // - 9 + 1 = 8.
    std::vector<QRectF> cells = {QRectF(0, 0, big, big)};
    for (int row = 0; row < columns; ++row) {
        for (int column = 0; column < columns; ++column) {
            // Skips the cells under the big window, which sits in the top left corner.
            if (row >= big || column >= big) {
                cells.emplace_back(column, row, 1, 1);
            }
        }
    }
    return Split(columns, cells);
}

// Thirteen: a 4 x 4 grid whose middle four are one.
Drawing Thirteen() {
    std::vector<QRectF> cells = {QRectF(1, 1, 2, 2)};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            // Leaves out the four middle cells that the first rectangle covers, so 12 small cells
            // and the big one make 13.
            if (!((row == 1 || row == 2) && (column == 1 || column == 2))) {
                cells.emplace_back(column, row, 1, 1);
            }
        }
    }
    return Split(4, cells);
}

// Leaves the painter without a pen and with the ink as brush. Step and Jump draw their bars right
// after it and rely on that state.
void Fill(QPainter& painter, const QColor& ink, const QPolygonF& shape) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    painter.drawPolygon(shape);
}

QPolygonF Triangle(const QRectF& box, bool right) {
    // The upright edge is on the side the triangle points away from, and the tip is halfway down
    // the opposite side.
    if (right) {
        return QPolygonF({box.topLeft(), box.bottomLeft(), QPointF(box.right(), box.center().y())});
    }
    return QPolygonF({box.topRight(), box.bottomRight(), QPointF(box.left(), box.center().y())});
}

void Play(QPainter& p, const QRectF& b, const QColor& ink) {
    // The triangle takes 70 percent of the width, from 20 to 90 percent, and the full height.
    Fill(p, ink, Triangle(b.adjusted(b.width() * 0.2, 0, -b.width() * 0.1, 0), true));
}

void Pause(QPainter& p, const QRectF& b, const QColor& ink) {
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    // The bars cover 15 to 40 and 60 to 85 percent of the width, which leaves equal margins and a
    // gap of 20 percent.
    p.drawRect(QRectF(b.left() + b.width() * 0.15, b.top(), b.width() * 0.25, b.height()));
    p.drawRect(QRectF(b.left() + b.width() * 0.6, b.top(), b.width() * 0.25, b.height()));
}

void Stop(QPainter& p, const QRectF& b, const QColor& ink) {
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawRect(b.adjusted(b.width() * 0.1, b.height() * 0.1, -b.width() * 0.1, -b.height() * 0.1));
}

void Step(QPainter& p, const QRectF& b, const QColor& ink) {
    Fill(p, ink, Triangle(QRectF(b.left(), b.top(), b.width() * 0.65, b.height()), true));
    // The bar covers 75 to 95 percent of the width, a tenth of the width after the triangle's tip,
    // and is painted with the pen and brush that Fill set.
    p.drawRect(QRectF(b.left() + b.width() * 0.75, b.top(), b.width() * 0.2, b.height()));
}

void Twin(QPainter& p, const QRectF& b, const QColor& ink, bool right) {
    // Each triangle takes one half of the box, so the tip of one touches the upright edge of the
    // other.
    const double half = b.width() / 2;
    Fill(p, ink, Triangle(QRectF(b.left(), b.top(), half, b.height()), right));
    Fill(p, ink, Triangle(QRectF(b.left() + half, b.top(), half, b.height()), right));
}

// Jumps: a twin triangle under a bar at its far end.
void Jump(QPainter& p, const QRectF& b, const QColor& ink, bool right) {
    // The arrows give up 22 percent of the width on the side they point to; the bar takes the
    // outer 16, so 6 percent stays free between them. Pointing right, the arrows end at 78 percent
    // and the bar runs from 84 to 100; pointing left is the mirror image.
    const QRectF arrows =
        right ? b.adjusted(0, 0, -b.width() * 0.22, 0) : b.adjusted(b.width() * 0.22, 0, 0, 0);
    Twin(p, arrows, ink, right);
    const double x = right ? b.right() - b.width() * 0.16 : b.left();
    p.drawRect(QRectF(x, b.top(), b.width() * 0.16, b.height()));
}

void FullScreen(QPainter& p, const QRectF& b, const QColor& ink) {
    QPen pen(ink, 2.0);
    pen.setCapStyle(Qt::SquareCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Each arm is 35 percent of the width, so opposite corners leave about 30 percent of a side
    // open.
    const double k = b.width() * 0.35;
    for (const QPointF& corner : {b.topLeft(), b.topRight(), b.bottomLeft(), b.bottomRight()}) {
        // Arms run inwards from the corner. Comparing doubles for equality works because the
        // corners come straight from the same box's edges.
        const double dx = corner.x() == b.left() ? k : -k;
        const double dy = corner.y() == b.top() ? k : -k;
        p.drawPolyline(QPolygonF({corner + QPointF(dx, 0), corner, corner + QPointF(0, dy)}));
    }
}

// Leaves the ink parameter unnamed: the dot keeps its own colours, so it would look the same on a
// disabled face. It has the parameter only to fit the Drawing type.
void Record(QPainter& p, const QRectF& b, const QColor&) {
    p.setPen(QPen(kWhite, 1.5));
    p.setBrush(kAlarm);
    p.drawEllipse(
        b.adjusted(b.width() * 0.12, b.height() * 0.12, -b.width() * 0.12, -b.height() * 0.12));
}

void Microphone(QPainter& p, const QRectF& b, const QColor& ink, bool talking) {
    p.setPen(Qt::NoPen);
    // Talking recolours the capsule alone; the holder and the stem below stay in the ink.
    p.setBrush(talking ? kGo : ink);
    // The corner radius is half the capsule's width, which makes its ends round.
    p.drawRoundedRect(
        QRectF(b.center().x() - b.width() * 0.16, b.top(), b.width() * 0.32, b.height() * 0.6),
        b.width() * 0.16, b.width() * 0.16);
    p.setPen(QPen(ink, 1.6));
    p.setBrush(Qt::NoBrush);
    // QPainter counts angles in sixteenths of a degree, anticlockwise from three o'clock. Starting
    // at 180 degrees and sweeping 180 more draws the lower half of the ellipse, whose lowest point
    // is at 0.2 + 0.55 = 0.75 of the height, exactly where the stem begins.
    p.drawArc(QRectF(b.left() + b.width() * 0.2, b.top() + b.height() * 0.2, b.width() * 0.6,
                     b.height() * 0.55),
              180 * 16, 180 * 16);
    p.drawLine(QPointF(b.center().x(), b.top() + b.height() * 0.75),
               QPointF(b.center().x(), b.bottom()));
}

Drawing WithGlyph(Glyph glyph) {
    // Wraps a shared glyph in the Drawing signature, so it can stand in the tables beside the
    // shapes drawn here. The glyph is captured by value because the lambda outlives this call.
    return
        [glyph](QPainter& p, const QRectF& b, const QColor& ink) { DrawGlyph(p, glyph, b, ink); };
}

// A small arrow button opening a speed menu.
QImage MenuArrow(bool hot) {
    QImage canvas = Canvas(9, 24);
    QPainter painter;
    BeginPainter(painter, canvas);
    // Uses the same colours as the Normal and Hot faces of Button, so the arrow matches the button
    // it stands beside; a change of colour there has to be repeated here.
    DrawRoundedPanel(painter, QRectF(0.5, 0.5, 8, 23), 2,
                     hot ? QColor(30, 112, 226) : QColor(70, 78, 106),
                     hot ? QColor(14, 80, 182) : QColor(44, 49, 68),
                     hot ? QColor(96, 170, 255) : QColor(92, 102, 138));
    // A downward triangle 6 wide and 5 high, centred on x = 4.5, the middle of the 9-pixel button.
    Fill(painter, kGlyph, QPolygonF({QPointF(1.5, 10), QPointF(7.5, 10), QPointF(4.5, 15)}));
    painter.end();
    return canvas;
}

// One drawing with the ids of its two faces. Both ids are written out because they are not always
// neighbours: 281 goes with 283, and 295 with 297. The texts are plain pointers, so they must
// outlive the table; string literals do.
struct Pair {
    unsigned normal;
    unsigned hot;
    const char* name;
    const char* meaning;
    Drawing draw;
};

void Pairs(ArtSet& art, int width, int height, const std::vector<Pair>& pairs) {
    for (const Pair& pair : pairs) {
        // Both faces share the drawing and differ only in the panel behind it. ButtonBitmap turns
        // the transparent corners black and blends the soft edges over kDark, so the buttons fit a
        // background of about that colour.
        art.ButtonBitmap(pair.normal, pair.name, pair.meaning,
                         Button(width, height, Face::Normal, pair.draw), kDark);
        // The name is made a std::string first, since two character pointers cannot be joined with
        // +.
        art.ButtonBitmap(pair.hot, std::string(pair.name) + "-hot",
                         std::string(pair.meaning) + ", hovered or pressed",
                         Button(width, height, Face::Hot, pair.draw), kDark);
    }
}

void DrawBars(ArtSet& art) {
    // The live toolbar: 36 x 36.
    Pairs(
        art, 36, 36,
        {
            {240, 241, "live-split-1", "live toolbar: 1 window", Split(1, {})},
            {242, 243, "live-split-4", "live toolbar: 4 windows", Split(2, {})},
            {244, 245, "live-split-3", "live toolbar: 3 windows (no button)",
             Split(2, {QRectF(0, 0, 1, 2), QRectF(1, 0, 1, 1), QRectF(1, 1, 1, 1)})},
            {496, 497, "live-split-6", "live toolbar: 6 windows", BigAndSmall(3, 2)},
            {498, 499, "live-split-8", "live toolbar: 8 windows", BigAndSmall(4, 3)},
            {246, 247, "live-split-9", "live toolbar: 9 windows", Split(3, {})},
            {500, 501, "live-split-13", "live toolbar: 13 windows", Thirteen()},
            {248, 249, "live-split-16", "live toolbar: 16 windows", Split(4, {})},
            {539, 540, "live-split-25", "live toolbar: 25 windows", Split(5, {})},
            {541, 542, "live-split-36", "live toolbar: 36 windows", Split(6, {})},
            {543, 544, "live-split-49", "live toolbar: 49 windows", Split(7, {})},
            {545, 546, "live-split-64", "live toolbar: 64 windows", Split(8, {})},
            {252, 253, "live-talk", "live toolbar: talk",
             [](QPainter& p, const QRectF& b, const QColor& ink) { Microphone(p, b, ink, false); }},
            {254, 255, "live-talking", "live toolbar: talk while talking",
             [](QPainter& p, const QRectF& b, const QColor& ink) { Microphone(p, b, ink, true); }},
            {256, 257, "live-spare", "live toolbar: spare button (hidden)", WithGlyph(Glyph::Plus)},
            {275, 276, "live-close-all", "live toolbar: close all", WithGlyph(Glyph::Cross)},
            {238, 239, "live-record-all", "live toolbar: record all", Record},
            {250, 251, "live-snapshot", "live toolbar: snapshot", WithGlyph(Glyph::Camera)},
        });

    // The playback bar: 24 x 24, the menu arrows 9 x 24.
    const auto backward = [](QPainter& p, const QRectF& b, const QColor& ink) {
        // Twin and Jump take a direction that the Drawing type has no room for; these small
        // lambdas fix it. They capture nothing and can be copied into both the pairs and the
        // disabled faces below.
        Twin(p, b, ink, false);
    };
    const auto forward = [](QPainter& p, const QRectF& b, const QColor& ink) {
        Twin(p, b, ink, true);
    };
    const auto jumpBack = [](QPainter& p, const QRectF& b, const QColor& ink) {
        Jump(p, b, ink, false);
    };
    const auto jumpForward = [](QPainter& p, const QRectF& b, const QColor& ink) {
        Jump(p, b, ink, true);
    };
    Pairs(art, 24, 24,
          {
              {652, 653, "playback-stop", "playback bar: stop", Stop},
              {236, 237, "playback-play", "playback bar: play (while paused)", Play},
              {277, 278, "playback-pause", "playback bar: pause (while playing)", Pause},
              {279, 280, "playback-step", "playback bar: single frame", Step},
              {281, 283, "playback-backward", "playback bar: backward speeds", backward},
              {284, 285, "playback-forward", "playback bar: forward speeds", forward},
              {286, 287, "playback-jump-back", "playback bar: jump back", jumpBack},
              {288, 289, "playback-jump-forward", "playback bar: jump forward", jumpForward},
              {290, 291, "playback-full-screen", "playback bar: full screen", FullScreen},
              {654, 655, "playback-snapshot", "playback bar: snapshot", WithGlyph(Glyph::Camera)},
              {292, 293, "playback-split", "playback bar: split pop-up", WithGlyph(Glyph::Grid)},
              {273, 274, "playback-volume", "playback bar: volume pop-up (hidden)",
               WithGlyph(Glyph::Speaker)},
          });
    // The same picture as the hot face 283, stored again under an id of its own, which is why it
    // stands outside the pairs.
    art.ButtonBitmap(282, "playback-backward-pressed", "playback bar: backward speeds, pressed",
                     Button(24, 24, Face::Hot, backward), kDark);
    struct Disabled {
        unsigned id;
        const char* name;
        const char* meaning;
        Drawing draw;
    };
    // These five get a single disabled face each, with the same drawing as their normal one, so a
    // shape changed above changes here too.
    const Disabled disabled[] = {
        {465, "playback-step-off", "playback bar: single frame, disabled", Step},
        {466, "playback-forward-off", "playback bar: forward speeds, disabled", forward},
        {467, "playback-backward-off", "playback bar: backward speeds, disabled", backward},
        {468, "playback-jump-forward-off", "playback bar: jump forward, disabled", jumpForward},
        {469, "playback-jump-back-off", "playback bar: jump back, disabled", jumpBack},
    };
    for (const Disabled& item : disabled) {
        art.ButtonBitmap(item.id, item.name, item.meaning,
                         Button(24, 24, Face::Disabled, item.draw), kDark);
    }
    art.ButtonBitmap(452, "speed-arrow", "playback bar: speed menu arrow", MenuArrow(false), kDark);
    art.ButtonBitmap(453, "speed-arrow-hot", "playback bar: speed menu arrow, hovered or pressed",
                     MenuArrow(true), kDark);
    // An opaque background rather than a button, so it goes through Bitmap: no matte, and no
    // colour in it is treated as transparent.
    art.Bitmap(641, "bar-band", "band behind the live toolbar and the playback bar",
               VerticalBand(2, 36, QColor(58, 66, 92), QColor(26, 28, 38)));

    // The split pop-up: 24 x 24.
    Pairs(art, 24, 24,
          {
              {295, 297, "popup-split-1", "split pop-up: 1 window", Split(1, {})},
              {298, 299, "popup-split-4", "split pop-up: 4 windows", Split(2, {})},
              {300, 301, "popup-split-6", "split pop-up: 6 windows", BigAndSmall(3, 2)},
              {689, 690, "popup-split-8", "split pop-up: 8 windows", BigAndSmall(4, 3)},
              {302, 303, "popup-split-9", "split pop-up: 9 windows", Split(3, {})},
              {691, 692, "popup-split-13", "split pop-up: 13 windows", Thirteen()},
              {304, 305, "popup-split-16", "split pop-up: 16 windows", Split(4, {})},
          });
}

}  // namespace

// The macro builds a static object whose constructor registers the function before main. It also
// pastes the function's name into a variable name, so the second argument has to be a plain
// identifier.
ART_OWNER("bars", DrawBars);

}  // namespace artwork
