// Area rules of the snapshot editors: percent ↔ pixel mapping, which drags become areas,
// click selection, clearing, and the two blocks that hold the areas.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>

#include "byteorder/LittleEndian.h"
#include "ipcpages/SnapshotAreas.h"

using namespace ipcpages;

namespace {

PixelRect Rect(int left, int top, int right, int bottom) {
    return {left, top, right, bottom};
}

}  // namespace

TEST(SnapshotAreaMapping, CameraPercentsToPixelsAndBack) {
    // A picture control of 300 x 200 pixels.
    PixelRect pixels = PercentToPixels({10.1, 20.0, 33.3, 12.5}, 300, 200);
    EXPECT_EQ(pixels, Rect(31, 40, 131, 65));
    PercentRect back = PixelsToPercent(pixels, 300, 200);
    EXPECT_DOUBLE_EQ(back.x, 31.0 / 300 * 100);
    EXPECT_NEAR(back.x, 10.3333333, 1e-6);
    EXPECT_DOUBLE_EQ(back.y, 20.0);
    EXPECT_NEAR(back.width, 33.3333333, 1e-6);
    EXPECT_DOUBLE_EQ(back.height, 12.5);

    // Bytes: four little-endian doubles in the order x, y, width, height.
    std::array<std::uint8_t, kPercentRectBytes> bytes{};
    WritePercentRect(bytes.data(), {1.5, 2.0, 3.25, 100.0});
    EXPECT_EQ(le::LoadU64(bytes.data() + 8), 0x4000000000000000u);  // 2.0
    PercentRect read = ReadPercentRect(bytes.data());
    EXPECT_EQ(read.x, 1.5);
    EXPECT_EQ(read.width, 3.25);
    EXPECT_EQ(read.height, 100.0);

    // A camera value that cannot be a pixel (NaN, huge) maps to 0 instead of overflowing.
    PixelRect odd = PercentToPixels({std::nan(""), 1e300, 0, 0}, 300, 200);
    EXPECT_EQ(odd.left, 0);
    EXPECT_EQ(odd.top, 0);
    EXPECT_EQ(PixelsToPercent(Rect(1, 2, 3, 4), 0, 0).x, 0.0);
}

