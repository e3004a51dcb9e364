// The controls' pictures: the skinned dialog's caption, frame and close button, the box buttons,
// scroll bars, sliders, tree state images, the calendar header and the skin-scroll kit.

#include "Art.h"
#include "Glyphs.h"
#include "Palette.h"
#include "Shapes.h"

#include <QPainterPath>

namespace artwork {

namespace {

using namespace palette;

// The normal and hot triples are gradient top, gradient bottom and border, in the order BoxButton
// hands them to RoundedPanel. The device editor's search button repeats the same six values as
// literals, so a change here must be made there too if the two are to match.
const QColor kButtonTop(82, 96, 138);
const QColor kButtonBottom(60, 70, 104);
const QColor kButtonBorder(124, 140, 184);
const QColor kHotTop(30, 112, 226);
const QColor kHotBottom(14, 80, 182);
const QColor kHotBorder(96, 170, 255);
// Used twice for the tree states: as the ground StateImages flattens onto and as the last argument
// of bitmap 388. Keeping one constant holds the two in step.
const QColor kTreeBackground(188, 196, 217);

// One colour is worked out per row and repeated across, so the band varies only downwards and can
// be widened without a visible seam. CloseButton scales its rows to this height of 26, so the two
// numbers change together.
QImage CaptionBand() {
    QImage image(100, 26, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        const QRgb row = CaptionBandRow(y, image.height()).rgb();
        for (int x = 0; x < image.width(); ++x) {
            image.setPixel(x, y, row);
        }
    }
    return image;
}

// A frame edge: the dark end of the caption gradient, its outer line darker.
QImage FrameEdge(int width, int height, bool vertical, bool outerFirst) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(kCaptionBottom);
    // The thickness is the short side and the loop below runs along the long one. For the bottom
    // edge, 38 x 3 with outerFirst false, outer is 2, the lowest row; for the left edge, 3 x 38
    // with outerFirst true, it is column 0.
    const int thickness = vertical ? width : height;
    const int outer = outerFirst ? 0 : thickness - 1;
    for (int i = 0; i < (vertical ? height : width); ++i) {
        if (vertical) {
            image.setPixel(outer, i, kLine.rgb());
        } else {
            image.setPixel(i, outer, kLine.rgb());
        }
    }
    return image;
}

// The hot state only adds a red panel under the same cross. The insets turn the 25 x 20 box into a
// 16 x 16 square, which keeps the cross from being stretched by DrawGlyph.
void CloseImage(QPainter& painter, const QRectF& box, bool hot) {
    if (hot) {
        DrawRoundedPanel(painter, box.adjusted(1, 1, -1, -1), 3, QColor(236, 72, 72), kAlarm,
                         QColor(250, 140, 140));
    }
    DrawGlyph(painter, Glyph::Cross, box.adjusted(4.5, 2, -4.5, -2), kWhite);
}

// The close button stands at y 4 of the caption: each image is opaque, its rows those of the
// caption band (stretched from 26 to the caption's 22 rows) and below the caption the dialog's
// colour, so that drawing the normal image over the hot one leaves nothing of it.
QImage CloseButton() {
    constexpr int kTop = 4;
    constexpr int kCaptionHeight = 22;
    QImage canvas = Canvas(50, 20);
    QPainter painter;
    BeginPainter(painter, canvas);
    // The ground is painted before the crosses so that their smoothed edges blend with the colour
    // they will stand on. Rows 0 to 17 are caption (y 4 to 21), rows 18 and 19 are dialog.
    for (int row = 0; row < 20; ++row) {
        const int y = kTop + row;
        // Whole-number division picks the matching row of the 26-row band: y 4 gives 104 / 22 = 4
        // and y 21 gives 546 / 22 = 24, so the index stays below 26.
        const QColor colour =
            y < kCaptionHeight ? CaptionBandRow(y * 26 / kCaptionHeight, 26) : kDialog;
        painter.fillRect(QRect(0, row, 50, 1), colour);
    }
    CloseImage(painter, QRectF(0, 0, 25, 20), false);
    CloseImage(painter, QRectF(25, 0, 25, 20), true);
    painter.end();
    return canvas;
}

QImage BoxButton(bool hot) {
    return hot ? RoundedPanel(60, 25, 5, kHotTop, kHotBottom, kHotBorder)
               : RoundedPanel(60, 25, 5, kButtonTop, kButtonBottom, kButtonBorder);
}

// The values serve only to select a case in DrawScrollPart. The kit's column order comes from its
// own array, so reordering this list moves no picture.
enum class Part { Up, Down, Left, Right, VerticalThumb, HorizontalThumb, Track, Corner, Spare };
// The single scroll-bar bitmaps use Normal and Hot; Pressed appears only in the bottom row of the
// skin-scroll kit.
enum class State { Normal, Hot, Pressed };

// One 16 x 16 (or thumb-sized) scroll-bar part on the track colour.
void DrawScrollPart(QPainter& painter, const QRectF& box, Part part, State state) {
    // Only arrows and thumbs use the face colour. Track, Corner and Spare ignore the state, so
    // their three rows in the kit come out identical.
    const QColor face = state == State::Normal ? QColor(104, 104, 116)
                        : state == State::Hot  ? QColor(128, 130, 146)
                                               : kAccentDeep;
    const QColor arrow = state == State::Normal ? QColor(210, 214, 224) : kWhite;
    // The whole box gets the track colour first, because the rounded panels are inset and leave
    // their margin and corners uncovered.
    painter.fillRect(box, kScrollTrack);
    switch (part) {
        case Part::Up:
        case Part::Down:
        case Part::Left:
        case Part::Right: {
            DrawRoundedPanel(painter, box.adjusted(1, 1, -1, -1), 2, face, face.darker(115),
                             face.lighter(125));
            // The kit draws 27 cells with one painter, and translate and rotate add up. Without
            // this save and the restore below, every cell after the first arrow would land in the
            // wrong place.
            painter.save();
            painter.translate(box.center());
            // The chevron points right when unturned, and positive angles turn clockwise on the
            // screen. Its tip, (15, 12) on the glyph grid, lands at (1.5, 0) in the 12 x 12 box
            // below; a turn of -90 takes it to (0, -1.5), which is up.
            const double angle = part == Part::Up     ? -90
                                 : part == Part::Down ? 90
                                 : part == Part::Left ? 180
                                                      : 0;
            painter.rotate(angle);
            // The box is centred on the origin, now the middle of the part, so the turn leaves the
            // arrow in place.
            DrawGlyph(painter, Glyph::Chevron, QRectF(-6, -6, 12, 12), arrow);
            painter.restore();
            break;
        }
        // The inset of 2 gives a 12 x 30 thumb in a 16 x 34 bitmap and a 12 x 12 one in a kit
        // cell. Both directions look alike, so only the box sets the shape.
        case Part::VerticalThumb:
        case Part::HorizontalThumb:
            DrawRoundedPanel(painter, box.adjusted(2, 2, -2, -2), 3, face.lighter(110), face,
                             face.lighter(130));
            break;
        // The background fill above is already the whole picture.
        case Part::Track:
            break;
        case Part::Corner:
            painter.fillRect(box, kScrollTrack.darker(120));
            break;
        // A spare cell is plain track colour; it keeps the ninth column of the kit filled.
        case Part::Spare:
            break;
    }
}

QImage ScrollPart(int width, int height, Part part, State state) {
    QImage canvas = Canvas(width, height);
    QPainter painter;
    BeginPainter(painter, canvas);
    DrawScrollPart(painter, QRectF(0, 0, width, height), part, state);
    painter.end();
    // The ground passed here is the colour DrawScrollPart has already laid under the part, so
    // flattening brings in no second background colour.
    return Flatten(canvas, kScrollTrack, QColor());
}

QImage SkinScrollKit() {
    QImage canvas = Canvas(144, 48);
    QPainter painter;
    BeginPainter(painter, canvas);
    // The order of both arrays is the layout of the bitmap, columns then rows, and the description
    // of bitmap 535 spells it out. Change them together.
    const Part parts[] = {Part::Up,    Part::Down,          Part::Left,
                          Part::Right, Part::VerticalThumb, Part::HorizontalThumb,
                          Part::Track, Part::Corner,        Part::Spare};
    const State states[] = {State::Normal, State::Hot, State::Pressed};
    // The bounds 9 and 3 must match the array lengths, and 16 times each gives the 144 x 48
    // canvas. Part::Left when hot, for example, is column 2, row 1, and starts at (32, 16).
    for (int column = 0; column < 9; ++column) {
        for (int row = 0; row < 3; ++row) {
            DrawScrollPart(painter, QRectF(column * 16, row * 16, 16, 16), parts[column],
                           states[row]);
        }
    }
    painter.end();
    return Flatten(canvas, kScrollTrack, QColor());
}

QImage SliderThumb(bool hot) {
    QImage canvas = Canvas(11, 20);
    QPainter painter;
    BeginPainter(painter, canvas);
    // A pointer with its tip down, symmetrical about x 5.5. The sides run at x 1 and 10, so the
    // outline, one pixel wide, reaches 0.5 and 10.5 and stays inside the 11 columns.
    QPainterPath path;
    path.moveTo(1, 1.5);
    path.lineTo(10, 1.5);
    path.lineTo(10, 13.5);
    path.lineTo(5.5, 18.5);
    path.lineTo(1, 13.5);
    path.closeSubpath();
    // The gradient spans the whole canvas height rather than the path's, so the end colours lie
    // just outside the shape.
    QLinearGradient fill(0, 0, 0, 20);
    fill.setColorAt(0, hot ? QColor(110, 180, 255) : QColor(216, 222, 236));
    fill.setColorAt(1, hot ? kAccent : QColor(150, 160, 186));
    painter.setBrush(fill);
    painter.setPen(QPen(hot ? kAccentDeep : QColor(90, 100, 130), 1.0));
    painter.drawPath(path);
    painter.end();
    return Flatten(canvas, kDialog, QColor());
}

QImage SliderChannel() {
    QImage canvas = Canvas(30, 6);
    QPainter painter;
    BeginPainter(painter, canvas);
    const QColor fill(22, 24, 34);
    const QColor edge(98, 110, 150);
    painter.setPen(QPen(edge, 1.0));
    painter.setBrush(fill);
    // Left end, middle and right end, 10 pixels each; the middle is stretched.
    painter.drawRoundedRect(QRectF(1.5, 0.5, 17, 5), 2.5, 2.5);
    painter.drawRoundedRect(QRectF(11.5, 0.5, 17, 5), 2.5, 2.5);
    // The two rounded boxes overlap, and this fill wipes out their inner ends between x 8 and 22.
    // It starts at y 1 and stops at 5, so the edge lines in the top and bottom rows survive. They
    // are straight and unbroken from x 4 to 26, which is why the middle third can be stretched.
    painter.fillRect(QRectF(8, 1, 14, 4), fill);
    painter.end();
    return Flatten(canvas, kDialog, QColor());
}

QImage CalendarHeader() {
    return VerticalBand(100, 30, QColor(72, 84, 122), QColor(44, 51, 74));
}

QImage StateImages() {
    QImage canvas = Canvas(52, 13);
    QPainter painter;
    BeginPainter(painter, canvas);
    // Each of the four images is 13 pixels wide. The loop starts at 1 so that image 0, the state
    // without a box, stays empty.
    for (int index = 1; index < 4; ++index) {
        // The half-pixel offset puts the one-pixel outline on whole pixels: for index 1 it covers
        // x 14 to 25, leaving one free column on each side of the image.
        const QRectF box(index * 13 + 1.5, 1.5, 10, 10);
        painter.setPen(QPen(QColor(60, 70, 104), 1.0));
        // The face is slightly off white because white is the transparent colour of bitmap 388; a
        // pure white face would let the tree show through the box.
        painter.setBrush(QColor(246, 248, 252));
        painter.drawRect(box);
        if (index == 2) {
            // Taking 2.5 from each side leaves a 5 x 5 square on whole pixels, x 30 to 35 and y 4
            // to 9, so its edges are sharp.
            painter.fillRect(box.adjusted(2.5, 2.5, -2.5, -2.5), kAccentDeep);
        } else if (index == 3) {
            QPen check(kAccentDeep, 1.8);
            check.setCapStyle(Qt::RoundCap);
            painter.setPen(check);
            painter.drawPolyline(
                QPolygonF({box.topLeft() + QPointF(2, 5), box.topLeft() + QPointF(4.2, 7.5),
                           box.topLeft() + QPointF(8.2, 2.5)}));
        }
    }
    painter.end();
    return Flatten(canvas, kTreeBackground, kWhite);
}

// The number given with each picture begins its file name. WriteAll clears the files with that
// number and extension before it writes a piece, so a number must not be used twice among the
// bitmaps.
void DrawControls(ArtSet& art) {
    art.Bitmap(132, "caption", "dialog caption band: rows from RGB(165,202,254) to RGB(35,40,57)",
               CaptionBand());
    art.Bitmap(656, "frame-bottom", "dialog frame, bottom edge", FrameEdge(38, 3, false, false));
    art.Bitmap(657, "frame-left", "dialog frame, left edge", FrameEdge(3, 38, true, true));
    art.Bitmap(658, "frame-right", "dialog frame, right edge", FrameEdge(3, 38, true, false));
    art.KeyedBitmap(451, "caption-close",
                    "caption close button: normal, hot; RGB(0,255,255) transparent", CloseButton(),
                    QColor(0, 255, 255), CaptionBandRow(12, 26));
    art.ButtonBitmap(315, "box-button", "box button (OK, Cancel), normal", BoxButton(false),
                     kDialog);
    art.ButtonBitmap(316, "box-button-hot", "box button (OK, Cancel), hovered or pressed",
                     BoxButton(true), kDialog);

    art.Bitmap(206, "vscroll-up", "vertical scroll bar, up arrow",
               ScrollPart(16, 16, Part::Up, State::Normal));
    art.Bitmap(207, "vscroll-up-hot", "vertical scroll bar, up arrow, hot",
               ScrollPart(16, 16, Part::Up, State::Hot));
    // For the vertical thumb the hot picture has the lower number, 208 before 209, while the
    // arrows and the horizontal thumb put the normal one first.
    art.Bitmap(208, "vscroll-thumb-hot", "vertical scroll bar, thumb, hot",
               ScrollPart(16, 34, Part::VerticalThumb, State::Hot));
    art.Bitmap(209, "vscroll-thumb", "vertical scroll bar, thumb",
               ScrollPart(16, 34, Part::VerticalThumb, State::Normal));
    art.Bitmap(210, "vscroll-down", "vertical scroll bar, down arrow",
               ScrollPart(16, 16, Part::Down, State::Normal));
    art.Bitmap(211, "vscroll-down-hot", "vertical scroll bar, down arrow, hot",
               ScrollPart(16, 16, Part::Down, State::Hot));
    art.Bitmap(485, "hscroll-thumb", "horizontal scroll bar, thumb",
               ScrollPart(34, 16, Part::HorizontalThumb, State::Normal));
    art.Bitmap(486, "hscroll-thumb-hot", "horizontal scroll bar, thumb, hot",
               ScrollPart(34, 16, Part::HorizontalThumb, State::Hot));
    art.Bitmap(487, "hscroll-right", "horizontal scroll bar, right arrow",
               ScrollPart(16, 16, Part::Right, State::Normal));
    art.Bitmap(488, "hscroll-right-hot", "horizontal scroll bar, right arrow, hot",
               ScrollPart(16, 16, Part::Right, State::Hot));
    art.Bitmap(489, "hscroll-left", "horizontal scroll bar, left arrow",
               ScrollPart(16, 16, Part::Left, State::Normal));
    art.Bitmap(490, "hscroll-left-hot", "horizontal scroll bar, left arrow, hot",
               ScrollPart(16, 16, Part::Left, State::Hot));
    art.Bitmap(535, "skin-scroll",
               "skin-scroll kit: columns up, down, left, right, v-thumb, h-thumb, track, corner, "
               "spare; rows normal, hot, pressed",
               SkinScrollKit());

    // The channel's number, 233, lies between those of the normal and the hot thumb.
    art.Bitmap(232, "slider-thumb", "slider thumb", SliderThumb(false));
    art.Bitmap(233, "slider-channel", "slider channel: left end, middle, right end",
               SliderChannel());
    art.Bitmap(234, "slider-thumb-hot", "slider thumb, pressed or hot", SliderThumb(true));
    art.Bitmap(306, "calendar-header", "calendar header band", CalendarHeader());
    art.KeyedBitmap(388, "tree-states",
                    "tree state images: none, unchecked, partly, checked; white transparent",
                    StateImages(), kWhite, kTreeBackground);
}

}  // namespace

// DrawControls is local to this file, and this line is the one place that refers to it.
ART_OWNER("controls", DrawControls);

}  // namespace artwork
