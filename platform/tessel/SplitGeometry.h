#pragma once

#include <cstdint>
#include <vector>

// Split layouts of the video area. A layout is a grid of cells; each tile covers a
// rectangle of cells, and tiles are numbered row by row from their top-left cell, so
// tile 0 is always the top-left window.

using SplitModeCode = std::uint32_t;

namespace tessel {

constexpr SplitModeCode kSplit1 = 0x10000;
constexpr SplitModeCode kSplit4 = 0x20000;
constexpr SplitModeCode kSplit3 = 0x40000;
constexpr SplitModeCode kSplit6Even = 0x40001;
constexpr SplitModeCode kSplit6 = 0x80000;
constexpr SplitModeCode kSplit9 = 0x80001;
constexpr SplitModeCode kSplit8 = 0x100000;
constexpr SplitModeCode kSplit13 = 0x100001;
constexpr SplitModeCode kSplit16 = 0x100002;
constexpr SplitModeCode kSplit25 = 0x400004;
constexpr SplitModeCode kSplit36 = 0x800003;
constexpr SplitModeCode kSplit49 = 0x1000000;
constexpr SplitModeCode kSplit64 = 0x2000000;

struct GridTile {
    int column = 0;
    int row = 0;
    int columnSpan = 1;
    int rowSpan = 1;
};

struct SplitGeometry {
    int columns = 1;
    int rows = 1;
    std::vector<GridTile> tiles;  // in window order
};

// The geometry of a split mode; a code that is not in use gives one window.
SplitGeometry GeometryOfSplitMode(SplitModeCode code);

}  // namespace tessel
