// The area-selection grid: cells of points, drags, the mask it hands out, the picture it
// keeps in memory and what it paints, headless.

#include "controls/AreaPicture.h"
#include "controls/SelectStatic.h"

#include "core/LittleEndian.h"
#include "winui/Dib.h"
#include "winui/testkit/UiTest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using winui::test::UiTest;

// A packed capture as the decode library hands it out: header, then unpadded 24-bit rows.
std::vector<std::uint8_t> Capture(int width, int height, std::uint8_t blue, std::uint8_t green,
                                  std::uint8_t red) {
    std::vector<std::uint8_t> bytes;
    // The fields take 16 bytes and the zero fill 24, together the 40 the first field claims, so
    // pixels start at offset 40. Each goes in as blue, green, red.
    le::Writer out(&bytes);
    out.U32(40);
    out.I32(width);
    out.I32(height);
    out.U16(1);
    out.U16(24);
    out.Fill(0, 24);
    for (int i = 0; i < width * height; ++i) {
        out.U8(blue);
        out.U8(green);
        out.U8(red);
    }
    return bytes;
}

// The pointer looks into the vector, so the vector must outlive it and must not be resized
// meanwhile.
const BITMAPINFOHEADER* Dib(const std::vector<std::uint8_t>& bytes) {
    return reinterpret_cast<const BITMAPINFOHEADER*>(bytes.data());
}

TEST(AreaGrid, CellOfPointAtTheEdges) {
    // The window is two pixels larger than its cells: 22 * 16 + 2 = 354 and 15 * 16 + 2 = 242. The
    // expected cells fit (coordinate - 1) / 16 with the fraction dropped: 0 and 16 give 0, 17
    // gives 1, and 353 gives 352 / 16 = 22, one past the last column.
    const CRect window(0, 0, 354, 242);
    const CSize cell(16, 16);
    struct Case {
        CPoint point;
        CPoint cell;
    };
    const Case cases[] = {
        {{0, 0}, {0, 0}},
        {{1, 1}, {0, 0}},
        {{16, 16}, {0, 0}},
        {{17, 17}, {1, 1}},
        {{20, 20}, {1, 1}},
        {{50, 40}, {3, 2}},
        {{353, 241}, {22, 15}},  // the margin past the
                                 // last cell
        {{354, 242}, {22, 15}},  // the right and bottom edges move in by one
        {{352, 240}, {21, 14}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AreaCellOfPoint(c.point, window, cell), c.cell) << c.point.x << "," << c.point.y;
    }
}

TEST(AreaGrid, DragsInEveryDirectionChangeTheSameRectangle) {
    const CPoint corners[][2] = {
        {{1, 1}, {3, 2}}, {{3, 2}, {1, 1}}, {{1, 2}, {3, 1}}, {{3, 1}, {1, 2}}};
    for (const auto& corner : corners) {
        // Each pair names opposite corners of columns 1 to 3 and rows 1 to 2, both ends included,
        // so bits 1, 2 and 3 are set whichever corner comes first.
        AreaMask mask;
        ApplyAreaDrag(mask, 22, 15, corner[0], corner[1], true);
        EXPECT_EQ(mask.rows[0], 0U);
        EXPECT_EQ(mask.rows[1], 0b1110U);
        EXPECT_EQ(mask.rows[2], 0b1110U);
        EXPECT_EQ(mask.rows[3], 0U);
        // Clearing with the corners swapped must cover exactly the cells that marking covered.
        ApplyAreaDrag(mask, 22, 15, corner[1], corner[0], false);
        EXPECT_EQ(mask.rows[1], 0U);
        EXPECT_EQ(mask.rows[2], 0U);
    }
    // Cells beyond the grid (the release past the last cell, or outside the control) stay
    // untouched, and so does every bit past the columns.
    AreaMask mask;
    // This drag passes the grid on all four sides and is cut to columns 0 to 21 and rows 0 to 14.
    ApplyAreaDrag(mask, 22, 15, CPoint(-3, -1), CPoint(40, 30), true);
    for (int row = 0; row < 15; ++row) {
        EXPECT_EQ(mask.rows[static_cast<std::size_t>(row)], (1U << 22) - 1) << row;
    }
    EXPECT_EQ(mask.rows[15], 0U);
    // In the largest grid the last cell is the top bit of the last row. The unsigned literal keeps
    // the shift by 31 well defined.
    ApplyAreaDrag(mask, 32, 22, CPoint(31, 21), CPoint(31, 21), true);
    EXPECT_EQ(mask.rows[21], 1U << 31);
}