TEST(SnapshotAreaDrag, OnlyRightDownDragsOfElevenPixelsBecomeAreas) {
    struct Case {
        const char* what;
        PixelRect band;
        bool kept;
    };
    const Case cases[] = {
        {"11 x 11", Rect(20, 30, 31, 41), true},   {"10 wide", Rect(20, 30, 30, 60), false},
        {"10 high", Rect(20, 30, 60, 40), false},  {"up and left", Rect(60, 60, 20, 20), false},
        {"up, wide", Rect(20, 60, 80, 20), false}, {"left, high", Rect(80, 20, 20, 80), false},
        {"no move", Rect(20, 20, 20, 20), false},  {"large", Rect(0, 0, 300, 200), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSnapshotAreaList list(4);
        EXPECT_EQ(list.AddDragged(c.band, kAreaGreen), c.kept);
        EXPECT_EQ(list.Count(), c.kept ? 1 : 0);
        if (c.kept) {
            EXPECT_EQ(list.At(0).rect, c.band);
            EXPECT_EQ(list.At(0).colour, kAreaGreen);
        }
    }

    // The motion page's one area: a second drag draws nothing.
    CSnapshotAreaList motion(1);
    EXPECT_TRUE(motion.AddDragged(Rect(0, 0, 50, 50), kAreaRed));
    EXPECT_FALSE(motion.CanDraw());
    EXPECT_FALSE(motion.AddDragged(Rect(60, 60, 120, 120), kAreaRed));
    EXPECT_EQ(motion.Count(), 1);

    // Four masks at most: five drags make four.
    CSnapshotAreaList masks(4);
    for (int i = 0; i < 5; ++i) {
        masks.AddDragged(Rect(i * 20, 0, i * 20 + 15, 15), kAreaBlack);
    }
    EXPECT_EQ(masks.Count(), 4);
}

TEST(SnapshotAreaClick, OneTogglesOverlapSelectsAllNoneChangesNothing) {
    CSnapshotAreaList list(4);
    list.AddLoaded(Rect(0, 0, 100, 100), kAreaRed);      // 0
    list.AddLoaded(Rect(50, 50, 150, 150), kAreaGreen);  // 1, overlaps 0 at 50..99
    list.AddLoaded(Rect(200, 0, 250, 50), kAreaBlack);   // 2

    // One area under the pointer toggles, with the frame colour following.
    EXPECT_EQ(list.Click(10, 10), (std::vector<AreaFrame>{{0, true}}));
    EXPECT_TRUE(list.At(0).selected);
    EXPECT_EQ(list.Click(10, 10), (std::vector<AreaFrame>{{0, false}}));
    EXPECT_FALSE(list.At(0).selected);

    // Overlap: both become selected; a second click deselects neither.
    list.Click(10, 10);
    EXPECT_EQ(list.Click(75, 75), (std::vector<AreaFrame>{{1, true}}));
    EXPECT_TRUE(list.At(0).selected);
    EXPECT_TRUE(list.At(1).selected);
    EXPECT_TRUE(list.Click(75, 75).empty());
    EXPECT_TRUE(list.At(0).selected);
    EXPECT_TRUE(list.At(1).selected);

    // Outside every area (right and bottom edges are outside too).
    EXPECT_TRUE(list.Click(180, 180).empty());
    EXPECT_TRUE(list.Click(250, 10).empty());
    EXPECT_FALSE(list.At(2).selected);
    EXPECT_EQ(list.Click(200, 0), (std::vector<AreaFrame>{{2, true}}));
}

TEST(SnapshotAreaClear, SelectedGoUnselectedKeepOrderAndColours) {
    CSnapshotAreaList list(4);
    list.AddLoaded(Rect(0, 0, 20, 20), kAreaRed);
    list.AddLoaded(Rect(30, 0, 50, 20), kAreaGreen);
    list.AddLoaded(Rect(60, 0, 80, 20), kAreaBlack);
    list.AddLoaded(Rect(90, 0, 110, 20), kAreaGreen);
    list.Click(35, 5);
    list.Click(95, 5);

    EXPECT_EQ(list.ClearSelected(), 2);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.At(0).rect, Rect(0, 0, 20, 20));
    EXPECT_EQ(list.At(0).colour, kAreaRed);
    EXPECT_EQ(list.At(1).rect, Rect(60, 0, 80, 20));
    EXPECT_EQ(list.At(1).colour, kAreaBlack);
    EXPECT_FALSE(list.At(0).selected);
    EXPECT_FALSE(list.At(1).selected);
    EXPECT_EQ(list.ClearSelected(), 0);  // nothing selected: nothing dropped

    // The mask page first drops what was drawn since the last load.
    list.AddDragged(Rect(0, 100, 40, 140), kAreaRed);
    list.DropLast(1);
    EXPECT_EQ(list.Count(), 2);
    list.DropLast(5);
    EXPECT_EQ(list.Count(), 0);
}

TEST(SnapshotAreaBlocks, MotionBlockCountAtTwoAreasAtEight) {
    std::array<std::uint8_t, 408> block{};
    for (std::size_t i = 0; i < block.size(); ++i) {
        block[i] = static_cast<std::uint8_t>(i * 7);
    }
    block[2] = 0;
    CSnapshotAreaList list(1);
    LoadMotionAreas(block.data(), 300, 200, list);
    EXPECT_EQ(list.Count(), 0);

    ASSERT_TRUE(list.AddDragged(Rect(30, 40, 180, 140), kAreaRed));
    std::array<std::uint8_t, 408> saved = block;
    StoreMotionAreas(saved.data(), list, 300, 200);
    EXPECT_EQ(saved[2], 1);
    PercentRect area = ReadPercentRect(saved.data() + 8);
    EXPECT_DOUBLE_EQ(area.x, 10.0);
    EXPECT_DOUBLE_EQ(area.y, 20.0);
    EXPECT_DOUBLE_EQ(area.width, 50.0);
    EXPECT_DOUBLE_EQ(area.height, 50.0);
    for (std::size_t i : {0u, 1u, 3u, 7u, 40u, 407u}) {
        EXPECT_EQ(saved[i], block[i]) << "byte " << i;
    }

    // Reloaded: the same rectangle, red.
    CSnapshotAreaList again(1);
    LoadMotionAreas(saved.data(), 300, 200, again);
    ASSERT_EQ(again.Count(), 1);
    EXPECT_EQ(again.At(0).rect, Rect(30, 40, 180, 140));
    EXPECT_EQ(again.At(0).colour, kAreaRed);

    // Clear all: count 0, x/y/width zero, area 0's height (32-39) unchanged.
    std::array<std::uint8_t, 408> cleared = saved;
    ClearMotionAreas(cleared.data());
    EXPECT_EQ(cleared[2], 0);
    for (std::size_t i = 8; i < 32; ++i) {
        EXPECT_EQ(cleared[i], 0) << "byte " << i;
    }
    EXPECT_EQ(std::memcmp(cleared.data() + 32, saved.data() + 32, 8), 0);

    // A count byte above the block's four areas loads four, never more.
    block[2] = 200;
    CSnapshotAreaList many(CSnapshotAreaList::kSlots);
    LoadMotionAreas(block.data(), 300, 200, many);
    EXPECT_EQ(many.Count(), 4);
}

