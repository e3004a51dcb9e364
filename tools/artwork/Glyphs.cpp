/*
 * Draws small line pictures, each laid out on a 24 x 24 grid and fitted to whatever box the caller
 * gives. DrawGlyph is the way in: it saves the painter, maps the grid onto the box, sets a round
 * pen and no fill, and passes the painter to the function for the glyph asked for. Those functions
 * rely on that setup and give only grid coordinates, so calling one directly would draw in the
 * wrong place and style. Whatever they change on the painter is undone when DrawGlyph restores it.
 */
#include "Glyphs.h"

#include <QPainterPath>
#include <QPolygonF>

#include <cmath>

namespace artwork {

namespace {

// Every coordinate below is in this grid, so changing the number would rescale all glyphs at once.
constexpr double kGrid = 24.0;
constexpr double kPi = 3.14159265358979323846;

void Camera(QPainter& p) {
    p.drawRoundedRect(QRectF(2.5, 7, 13, 10), 2, 2);
    p.drawPolygon(QPolygonF(
        {QPointF(15.5, 10.5), QPointF(21.5, 7.5), QPointF(21.5, 16.5), QPointF(15.5, 13.5)}));
    p.drawEllipse(QPointF(6.5, 10.5), 1.2, 1.2);
}

void Clock(QPainter& p) {
    p.drawEllipse(QPointF(12, 12), 9, 9);
    p.drawLine(QPointF(12, 12), QPointF(12, 6.5));
    p.drawLine(QPointF(12, 12), QPointF(16, 14));
}

void Folder(QPainter& p) {
    QPainterPath path;
    path.moveTo(2.5, 19);
    path.lineTo(2.5, 5.5);
    path.lineTo(9, 5.5);
    path.lineTo(11, 8);
    path.lineTo(21.5, 8);
    path.lineTo(21.5, 19);
    path.closeSubpath();
    p.drawPath(path);
    p.drawLine(QPointF(2.5, 11), QPointF(21.5, 11));
}

void Bell(QPainter& p) {
    QPainterPath path;
    // The outline mirrors about x 12: each x on the left has a partner on the right that adds up
    // to 24, such as 6.5 and 17.5. Move both when reshaping it.
    path.moveTo(4.5, 17.5);
    path.cubicTo(6.5, 15, 6.5, 13, 6.5, 10.5);
    path.cubicTo(6.5, 7, 9, 4.5, 12, 4.5);
    path.cubicTo(15, 4.5, 17.5, 7, 17.5, 10.5);
    path.cubicTo(17.5, 13, 17.5, 15, 19.5, 17.5);
    path.closeSubpath();
    p.drawPath(path);
    // drawArc counts in sixteenths of a degree, anticlockwise from three o'clock. Starting at 180
    // and going on for 180 runs through the bottom, which gives the clapper under the bell.
    p.drawArc(QRectF(10, 17.5, 4, 3.5), 180 * 16, 180 * 16);
    p.drawLine(QPointF(12, 2.5), QPointF(12, 4.5));
}

void Archive(QPainter& p) {
    p.drawRect(QRectF(2.5, 4.5, 19, 5));
    p.drawRect(QRectF(4, 9.5, 16, 10.5));
    p.drawLine(QPointF(9.5, 13), QPointF(14.5, 13));
}

void List(QPainter& p) {
    for (double y : {6.5, 12.0, 17.5}) {
        p.drawEllipse(QPointF(4.5, y), 1.1, 1.1);
        p.drawLine(QPointF(8.5, y), QPointF(20.5, y));
    }
}

void Recorder(QPainter& p) {
    p.drawRoundedRect(QRectF(2.5, 8, 19, 9), 1.5, 1.5);
    p.drawLine(QPointF(5.5, 12.5), QPointF(11.5, 12.5));
    p.drawEllipse(QPointF(17.5, 12.5), 1.2, 1.2);
    p.drawLine(QPointF(5, 17), QPointF(5, 19.5));
    p.drawLine(QPointF(19, 17), QPointF(19, 19.5));
}

void Gear(QPainter& p) {
    QPolygonF teeth;
    for (int i = 0; i < 16; ++i) {
        // Sixteen sectors of 22.5 degrees alternate between tooth and gap, making eight teeth. The
        // start is shifted back by half a sector, so the first tooth spans -11.25 to 11.25 degrees
        // and points straight right.
        const double angle = i * kPi / 8 - kPi / 16;
        const double radius = (i % 2 == 0) ? 9.5 : 7.2;
        const double next = angle + kPi / 8;
        // Both ends of a sector use the same radius, so the outline steps straight in or out where
        // one sector meets the next instead of forming a star.
        teeth << QPointF(12 + radius * std::cos(angle), 12 + radius * std::sin(angle))
              << QPointF(12 + radius * std::cos(next), 12 + radius * std::sin(next));
    }
    p.drawPolygon(teeth);
    p.drawEllipse(QPointF(12, 12), 3, 3);
}

void Network(QPainter& p) {
    p.drawRect(QRectF(9, 2.5, 6, 5));
    p.drawRect(QRectF(2.5, 16.5, 6, 5));
    p.drawRect(QRectF(15.5, 16.5, 6, 5));
    p.drawLine(QPointF(12, 7.5), QPointF(12, 12));
    p.drawLine(QPointF(5.5, 12), QPointF(18.5, 12));
    p.drawLine(QPointF(5.5, 12), QPointF(5.5, 16.5));
    p.drawLine(QPointF(18.5, 12), QPointF(18.5, 16.5));
}

void Users(QPainter& p) {
    p.drawEllipse(QPointF(9, 8), 3.5, 3.5);
    // The upper half of an ellipse makes the shoulders; its lower half, down to y 25.5, would
    // leave the grid.
    p.drawArc(QRectF(2.5, 13.5, 13, 12), 0, 180 * 16);
    p.drawEllipse(QPointF(16.5, 7.5), 2.8, 2.8);
    // Only the upper right quarter is drawn, so the rear figure's shoulder does not run into the
    // front one's.
    p.drawArc(QRectF(14, 12.5, 8.5, 9), 0, 90 * 16);
}

void Wrench(QPainter& p) {
    // The arc runs from 80 to 330 degrees, which leaves a gap of 110 degrees on the right as the
    // open jaw, away from the handle at the lower left.
    p.drawArc(QRectF(11.5, 3.5, 9, 9), 80 * 16, 250 * 16);
    // The handle copies the current pen to keep its colour and round ends, and only widens it. The
    // wider pen stays set until DrawGlyph restores the painter.
    QPen handle = p.pen();
    handle.setWidthF(3.2);
    p.setPen(handle);
    p.drawLine(QPointF(5.5, 18.5), QPointF(12.8, 11.2));
}

void Grid(QPainter& p) {
    p.drawRect(QRectF(3, 3, 7.5, 7.5));
    p.drawRect(QRectF(13.5, 3, 7.5, 7.5));
    p.drawRect(QRectF(3, 13.5, 7.5, 7.5));
    p.drawRect(QRectF(13.5, 13.5, 7.5, 7.5));
}

void Speaker(QPainter& p) {
    p.drawPolygon(QPolygonF({QPointF(3, 9), QPointF(7, 9), QPointF(12, 4.5), QPointF(12, 19.5),
                             QPointF(7, 15), QPointF(3, 15)}));
    // From -60 to 60 degrees is the side facing right, away from the cone; the second arc repeats
    // it larger.
    p.drawArc(QRectF(10, 8, 6, 8), -60 * 16, 120 * 16);
    p.drawArc(QRectF(10, 4.5, 10, 15), -60 * 16, 120 * 16);
}

// Points right. The scroll arrows and the flipped page button turn this one shape, so changing its
// direction here would turn them all.
void Chevron(QPainter& p) {
    p.drawPolyline(QPolygonF({QPointF(8, 5), QPointF(15, 12), QPointF(8, 19)}));
}

void Cross(QPainter& p) {
    p.drawLine(QPointF(6, 6), QPointF(18, 18));
    p.drawLine(QPointF(18, 6), QPointF(6, 18));
}

void Runner(QPainter& p) {
    p.drawEllipse(QPointF(15, 4.5), 2, 2);
    p.drawPolyline(QPolygonF({QPointF(7, 10), QPointF(11, 8), QPointF(15, 9), QPointF(18, 12)}));
    p.drawPolyline(
        QPolygonF({QPointF(13.5, 8.5), QPointF(11.5, 14), QPointF(15, 17), QPointF(14, 21.5)}));
    p.drawPolyline(QPolygonF({QPointF(11.5, 14), QPointF(8.5, 18), QPointF(4.5, 18.5)}));
}

void Target(QPainter& p) {
    p.drawEllipse(QPointF(12, 12), 9, 9);
    p.drawEllipse(QPointF(12, 12), 4.5, 4.5);
    p.drawEllipse(QPointF(12, 12), 0.8, 0.8);
}

void CrossedCircle(QPainter& p) {
    p.drawEllipse(QPointF(12, 12), 9, 9);
    // The ends lie 6.4 from the centre both ways, about 9.05 along the diagonal, so the bar just
    // meets the circle of radius 9.
    p.drawLine(QPointF(5.6, 5.6), QPointF(18.4, 18.4));
}

void Beacon(QPainter& p) {
    QPainterPath path;
    path.moveTo(6, 18);
    path.lineTo(6, 12);
    // Unlike drawArc, arcTo takes whole degrees. The negative sweep goes clockwise over the top,
    // from (6, 12) to (18, 12), and so joins the two sides as a dome.
    path.arcTo(QRectF(6, 6, 12, 12), 180, -180);
    path.lineTo(18, 18);
    path.closeSubpath();
    p.drawPath(path);
    p.drawLine(QPointF(4, 20.5), QPointF(20, 20.5));
    p.drawLine(QPointF(12, 2), QPointF(12, 4));
    p.drawLine(QPointF(4, 5), QPointF(5.5, 6.5));
    p.drawLine(QPointF(20, 5), QPointF(18.5, 6.5));
}

void Thumb(QPainter& p) {
    QPainterPath path;
    path.moveTo(8, 11);
    path.lineTo(11.5, 3.5);
    path.cubicTo(13.5, 3.5, 14, 5, 13.5, 7);
    path.lineTo(13, 10);
    path.lineTo(19, 10);
    path.cubicTo(20.5, 10, 21, 11.5, 20.5, 13);
    path.lineTo(18.5, 19);
    path.cubicTo(18, 20.5, 17, 21, 15.5, 21);
    path.lineTo(8, 21);
    path.closeSubpath();
    p.drawPath(path);
    p.drawRect(QRectF(3, 11, 5, 10));
}

void Info(QPainter& p) {
    p.drawEllipse(QPointF(12, 12), 9, 9);
    p.drawLine(QPointF(12, 10.5), QPointF(12, 17));
    // The radius of 0.6 is less than half the pen width of 1.8, so the stroke closes the middle
    // and the ring shows as a solid dot. The centre of Target works the same way.
    p.drawEllipse(QPointF(12, 7), 0.6, 0.6);
}

void Plus(QPainter& p) {
    p.drawLine(QPointF(12, 5), QPointF(12, 19));
    p.drawLine(QPointF(5, 12), QPointF(19, 12));
}

void Minus(QPainter& p) {
    p.drawLine(QPointF(5, 12), QPointF(19, 12));
}

void Pencil(QPainter& p) {
    p.drawPolygon(QPolygonF(
        {QPointF(4, 20), QPointF(5, 15.5), QPointF(16, 4.5), QPointF(19.5, 8), QPointF(8.5, 19)}));
    p.drawLine(QPointF(13.5, 7), QPointF(17, 10.5));
}

void Restore(QPainter& p) {
    p.drawRect(QRectF(5, 9, 10, 10));
    // The rear window is an open line that starts on the front one's top edge and ends on its
    // right edge. Nothing is filled, so a full rectangle would show through the front window.
    p.drawPolyline(QPolygonF(
        {QPointF(9, 9), QPointF(9, 5), QPointF(19, 5), QPointF(19, 15), QPointF(15, 15)}));
}

void Drag(QPainter& p) {
    p.drawRect(QRectF(3, 3, 12, 9));
    p.drawPolygon(QPolygonF({QPointF(10, 10), QPointF(10, 22), QPointF(13, 19), QPointF(15.5, 23),
                             QPointF(17.5, 22), QPointF(15, 18), QPointF(19, 18)}));
}

}  // namespace

// The box is best square, as a different width and height stretch the glyph and its lines. The pen
// scales too: 1.8 becomes 1.2 pixels in a 16 x 16 box and 0.9 in a 12 x 12 one.
void DrawGlyph(QPainter& painter, Glyph glyph, const QRectF& box, const QColor& colour) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The move must come before the scaling; the other way round, the box's offset would be scaled
    // as well.
    painter.translate(box.topLeft());
    painter.scale(box.width() / kGrid, box.height() / kGrid);
    QPen pen(colour);
    pen.setWidthF(1.8);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    // Clears a brush the caller may have set, which would otherwise fill the closed shapes.
    painter.setBrush(Qt::NoBrush);
    // There is no default case, so a value without a case here draws nothing.
    switch (glyph) {
        case Glyph::Camera:
            Camera(painter);
            break;
        case Glyph::Clock:
            Clock(painter);
            break;
        case Glyph::Folder:
            Folder(painter);
            break;
        case Glyph::Bell:
            Bell(painter);
            break;
        case Glyph::Archive:
            Archive(painter);
            break;
        case Glyph::List:
            List(painter);
            break;
        case Glyph::Recorder:
            Recorder(painter);
            break;
        case Glyph::Gear:
            Gear(painter);
            break;
        case Glyph::Network:
            Network(painter);
            break;
        case Glyph::Users:
            Users(painter);
            break;
        case Glyph::Wrench:
            Wrench(painter);
            break;
        case Glyph::Grid:
            Grid(painter);
            break;
        case Glyph::Speaker:
            Speaker(painter);
            break;
        case Glyph::Chevron:
            Chevron(painter);
            break;
        case Glyph::Cross:
            Cross(painter);
            break;
        case Glyph::Runner:
            Runner(painter);
            break;
        case Glyph::Target:
            Target(painter);
            break;
        case Glyph::CrossedCircle:
            CrossedCircle(painter);
            break;
        case Glyph::Beacon:
            Beacon(painter);
            break;
        case Glyph::Thumb:
            Thumb(painter);
            break;
        case Glyph::Info:
            Info(painter);
            break;
        case Glyph::Plus:
            Plus(painter);
            break;
        case Glyph::Minus:
            Minus(painter);
            break;
        case Glyph::Pencil:
            Pencil(painter);
            break;
        case Glyph::Restore:
            Restore(painter);
            break;
        case Glyph::Drag:
            Drag(painter);
            break;
    }
    // Gives the caller back its own pen, brush, render hint and coordinates, which lets it draw
    // several glyphs in a row.
    painter.restore();
}

}  // namespace artwork