TEST(AreaGrid, GridLimits) {
    struct Case {
        int width, height, columns, rows;
        bool fits;
    };
    // A row mask has 32 bits, so 32 columns pass and 33 fail; rows end at 22. In the last case 20
    // pixels over 22 columns leave less than one pixel each.
    const Case cases[] = {
        {354, 246, 22, 15, true},  {354, 246, 32, 22, true}, {354, 246, 33, 15, false},
        {354, 246, 22, 23, false}, {354, 246, 0, 15, false}, {354, 246, 22, -1, false},
        {20, 246, 22, 15, false},  // cells under a pixel
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AreaGridCellSize(c.width, c.height, c.columns, c.rows).has_value(), c.fits)
            << c.columns << " x " << c.rows;
    }
}

TEST(AreaPicture, TheBmpImageOfACapture) {
    const std::vector<std::uint8_t> capture = Capture(704, 576, 1, 2, 3);
    // Starts at a value other than the expected one, so the check below proves that success writes
    // None.
    AreaPictureError error = AreaPictureError::Truncated;
    const std::vector<std::uint8_t> bmp =
        BuildAreaPictureBmp(capture.data(), capture.size(), &error);
    EXPECT_EQ(error, AreaPictureError::None);
    // 54 header bytes plus 704 * 576 * 3 = 1216512 pixel bytes. A row of 2112 bytes is already a
    // multiple of four, so it needs no padding.
    ASSERT_EQ(bmp.size(), 1216566U);
    // Every read moves the reader on, so these checks must stay in the order of the BMP header
    // fields.
    le::Reader in(bmp);
    EXPECT_EQ(in.U16(), 0x4D42);
    EXPECT_EQ(in.U32(), 1216566U);
    EXPECT_EQ(in.U32(), 0U);
    EXPECT_EQ(in.U32(), 54U);
    EXPECT_EQ(in.U32(), 40U);
    EXPECT_EQ(in.I32(), 704);
    EXPECT_EQ(in.I32(), 576);
    EXPECT_EQ(in.U16(), 1);
    EXPECT_EQ(in.U16(), 24);
    EXPECT_EQ(in.U32(), 0U);
    EXPECT_EQ(in.U32(), 704U * 576 * 3);
    EXPECT_EQ(bmp[54], 1);
    EXPECT_EQ(bmp[56], 3);

    // A width whose rows are not a multiple of four bytes gets padded rows.
    const std::vector<std::uint8_t> odd = Capture(3, 2, 9, 8, 7);
    const std::vector<std::uint8_t> padded = BuildAreaPictureBmp(odd.data(), odd.size());
    // A row of 3 * 3 = 9 bytes grows to 12. Offset 8 is thus the red of the row's last pixel, 9 a
    // padding byte, and 12 the blue that opens the second row.
    ASSERT_EQ(padded.size(), 54U + 2 * 12);
    EXPECT_EQ(padded[54 + 8], 7);
    EXPECT_EQ(padded[54 + 9], 0);
    EXPECT_EQ(padded[54 + 12], 9);
    const QImage image = winui::ImageFromPictureBytes(padded.data(), padded.size());
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.pixelColor(2, 1), QColor(7, 8, 9));
}

