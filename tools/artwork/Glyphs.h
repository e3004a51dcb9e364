#pragma once

// The one glyph library: line pictures drawn in a square, in one colour, at any size.

#include <QColor>
#include <QPainter>
#include <QRectF>

namespace artwork {

enum class Glyph {
    Camera,
    Clock,
    Folder,
    Bell,
    Archive,
    List,
    Recorder,
    Gear,
    Network,
    Users,
    Wrench,
    Grid,
    Speaker,
    Chevron,
    Cross,
    // Marks and small helpers.
    Runner,
    Target,
    CrossedCircle,
    Beacon,
    Thumb,
    Info,
    Plus,
    Pencil,
    Minus,
    Restore,
    Drag,
};

// Draws the glyph antialiased inside the square `box` (its design grid is 24 x 24).
void DrawGlyph(QPainter& painter, Glyph glyph, const QRectF& box, const QColor& colour);

}  // namespace artwork
