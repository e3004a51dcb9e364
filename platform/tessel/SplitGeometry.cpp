/*
 * Turns a split code into a grid size and the list of tiles that fill it. Two builders walk the
 * cells row by row, one for equal tiles and one for a single large tile among small ones. The
 * order in which tiles are appended is the window numbering, so a changed loop order would
 * renumber the windows.
 */
#include "tessel/SplitGeometry.h"

namespace tessel {
namespace {

SplitGeometry EvenGrid(int columns, int rows) {
    SplitGeometry geometry{columns, rows, {}};
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            geometry.tiles.push_back({column, row, 1, 1});
        }
    }
    return geometry;
}

// One large tile at (column, row) spanning span cells each way; every other cell is a
// small tile of its own.
SplitGeometry GridWithLargeTile(int cells, int column, int row, int span) {
    SplitGeometry geometry{cells, cells, {}};
    for (int r = 0; r < cells; ++r) {
        for (int c = 0; c < cells; ++c) {
            const bool insideLarge = c >= column && c < column + span && r >= row && r < row + span;
            if (!insideLarge) {
                geometry.tiles.push_back({c, r, 1, 1});
            } else if (c == column && r == row) {
                // The large tile is added when the walk reaches its top-left cell; the other cells
                // it covers add nothing.
                geometry.tiles.push_back({c, r, span, span});
            }
        }
    }
    return geometry;
}

}  // namespace

SplitGeometry GeometryOfSplitMode(SplitModeCode code) {
    switch (code) {
        case kSplit4:
            return EvenGrid(2, 2);
        case kSplit3:
            // The left half and the right half cut in two.
            return SplitGeometry{2, 2, {{0, 0, 1, 2}, {1, 0, 1, 1}, {1, 1, 1, 1}}};
        case kSplit6Even:
            return EvenGrid(3, 2);
        case kSplit6:
            return GridWithLargeTile(3, 0, 0, 2);
        case kSplit9:
            return EvenGrid(3, 3);
        case kSplit8:
            return GridWithLargeTile(4, 0, 0, 3);
        case kSplit13:
            // The large tile covers 4 of 16 cells, so 12 + 1 = 13 tiles; four from row 0 and one
            // from row 1 precede it, making it tile 5.
            return GridWithLargeTile(4, 1, 1, 2);
        case kSplit16:
            return EvenGrid(4, 4);
        case kSplit25:
            return EvenGrid(5, 5);
        case kSplit36:
            return EvenGrid(6, 6);
        case kSplit49:
            return EvenGrid(7, 7);
        case kSplit64:
            return EvenGrid(8, 8);
        default:
            return EvenGrid(1, 1);
    }
}

}  // namespace tessel