TEST(AreaPicture, CapturesThatDoNotFitAreRefused) {
    struct Case {
        const char* name;
        int width, height;
        std::size_t cut;  // bytes taken off the end
        AreaPictureError error;
    };
    const Case cases[] = {
        {"short by a byte", 16, 8, 1, AreaPictureError::Truncated},
        {"header only", 16, 8, 16 * 8 * 3, AreaPictureError::Truncated},
        {"zero width", 0, 8, 0, AreaPictureError::BadSize},
        {"negative height", 16, -8, 0, AreaPictureError::BadSize},
        {"too wide", 8193, 1, 0, AreaPictureError::BadSize},
    };
    for (const Case& c : cases) {
        // Builds at least one pixel each way and then overwrites the header, so a zero or negative
        // size can be claimed. The 8193 case really holds all its pixels, so its BadSize can't
        // come from a short buffer.
        std::vector<std::uint8_t> capture =
            Capture(c.width > 0 ? c.width : 1, c.height > 0 ? c.height : 1, 0, 0, 0);
        le::StoreU32(capture.data() + 4, static_cast<std::uint32_t>(c.width));
        le::StoreU32(capture.data() + 8, static_cast<std::uint32_t>(c.height));
        capture.resize(capture.size() - c.cut);
        AreaPictureError error = AreaPictureError::None;
        EXPECT_TRUE(BuildAreaPictureBmp(capture.data(), capture.size(), &error).empty()) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
    }
    AreaPictureError error = AreaPictureError::None;
    // A null pointer counts as truncated whatever size comes with it.
    EXPECT_TRUE(BuildAreaPictureBmp(nullptr, 100, &error).empty());
    EXPECT_EQ(error, AreaPictureError::Truncated);
}

// Gives each test a 22 by 15 grid on a visible page, set so that drags mark cells and add up.
class SelectStaticTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_TRUE(page.CreateEx(0, "AfxWnd", "page", WS_POPUP | WS_VISIBLE, 0, 0, 500, 400,
                                  nullptr, nullptr));
        // Created 246 high, four pixels more than 15 cells need, so SetGrid has something to trim.
        ASSERT_TRUE(grid.Create("", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(10, 10, 364, 256),
                                &page, 1001));
        ASSERT_TRUE(grid.SetGrid(1, 22, 15));
        grid.SetSelectMode(0);
    }
    void TearDown() override {
        // The child goes before its page, and both before the base fixture's own tear-down.
        grid.DestroyWindow();
        page.DestroyWindow();
        UiTest::TearDown();
    }
    // Takes client pixels of the grid, not cells. The move carries the left button so that it
    // counts as part of a drag.
    void Drag(POINT from, POINT to) {
        winui::test::MouseDown(grid.m_hWnd, from);
        winui::test::MouseMove(grid.m_hWnd, to, Qt::LeftButton);
        winui::test::MouseUp(grid.m_hWnd, to);
        winui::test::Pump();
    }
    // Bit n of the result is column n.
    std::uint32_t Row(int row) { return grid.Mask().rows[static_cast<std::size_t>(row)]; }

    CWnd page;
    CSelectStatic grid;
};

TEST_F(SelectStaticTest, TheGridFitsTheWindowToItsCells) {
    CRect window;
    grid.GetWindowRect(&window);
    EXPECT_EQ(window.Width(), 354);
    EXPECT_EQ(window.Height(), 242);
    EXPECT_EQ(grid.CellSize(), CSize(16, 16));
    // Refused grids keep the one there is.
    EXPECT_FALSE(grid.SetGrid(1, 33, 15));
    EXPECT_FALSE(grid.SetGrid(1, 22, 23));
    EXPECT_EQ(grid.CellSize(), CSize(16, 16));
}

TEST_F(SelectStaticTest, ClicksAndDragsMarkOrClearTheirCells) {
    // (20 - 1) / 16 = 1 both ways, so the click marks bit 1 of row 1.
    winui::test::ClickAt(grid.m_hWnd, {20, 20});
    winui::test::Pump();
    EXPECT_EQ(Row(1), 1U << 1);
    EXPECT_EQ(Row(0) | Row(2), 0U);

    // Mode 1: rectangles add up.
    Drag({50, 40}, {20, 20});
    EXPECT_EQ(Row(1), 0b1110U);
    EXPECT_EQ(Row(2), 0b1110U);
    Drag({100, 100}, {100, 100});
    EXPECT_EQ(Row(6), 1U << 6);
    EXPECT_EQ(Row(1), 0b1110U);

    // Clearing drags.
    grid.SetSelectMode(1);
    // Both ends lie in row 1, so the marks in row 2 must survive.
    Drag({20, 20}, {50, 20});
    EXPECT_EQ(Row(1), 0U);
    EXPECT_EQ(Row(2), 0b1110U);

    // Mode 0: each press starts from an empty mask.
    grid.SetGrid(0, 22, 15);
    // The select mode was left on clearing; 0 makes drags mark again.
    grid.SetSelectMode(0);
    Drag({20, 20}, {50, 40});
    // 199 / 16 = 12 and 219 / 16 = 13, so this marks columns 12 and 13 of row 12, and the press
    // drops what the drag before it marked.
    Drag({200, 200}, {220, 200});
    EXPECT_EQ(Row(1) | Row(2) | Row(6), 0U);
    EXPECT_EQ(Row(12), 0b11U << 12);
}

