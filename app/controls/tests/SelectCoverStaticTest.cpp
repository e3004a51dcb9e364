// The privacy-mask editor: percents that survive saves, the block it exchanges, drawing,
// marking and removing areas, headless.

#include "controls/SelectCoverStatic.h"

#include "core/LittleEndian.h"
#include "winui/testkit/UiTest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using winui::test::UiTest;

// Checks the percent arithmetic, the 68-byte block and the drag rule as free functions, then a
// live editor window through simulated mouse input. Areas come in as percents in the incoming
// block, and LoadAreas turns those in use into pixel rectangles. Drags add areas and clicks mark
// them, and StoreAreas turns the rectangles back into percents in the outgoing block. The editor
// is 440 by 300 pixels unless a test remakes it, so 10 % is 44 pixels across and 30 down.
TEST(CoverPercents, EveryStoredPercentLoadsAndStoresBackUnchanged) {
    // A side needs at least 100 pixels for this to hold: on a shorter one, some of the 101
    // percents would share a pixel count and could not be told apart afterwards.
    for (int side = 100; side <= 999; ++side) {
        for (int left = 0; left <= 100; ++left) {
            const int leftPixels = CoverPixelsOfPercent(left, side);
            ASSERT_EQ(CoverPercentOfPixels(leftPixels, side), left) << side << " " << left;
            // Left and width are converted separately, as in the editor's rectangles, so both
            // roundings add up. That is why the right edge may pass the side by one pixel, but not
            // by more.
            for (int width = 0; left + width <= 100; ++width) {
                const int widthPixels = CoverPixelsOfPercent(width, side);
                const int right = leftPixels + widthPixels;
                ASSERT_LE(right, side + 1) << side << " " << left << " " << width;
                ASSERT_EQ(CoverPercentOfPixels(right - leftPixels, side), width)
                    << side << " " << left << " " << width;
            }
        }
    }
    // A 29 % area of a 100-pixel side used to come back as 28 %.
    EXPECT_EQ(CoverPercentOfPixels(CoverPixelsOfPercent(29, 100), 100), 29);
}

TEST(CoverAreaBlockBytes, ReadAndWriteTheLittleEndianLayout) {
    // The layout is a 4-byte size and four areas of 16 bytes. Within an area, left is at 0, height
    // at 6 and enabled at 12, so the fields of area 1 sit at 20, 26 and 32.
    std::vector<std::uint8_t> bytes(68, 0);
    le::StoreU32(bytes.data(), 68);
    le::StoreU16(bytes.data() + 4 + 16, 11);   // area 1 left
    le::StoreU16(bytes.data() + 10 + 16, 40);  // area 1 height
    le::StoreU32(bytes.data() + 16 + 16, 1);   // area 1 enabled
    le::StoreU32(bytes.data() + 16 + 48, 2);   // area 3 enabled 2
    CoverAreaBlock block;
    ASSERT_TRUE(ReadCoverAreaBlock(bytes.data(), bytes.size(), &block));
    EXPECT_EQ(block.size, 68U);
    EXPECT_EQ(block.areas[1].left, 11);
    EXPECT_EQ(block.areas[1].height, 40);
    EXPECT_EQ(block.areas[1].enabled, 1U);
    // The value 2 is kept as read and not turned into 0 or 1, so writing the block gives the same
    // bytes back.
    EXPECT_EQ(block.areas[3].enabled, 2U);
    const auto written = WriteCoverAreaBlock(block);
    EXPECT_EQ(std::vector<std::uint8_t>(written.begin(), written.end()), bytes);
    // One byte short is refused, and the block is cleared too: the left of 11 from the earlier
    // read is gone.
    EXPECT_FALSE(ReadCoverAreaBlock(bytes.data(), 67, &block));
    EXPECT_EQ(block.areas[1].left, 0);
}

TEST(CoverDrags, OnlyDragsOfMoreThanTenPixelsDownAndRightMakeAreas) {
    struct Case {
        CPoint from, to;
        bool makes;
    };
    // Both directions need at least 11 pixels, so 20 to 31 makes an area and 20 to 30 does not.
    const Case cases[] = {
        {{20, 20}, {31, 40}, true},  {{20, 20}, {30, 40}, false},
        {{20, 20}, {40, 30}, false}, {{40, 40}, {20, 60}, false},  // leftward
        {{40, 40}, {60, 20}, false},                               // upward
        {{0, 0}, {11, 11}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CoverDragMakesArea(c.from, c.to), c.makes) << c.to.x << "," << c.to.y;
    }
}

class CoverEditorTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_TRUE(page.CreateEx(0, "AfxWnd", "page", WS_POPUP | WS_VISIBLE, 0, 0, 600, 400,
                                  nullptr, nullptr));
        Make(440, 300);
    }
    void TearDown() override {
        editor.DestroyWindow();
        page.DestroyWindow();
        UiTest::TearDown();
    }
    void Make(int width, int height) {
        // Called from SetUp before any window exists, and again by tests that want another size.
        // The editor object is the same each time, so areas measured in the old size are cleared
        // once the new window is up.
        editor.DestroyWindow();
        ASSERT_TRUE(editor.Create("", WS_CHILD | WS_VISIBLE | SS_NOTIFY,
                                  CRect(10, 10, 10 + width, 10 + height), &page, 1001));
        editor.ClearAreas();
    }
    void Drag(POINT from, POINT to) {
        winui::test::MouseDown(editor.m_hWnd, from);
        // Passes through the midpoint first, so the editor handles a drag that grows over several
        // moves and not a single jump.
        winui::test::MouseMove(editor.m_hWnd, {(from.x + to.x) / 2, (from.y + to.y) / 2},
                               Qt::LeftButton);
        winui::test::MouseMove(editor.m_hWnd, to, Qt::LeftButton);
        winui::test::MouseUp(editor.m_hWnd, to);
        winui::test::Pump();
    }
    void Click(POINT at) {
        winui::test::ClickAt(editor.m_hWnd, at);
        winui::test::Pump();
    }
    // Fills one slot of the incoming block in percents. The editor's areas don't follow until
    // LoadAreas is called.
    void LoadSlot(int slot, int left, int top, int width, int height, std::uint32_t enabled) {
        CoverArea& area = editor.IncomingBlock().areas[static_cast<std::size_t>(slot)];
        area = CoverArea{static_cast<std::uint16_t>(left),
                         static_cast<std::uint16_t>(top),
                         static_cast<std::uint16_t>(width),
                         static_cast<std::uint16_t>(height),
                         0,
                         enabled};
    }

    CWnd page;
    CSelectCoverStatic editor;
};

TEST_F(CoverEditorTest, LoadAndStoreConvertPercentsAndPixels) {
    LoadSlot(0, 10, 20, 30, 40, 1);
    LoadSlot(1, 50, 50, 10, 10, 2);  // not in use
    editor.LoadAreas();
    ASSERT_EQ(editor.AreaCount(), 1);
    // 10 % and 30 % of 440 are 44 and 132, so the area runs from 44 to 176; 20 % and 40 % of 300
    // are 60 and 120, from 60 to 180.
    EXPECT_EQ(editor.Area(0), CRect(44, 60, 176, 180));
    editor.StoreAreas();
    const CoverAreaBlock& out = editor.OutgoingBlock();
    EXPECT_EQ(out.areas[0].left, 10);
    EXPECT_EQ(out.areas[0].top, 20);
    EXPECT_EQ(out.areas[0].width, 30);
    EXPECT_EQ(out.areas[0].height, 40);
    EXPECT_EQ(out.areas[0].enabled, 1U);
    EXPECT_EQ(out.areas[1].enabled, 0U);

    Make(430, 300);
    LoadSlot(0, 11, 20, 30, 40, 1);
    editor.LoadAreas();
    // 11 % of 430 is 47.3 and is taken up to 48, because 48 pixels are 11.16 % and read back as
    // 11, while 47 are only 10.9 %.
    EXPECT_EQ(editor.Area(0).left, 48);
    editor.StoreAreas();
    EXPECT_EQ(editor.OutgoingBlock().areas[0].left, 11);
    EXPECT_EQ(editor.OutgoingBlock().areas[0].width, 30);
}

TEST_F(CoverEditorTest, AreasInLaterSlotsAreLoadedToTheFront) {
    LoadSlot(1, 10, 10, 20, 20, 1);
    LoadSlot(3, 50, 50, 20, 20, 1);
    editor.LoadAreas();
    ASSERT_EQ(editor.AreaCount(), 2);
    EXPECT_EQ(editor.Area(0), CRect(44, 30, 132, 90));
    EXPECT_EQ(editor.Area(1).left, 220);
    editor.StoreAreas();
    const auto bytes = WriteCoverAreaBlock(editor.OutgoingBlock());
    EXPECT_EQ(le::LoadU32(bytes.data()), 0U);  // size field
    // The enabled fields lie 16 bytes apart from offset 16. The areas from slots 1 and 3 now fill
    // slots 0 and 1, and the two slots behind them are written as unused.
    EXPECT_EQ(le::LoadU32(bytes.data() + 16), 1U);
    EXPECT_EQ(le::LoadU32(bytes.data() + 32), 1U);
    EXPECT_EQ(le::LoadU32(bytes.data() + 48), 0U);
    EXPECT_EQ(le::LoadU32(bytes.data() + 64), 0U);
    EXPECT_EQ(le::LoadU16(bytes.data() + 20), 50);  // slot 1 left
}

TEST_F(CoverEditorTest, DragsAddAreasByTheRules) {
    Drag({20, 20}, {30, 40});
    EXPECT_EQ(editor.AreaCount(), 0);
    Drag({40, 40}, {20, 60});  // leftward
    EXPECT_EQ(editor.AreaCount(), 0);
    Drag({20, 20}, {31, 40});
    ASSERT_EQ(editor.AreaCount(), 1);
    EXPECT_EQ(editor.Area(0), CRect(20, 20, 31, 40));
    EXPECT_EQ(editor.AddedCount(), 1);

    // A value of 1 stops drags from adding areas, and 0 allows them again; the same drag is made
    // under both to show the difference.
    editor.SetOwnerValue(1);
    Drag({100, 100}, {150, 150});
    EXPECT_EQ(editor.AreaCount(), 1);
    editor.SetOwnerValue(0);
    Drag({100, 100}, {150, 150});
    Drag({200, 100}, {250, 150});
    Drag({300, 100}, {350, 150});
    EXPECT_EQ(editor.AreaCount(), 4);
    // With four areas a press outside them does nothing, and no fifth is drawn.
    Drag({20, 200}, {80, 260});
    EXPECT_EQ(editor.AreaCount(), 4);
}