TEST(SnapshotAreaBlocks, MaskBlockStateColoursAndDomeWrites) {
    std::array<std::uint8_t, 168> block{};
    auto putMask = [&](int i, int colour, PercentRect rect) {
        le::StoreU32(block.data() + 8 + 40 * i, static_cast<std::uint32_t>(colour));
        WritePercentRect(block.data() + 16 + 40 * i, rect);
    };
    putMask(0, kAreaGreen, {10, 10, 20, 20});
    putMask(1, kAreaBlack, {50, 50, 10, 10});
    putMask(2, kAreaRed, {0, 0, 5, 5});
    block[1] = 3;
    block[12] = 0xAB;  // a byte the page does not show

    // Masking off: no masks, whatever the count says.
    block[0] = 0;
    CSnapshotAreaList list(4);
    EXPECT_FALSE(LoadMaskAreas(block.data(), 300, 200, list));
    EXPECT_EQ(list.Count(), 0);

    // Masking on, two stored masks with their colours.
    block[0] = 1;
    block[1] = 2;
    EXPECT_TRUE(LoadMaskAreas(block.data(), 300, 200, list));
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.At(0).colour, kAreaGreen);
    EXPECT_EQ(list.At(0).rect, Rect(30, 20, 90, 60));
    EXPECT_EQ(list.At(1).colour, kAreaBlack);

    // A dome writes only the new mask 2; the stored masks stay as the camera has them.
    ASSERT_TRUE(list.AddDragged(Rect(150, 100, 300, 200), kAreaBlack));
    putMask(0, kAreaRed, {1, 2, 3, 4});  // what the camera holds now differs from the page
    std::array<std::uint8_t, 168> dome = block;
    StoreMaskAreas(dome.data(), list, 300, 200, true, true, 1);
    EXPECT_EQ(dome[0], 1);
    EXPECT_EQ(dome[1], 3);
    EXPECT_EQ(std::memcmp(dome.data() + 8, block.data() + 8, 80), 0);
    EXPECT_EQ(le::LoadU32(dome.data() + 88), static_cast<std::uint32_t>(kAreaBlack));
    PercentRect added = ReadPercentRect(dome.data() + 96);
    EXPECT_DOUBLE_EQ(added.x, 50.0);
    EXPECT_DOUBLE_EQ(added.height, 50.0);

    // Not a dome: every mask is written, unchecked masking sends byte 0 = 0.
    std::array<std::uint8_t, 168> plain = block;
    StoreMaskAreas(plain.data(), list, 300, 200, false, false, 1);
    EXPECT_EQ(plain[0], 0);
    EXPECT_EQ(le::LoadU32(plain.data() + 8), static_cast<std::uint32_t>(kAreaGreen));
    EXPECT_DOUBLE_EQ(ReadPercentRect(plain.data() + 16).x, 10.0);
    EXPECT_EQ(plain[12], 0xAB);

    // A count byte above four loads four.
    block[1] = 9;
    putMask(3, kAreaRed, {0, 0, 1, 1});
    CSnapshotAreaList many(CSnapshotAreaList::kSlots);
    LoadMaskAreas(block.data(), 300, 200, many);
    EXPECT_EQ(many.Count(), 4);
}