TEST_F(SelectStaticTest, TheMaskCrossesAsLittleEndianRowMasks) {
    // 88 bytes are 22 rows of four, more than the 15 the grid shows. Offset 84 is row 21, which is
    // kept although it lies below the visible rows.
    std::vector<std::uint8_t> in(88, 0);
    le::StoreU32(in.data() + 4, 0x00300201U);
    le::StoreU32(in.data() + 84, 0x80000000U);
    grid.SetAreaMask(in.data());
    EXPECT_EQ(Row(1), 0x00300201U);
    EXPECT_EQ(Row(21), 0x80000000U);

    // The 0xEE fill shows which bytes were written; four of the 64 lie past the 15 rows.
    std::vector<std::uint8_t> out(64, 0xEE);
    grid.GetAreaMask(out.data(), 15);
    EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + 8),
              (std::vector<std::uint8_t>{0, 0, 0, 0, 0x01, 0x02, 0x30, 0x00}));
    EXPECT_EQ(out[59], 0);
    EXPECT_EQ(out[60], 0xEE);  // 15 rows are 60 bytes

    grid.ClearArea();
    EXPECT_EQ(Row(1), 0U);
}

TEST_F(SelectStaticTest, PaintsThePictureFrameGridAndTint) {
    // Black without a picture.
    EXPECT_EQ(winui::test::PixelAt(grid.m_hWnd, 8, 8), QColor(0, 0, 0));

    const std::vector<std::uint8_t> capture = Capture(704, 576, 40, 160, 80);
    ASSERT_TRUE(grid.SetPicture(Dib(capture), capture.size()));
    EXPECT_EQ(grid.PictureBmp().size(), 1216566U);
    // A capture whose header claims more than its buffer keeps the picture shown.
    EXPECT_FALSE(grid.SetPicture(Dib(capture), capture.size() - 3));
    EXPECT_EQ(grid.PictureBmp().size(), 1216566U);

    winui::test::ClickAt(grid.m_hWnd, {40, 40});  // cell (2, 2)
    winui::test::Pump();
    EXPECT_EQ(winui::test::PixelAt(grid.m_hWnd, 8, 8), QColor(80, 160, 40));  // the picture
    EXPECT_EQ(winui::test::PixelAt(grid.m_hWnd, 0, 100), QColor(0, 0, 255));  // the frame
    EXPECT_EQ(winui::test::PixelAt(grid.m_hWnd, 353, 100), QColor(0, 0, 255));
    // Lines stand one pixel in from a multiple of the cell size: 16 + 1 = 17 and 32 + 1 = 33.
    EXPECT_EQ(winui::test::PixelAt(grid.m_hWnd, 17, 8), QColor(200, 200, 200));  // a line
    EXPECT_EQ(winui::test::PixelAt(grid.m_hWnd, 8, 33), QColor(200, 200, 200));
    // Yellow at alpha 80 over the picture inside the marked cell.
    const QColor tinted = winui::test::PixelAt(grid.m_hWnd, 40, 40);
    // Alpha 80 leaves 255 - 80 = 175 parts of the picture, which gives about 134, 189 and 27. The
    // tolerance of 2 absorbs rounding in the blend.
    EXPECT_NEAR(tinted.red(), (255 * 80 + 80 * 175) / 255, 2);
    EXPECT_NEAR(tinted.green(), (255 * 80 + 160 * 175) / 255, 2);
    EXPECT_NEAR(tinted.blue(), (0 * 80 + 40 * 175) / 255, 2);
    // 59 / 16 = 3, so this is the unmarked neighbour (3, 2), where the tint must not spill over.
    EXPECT_EQ(winui::test::PixelAt(grid.m_hWnd, 60, 40), QColor(80, 160, 40));
}

}  // namespace
