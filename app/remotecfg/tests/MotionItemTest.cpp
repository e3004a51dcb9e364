// The motion item as the area editor packs and unpacks it.

#include <gtest/gtest.h>

#include "core/LittleEndian.h"
#include "remotecfg/MotionItem.h"

namespace {

using motion_item::AreaRows;

TEST(MotionItem, PackWritesTheFixedLayoutAndThreeBytesARow) {
    AreaRows rows{};
    rows[0] = 0x1;                      // column 0
    rows[1] = 0x3FFFFF;                 // all 22 columns
    rows[14] = 0x200100 | 0xFFC00000u;  // columns 8 and 21, and bits past the grid
    const motion_item::Item item = motion_item::Pack(rows, 8, 0, 0xFFFF);

    EXPECT_EQ(le::LoadU32(item.data()), 2056u);
    EXPECT_EQ(item[4], 0);
    EXPECT_EQ(item[5], 0);
    EXPECT_EQ(le::LoadU16(item.data() + 6), 0xFFFF);
    EXPECT_EQ(le::LoadU32(item.data() + 8), 7u) << "slider position 8 saves 7";
    EXPECT_EQ(le::LoadU16(item.data() + 12), 22);
    EXPECT_EQ(le::LoadU16(item.data() + 14), 15);
    // Each row takes three bytes, lowest first: 0x1 becomes 01 00 00 and 0x3FFFFF becomes FF FF
    // 3F.
    const std::uint8_t expected[] = {0x01, 0x00, 0x00, 0xFF, 0xFF, 0x3F};
    for (std::size_t i = 0; i < sizeof expected; ++i) {
        EXPECT_EQ(item[16 + i], expected[i]) << i;
    }
    // Row 14 starts at 16 + 14 * 3 = 58. Its word is 0xFFE00100, whose third byte 0xE0 is cut to
    // 0x20 by the six-bit mask.
    EXPECT_EQ(item[16 + 42], 0x00);
    EXPECT_EQ(item[16 + 43], 0x01);
    EXPECT_EQ(item[16 + 44], 0x20) << "the third byte keeps six bits";
    // Fifteen rows of three bytes end at 16 + 45 = 61; the rest of the item must be zero.
    for (std::size_t i = 61; i < item.size(); ++i) {
        ASSERT_EQ(item[i], 0) << i;
    }
    EXPECT_EQ(motion_item::Pack(rows, 1, 1, 10)[8], 0) << "slider position 1 saves 0";
}

TEST(MotionItem, UnpackReadsBackWhatPackWroteAndMasksTheThirdByte) {
    AreaRows rows{};
    for (int r = 0; r < motion_item::kRows; ++r) {
        // Gives the rows differing patterns, so swapped rows or bytes would show. The largest,
        // 0x12345 * 15 = 0x11110B, fits in 22 bits.
        rows[static_cast<std::size_t>(r)] =
            (0x12345u * static_cast<std::uint32_t>(r + 1)) & 0x3FFFFF;
    }
    motion_item::Item item = motion_item::Pack(rows, 4, 1, 30);
    EXPECT_EQ(motion_item::UnpackRows(item.data()), rows);

    // The size fields read 0xFFFF here too, yet the result must still be 15 rows of 22 columns.
    item.fill(0xFF);  // a recorder's 44 x 30 item with every byte set
    AreaRows full{};
    full.fill(0x3FFFFF);
    EXPECT_EQ(motion_item::UnpackRows(item.data()), full);
}

TEST(MotionItem, TheSliderTakesTheStoredSensitivityPlusOneWithinItsRange) {
    struct Case {
        std::uint32_t stored;
        int position;
    };
    // Stored 7 reaches the top position 8, and larger values stay there. With 0xFFFFFFFF, adding
    // one in 32 bits would wrap to 0, so this case catches a limit applied after the addition.
    for (const Case& c : {Case{0, 1}, Case{3, 4}, Case{7, 8}, Case{8, 8}, Case{0xFFFFFFFFu, 8}}) {
        motion_item::Item item{};
        le::StoreU32(item.data() + 8, c.stored);
        EXPECT_EQ(motion_item::SliderPosition(item.data()), c.position) << c.stored;
    }
}

}  // namespace