TEST_F(CoverEditorTest, ClicksToggleMarksAndOverlapsMarkEveryArea) {
    Drag({20, 20}, {100, 100});
    // This drag begins inside area 0 and still makes a new area. It leaves area 0 unmarked, as the
    // first click below is what marks it.
    Drag({60, 60}, {160, 160});
    Drag({200, 20}, {260, 80});
    Click({30, 30});
    EXPECT_TRUE(editor.IsMarked(0));
    Click({30, 30});
    EXPECT_FALSE(editor.IsMarked(0));
    Click({80, 80});  // where areas 0 and 1 overlap
    EXPECT_TRUE(editor.IsMarked(0));
    EXPECT_TRUE(editor.IsMarked(1));
    // On an overlap a click marks all the areas under it and never toggles, so the second click
    // leaves both marked.
    Click({80, 80});
    EXPECT_TRUE(editor.IsMarked(0));
    EXPECT_TRUE(editor.IsMarked(1));
    Click({400, 250});  // on no area
    EXPECT_FALSE(editor.IsMarked(2));
}

TEST_F(CoverEditorTest, RemovingMarkedAreasKeepsTheOthersInOrder) {
    Drag({20, 20}, {60, 60});
    Drag({100, 20}, {140, 60});
    Drag({200, 20}, {240, 60});
    Click({30, 30});
    Click({210, 30});
    editor.RemoveMarkedAreas();
    ASSERT_EQ(editor.AreaCount(), 1);
    // Areas 0 and 2 are gone and the middle one moves to index 0, without taking over the mark
    // that was there. The added count stays at 3, because removing does not lower it.
    EXPECT_EQ(editor.Area(0), CRect(100, 20, 140, 60));
    EXPECT_FALSE(editor.IsMarked(0));
    EXPECT_EQ(editor.AddedCount(), 3);
}

TEST_F(CoverEditorTest, TheDragRectangleVanishesAtTheNextPaint) {
    // A 40-byte bitmap header followed at once by the pixels: 44 by 30 at 24 bits, with the six
    // remaining header fields zero. A row is 44 * 3 = 132 bytes, already a multiple of 4, so it
    // needs no padding.
    std::vector<std::uint8_t> capture;
    le::Writer out(&capture);
    out.U32(40);
    out.I32(44);
    out.I32(30);
    out.U16(1);
    out.U16(24);
    out.Fill(0, 24);
    out.Fill(200, 44 * 30 * 3);
    ASSERT_TRUE(editor.SetPicture(reinterpret_cast<const BITMAPINFOHEADER*>(capture.data()),
                                  capture.size()));
    winui::test::Pump();
    EXPECT_EQ(winui::test::PixelAt(editor.m_hWnd, 50, 50), QColor(200, 200, 200));
    EXPECT_EQ(winui::test::PixelAt(editor.m_hWnd, 0, 50), QColor(0, 0, 255));

    winui::test::MouseDown(editor.m_hWnd, {20, 20});
    winui::test::MouseMove(editor.m_hWnd, {80, 80}, Qt::LeftButton);
    winui::test::Pump();
    // The covered picture keeps 105 parts of 255: 200 * 105 / 255 = 82. The checks allow 2 either
    // way for the blend's rounding.
    const int dimmed = 200 * 105 / 255;
    EXPECT_NEAR(winui::test::PixelAt(editor.m_hWnd, 50, 50).red(), dimmed, 2);
    EXPECT_EQ(winui::test::PixelAt(editor.m_hWnd, 20, 50), QColor(0, 0, 0));  // its frame
    editor.Invalidate();
    // UpdateWindow paints at once, with the button still down. The full repaint wipes the drag
    // rectangle, so it is not part of what the paint handler draws.
    editor.UpdateWindow();
    EXPECT_EQ(winui::test::PixelAt(editor.m_hWnd, 50, 50), QColor(200, 200, 200));

    // Released, the area stays, painted at the next paint with its frame.
    winui::test::MouseUp(editor.m_hWnd, {80, 80});
    editor.Invalidate();
    editor.UpdateWindow();
    EXPECT_NEAR(winui::test::PixelAt(editor.m_hWnd, 50, 50).red(), dimmed, 2);
    // The far edge of the frame, at the release point's x of 80; ten pixels further on the picture
    // is undimmed.
    EXPECT_EQ(winui::test::PixelAt(editor.m_hWnd, 80, 50), QColor(0, 0, 0));
    EXPECT_EQ(winui::test::PixelAt(editor.m_hWnd, 90, 50), QColor(200, 200, 200));
}

}  // namespace
