// The video alarm grid's folding and the OSD page's save checks.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "ipcpages/OsdPosition.h"
#include "ipcpages/VideoAlarmGrid.h"

using namespace ipcpages;

TEST(VideoAlarmGrid, FoldsTwoByTwoCameraBytesIntoOneCell) {
    std::array<std::uint8_t, kCameraGridBytes> grid;
    grid.fill(1);
    // Camera row 0 = 1, 0, 1, 1, ...: cell (0, 0) reads column 1 and is marked, cell (1, 0)
    // reads column 3 and is not.
    grid[1] = 0;
    // The last cell (21, 17) reads row 34, column 43.
    grid[34 * 44 + 43] = 0;
    // A byte the folding does not read (odd row) marks nothing.
    grid[1 * 44 + 5] = 0;

    AreaMask mask = FoldCameraGrid(grid.data());
    EXPECT_EQ(mask.rows[0], 1u);
    EXPECT_EQ(mask.rows[1], 0u);
    EXPECT_EQ(mask.rows[17], 1u << 21);
    for (int r = 18; r < kAreaMaskRows; ++r) {
        EXPECT_EQ(mask.rows[static_cast<std::size_t>(r)], 0u) << "row " << r;
    }

    // Saved unchanged: columns 0 and 1 of rows 0 and 1 become 0, the cell beside stays 1.
    std::array<std::uint8_t, kCameraGridBytes> saved{};
    UnfoldCameraGrid(mask, saved.data());
    EXPECT_EQ(saved[0], 0);
    EXPECT_EQ(saved[1], 0);
    EXPECT_EQ(saved[44], 0);
    EXPECT_EQ(saved[45], 0);
    EXPECT_EQ(saved[2], 1);
    EXPECT_EQ(saved[1 * 44 + 5], 1);
    EXPECT_EQ(saved[35 * 44 + 42], 0);

    // Every cell marked → 1584 zeros; none (Clear) → 1584 ones; mask bits beyond the 22
    // columns and rows are not written anywhere.
    AreaMask all;
    all.rows.fill(0xFFFFFFFFu);
    UnfoldCameraGrid(all, saved.data());
    EXPECT_TRUE(std::all_of(saved.begin(), saved.end(), [](std::uint8_t b) { return b == 0; }));
    UnfoldCameraGrid(AreaMask{}, saved.data());
    EXPECT_TRUE(std::all_of(saved.begin(), saved.end(), [](std::uint8_t b) { return b == 1; }));
}

TEST(OsdSave, PositionLimitsPerCameraKind) {
    struct Case {
        std::uint32_t model;
        long x;
        long y;
        OsdPositionFault fault;
    };
    const Case cases[] = {
        {0x100, 1280, 720, OsdPositionFault::kNone},
        {0x100, 1281, 0, OsdPositionFault::kX},
        {0x100, 0, 721, OsdPositionFault::kY},
        {0x100, 2000, 2000, OsdPositionFault::kX},  // only the X box
        {0xA10, 100, 100, OsdPositionFault::kNone},
        {0xA11, 101, 0, OsdPositionFault::kX},
        {0xA20, 0, 101, OsdPositionFault::kY},
        {0xA21, 101, 101, OsdPositionFault::kX},
        {0, 1000, 700, OsdPositionFault::kNone},  // model unknown: not a dome
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << c.model << std::dec << " " << c.x << "," << c.y);
        EXPECT_EQ(CheckOsdPosition(c.x, c.y, c.model), c.fault);
    }
    EXPECT_EQ(OsdPositionLimits(0xA20).x, 100);
    EXPECT_EQ(OsdPositionLimits(0x200).y, 720);
}

TEST(OsdSave, FormatCodeBeyondTheListSelectsNothingAndSaves255) {
    EXPECT_EQ(OsdFormatIndex(0), 0);
    EXPECT_EQ(OsdFormatIndex(5), 5);
    EXPECT_EQ(OsdFormatIndex(7), -1);
    EXPECT_EQ(OsdFormatCode(OsdFormatIndex(7)), 255);
    EXPECT_EQ(OsdFormatCode(3), 3);
}
