// The channel check-box grid and the digit-only edit, headless.

#include "controls/ChannelCheck.h"
#include "controls/NumEdit.h"

#include "winui/GridCtrl.h"
#include "winui/User32.h"
#include "winui/testkit/UiTest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using winui::test::UiTest;

std::string TextOf(CWnd& wnd) {
    CString text;
    wnd.GetWindowText(text);
    return text.Str();
}

// Ten columns hold two groups side by side, so rows are half the groups rounded up: 3 groups give
// 2 rows and 8 give 4. With five columns each group has its own row. Rows are still reported for
// layouts that do not fit, such as 9 for nine groups.
TEST(ChannelCheckLayout, RowsAndFitOfLayouts) {
    struct Case {
        unsigned groups;
        unsigned columns;
        int width;
        int height;
        ChannelCheckFit fit;
        unsigned rows;
    };
    const Case cases[] = {
        {4, 5, 300, 120, ChannelCheckFit::Fits, 4},
        {3, 10, 600, 60, ChannelCheckFit::Fits, 2},
        {8, 5, 250, 150, ChannelCheckFit::TooLow, 8},     // 18.75 pixels high
        {8, 5, 199, 400, ChannelCheckFit::TooNarrow, 8},  // 39.8 pixels wide
        {2, 7, 600, 600, ChannelCheckFit::BadColumns, 2},
        {9, 5, 600, 600, ChannelCheckFit::TooManyGroups, 9},
        {8, 10, 400, 80, ChannelCheckFit::Fits, 4},
    };
    // A cell is the client size divided by columns and rows, and it may be as small as the box
    // itself: 400 by 80 with 10 columns and 4 rows gives exactly 40 by 20 and fits.
    for (const Case& c : cases) {
        EXPECT_EQ(ChannelCheckFits(c.groups, c.columns, CRect(0, 0, c.width, c.height)), c.fit)
            << c.groups << " in " << c.columns;
        EXPECT_EQ(ChannelCheckRows(c.groups, c.columns), c.rows);
    }
}

// Each box is 40 by 20, centred in its cell. In a 300 by 120 client with 4 groups the cells are 60
// by 30, leaving margins of 10 and 5, so group 1 box 3 starts at 3 * 60 + 10 = 190 and 30 + 5 =
// 35. The box keeps its size when the cells are fractional.
TEST(ChannelCheckLayout, BoxRectangles) {
    struct Case {
        unsigned groups;
        unsigned columns;
        CRect client;
        unsigned group;
        unsigned box;
        CRect expected;
    };
    const Case cases[] = {
        {4, 5, CRect(0, 0, 300, 120), 0, 0, CRect(10, 5, 50, 25)},
        {4, 5, CRect(0, 0, 300, 120), 1, 3, CRect(190, 35, 230, 55)},
        {4, 5, CRect(0, 0, 300, 120), 3, 4, CRect(250, 95, 290, 115)},
        // Ten columns: odd groups sit five cells to the right on the row of their pair.
        {3, 10, CRect(0, 0, 600, 60), 0, 0, CRect(10, 5, 50, 25)},
        {3, 10, CRect(0, 0, 600, 60), 1, 0, CRect(310, 5, 350, 25)},
        {3, 10, CRect(0, 0, 600, 60), 1, 4, CRect(550, 5, 590, 25)},
        {3, 10, CRect(0, 0, 600, 60), 2, 1, CRect(70, 35, 110, 55)},
        // Fractional cells: each edge truncated from the floating sum.
        {3, 5, CRect(0, 0, 333, 100), 2, 2, CRect(146, 72, 186, 92)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChannelCheckBoxRect(c.client, c.groups, c.columns, c.group, c.box), c.expected)
            << "group " << c.group << " box " << c.box;
    }
}

// Holds one popup page on which a test builds either the grid or the edit. The grid is attached to
// an existing window through MakeGrid, while the edit is created directly by its test.
class ChannelCheckTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_TRUE(page.CreateEx(0, "AfxWnd", "page", WS_POPUP | WS_VISIBLE, 0, 0, 700, 400,
                                  nullptr, nullptr));
    }
    void TearDown() override {
        // Children go before the page. A test makes just one of the two controls, so this also
        // runs DestroyWindow on a wrapper that never got a window.
        grid.DestroyWindow();
        edit.DestroyWindow();
        page.DestroyWindow();
        UiTest::TearDown();
    }
    // The grid as a page template holds it: a custom control of the grid window class.
    void MakeGrid(int width, int height) {
        // For a child window the menu argument carries the control id, and SubclassDlgItem then
        // looks the window up by that id on the page. The two 1001s must agree.
        HWND hwnd =
            ::CreateWindowEx(0, GRIDCTRL_CLASSNAME, "", WS_CHILD | WS_VISIBLE, 0, 0, width, height,
                             page.m_hWnd, reinterpret_cast<HMENU>(1001), nullptr, nullptr);
        ASSERT_NE(hwnd, nullptr);
        ASSERT_TRUE(grid.SubclassDlgItem(1001, &page));
    }
    // The point is in the box's own client coordinates, well inside its 40 by 20 area.
    void ClickBox(unsigned group, unsigned box) {
        winui::test::ClickAt(grid.Box(group, box).m_hWnd, {8, 10});
        winui::test::Pump();
    }
    // Reads the button itself, whereas GetCheck on the grid returns the group's mask. The tests
    // compare both because the two can differ for box 0.
    bool Checked(unsigned group, unsigned box) {
        return grid.Box(group, box).GetCheck() == BST_CHECKED;
    }

    CWnd page;
    CChannelCheck grid;
    CNumEdit edit;
};

// Box 0 of a group has no number; the others show group * 4 + box, so group 1 box 3 reads 7 and
// group 3 box 4 reads 16.
TEST_F(ChannelCheckTest, LayoutPlacesNumberedBoxesInTheirCells) {
    MakeGrid(300, 120);
    ASSERT_EQ(grid.SetLayout(4, 5), 1);
    CRect box;
    grid.Box(0, 0).GetWindowRect(&box);
    grid.ScreenToClient(&box);
    EXPECT_EQ(box, CRect(10, 5, 50, 25));
    EXPECT_EQ(TextOf(grid.Box(0, 0)), "");
    grid.Box(1, 3).GetWindowRect(&box);
    grid.ScreenToClient(&box);
    EXPECT_EQ(box, CRect(190, 35, 230, 55));
    EXPECT_EQ(TextOf(grid.Box(1, 3)), "7");
    EXPECT_EQ(TextOf(grid.Box(3, 4)), "16");
    EXPECT_EQ(grid.Box(3, 4).GetDlgCtrlID(), static_cast<int>(kChannelCheckBoxId));
    // Column 1 spans x 60 to 120 and its box ends at 110, so x = 115 misses the boxes and shows
    // what the grid itself paints: the top border, the background of row 1 and the line under that
    // row.
    EXPECT_EQ(winui::test::PixelAt(grid.m_hWnd, 115, 0), QColor(255, 255, 255));  // border
    EXPECT_EQ(winui::test::PixelAt(grid.m_hWnd, 115, 45), QColor(50, 58, 81));
    EXPECT_EQ(winui::test::PixelAt(grid.m_hWnd, 115, 60), QColor(255, 255, 255));  // row line
}

// There are two kinds of refusal. A bad column or group count changes nothing and shows no box,
// while cells that are too low show a message and still leave the new counts in place.
TEST_F(ChannelCheckTest, RefusedLayoutsKeepTheOldBoxes) {
    MakeGrid(250, 150);
    ASSERT_EQ(grid.SetLayout(2, 5), 1);
    // Kept to prove later that the refused layout neither destroyed nor remade the boxes.
    HWND firstBox = grid.Box(0, 0).m_hWnd;

    EXPECT_EQ(grid.SetLayout(2, 7), 0);
    EXPECT_EQ(grid.SetLayout(9, 5), 0);
    EXPECT_EQ(grid.Columns(), 5U);
    EXPECT_EQ(grid.GroupCount(), 2U);
    EXPECT_TRUE(modal.History().empty());

    // The fixed text, whatever the language; the counts are taken before the size test.
    modal.AnswerBox(IDOK, "区域长度太小了,行数设置过大");
    // Eight rows in 150 pixels are 18.75 high, less than the 20 a box needs.
    EXPECT_EQ(grid.SetLayout(8, 5), 0);
    // Nothing pending means the scripted answer was used, so the message did appear.
    EXPECT_EQ(modal.Pending(), 0U);
    EXPECT_EQ(grid.GroupCount(), 8U);
    EXPECT_EQ(grid.Columns(), 5U);
    EXPECT_EQ(grid.Rows(), 8U);
    EXPECT_EQ(grid.Box(0, 0).m_hWnd, firstBox);
    // The accepted layout had two groups, so group 5 has a count but no window.
    EXPECT_EQ(grid.Box(5, 0).m_hWnd, nullptr);
    // Groups whose boxes were never made keep their masks without touching any box.
    EXPECT_EQ(grid.SetCheck(6, 5), 1);
    EXPECT_EQ(grid.GetCheck(6), 5);
}

// Bit n - 1 of the mask stands for box n, and box 0 is the all-box, which has no bit of its own.
// Mask 5 is binary 0101 and ticks boxes 1 and 3.
TEST_F(ChannelCheckTest, SetCheckFollowsTheMaskRules) {
    MakeGrid(300, 120);
    ASSERT_EQ(grid.SetLayout(4, 5), 1);
    EXPECT_EQ(grid.SetCheck(0, 5), 1);
    EXPECT_TRUE(Checked(0, 1));
    EXPECT_FALSE(Checked(0, 2));
    EXPECT_TRUE(Checked(0, 3));
    EXPECT_FALSE(Checked(0, 4));
    EXPECT_EQ(grid.GetCheck(0), 5);

    // A full mask ticks the all-box as well.
    EXPECT_EQ(grid.SetCheck(2, 15), 1);
    for (unsigned b = 0; b < 5; ++b) {
        EXPECT_TRUE(Checked(2, b)) << b;
    }
    // Another mask leaves the all-box as it is; only the low four bits count.
    EXPECT_EQ(grid.SetCheck(2, 0x17), 1);
    // 0x17 keeps its low bits 0111, which is 7, yet the all-box stays ticked from the earlier 15.
    // After SetCheck, box 0 therefore does not tell whether all four channels are on; a click on a
    // channel does update it.
    EXPECT_TRUE(Checked(2, 0));
    EXPECT_EQ(grid.GetCheck(2), 7);
    // Zero is the mask that clears the all-box too.
    EXPECT_EQ(grid.SetCheck(2, 0), 1);
    for (unsigned b = 0; b < 5; ++b) {
        EXPECT_FALSE(Checked(2, b)) << b;
    }

    // Valid groups are 0 to 3 here, so group 4 is refused and its mask reads as 0.
    EXPECT_EQ(grid.SetCheck(4, 15), 0);
    EXPECT_EQ(grid.GetCheck(4), 0);
}

TEST_F(ChannelCheckTest, ClicksKeepTheMasksInStep) {
    MakeGrid(600, 60);
    ASSERT_EQ(grid.SetLayout(3, 10), 1);
    ClickBox(1, 0);  // the all-box of group 1
    for (unsigned n = 1; n <= 4; ++n) {
        EXPECT_TRUE(Checked(1, n)) << n;
    }
    EXPECT_EQ(grid.GetCheck(1), 15);
    // Channel 6 is group 1 box 2, bit 1, so the mask drops from 15 to 13 and the all-box is
    // cleared with it.
    ClickBox(1, 2);  // channel 6 off
    EXPECT_FALSE(Checked(1, 0));
    EXPECT_EQ(grid.GetCheck(1), 13);
    ClickBox(1, 2);  // and on again: all four, so the all-box too
    EXPECT_TRUE(Checked(1, 0));
    EXPECT_EQ(grid.GetCheck(1), 15);
    ClickBox(1, 0);
    EXPECT_EQ(grid.GetCheck(1), 0);
    EXPECT_FALSE(Checked(1, 3));

    // Box 4 is bit 3, value 8. One channel alone does not tick the all-box, and group 0 is left
    // untouched by all these clicks.
    ClickBox(2, 4);
    EXPECT_EQ(grid.GetCheck(2), 8);
    EXPECT_FALSE(Checked(2, 0));
    EXPECT_EQ(grid.GetCheck(0), 0);
}

TEST_F(ChannelCheckTest, NumEditTakesDigitsAndInHexModeTheLettersAToF) {
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 200, 40), &page, 1002));
    winui::test::TypeText(edit.m_hWnd, "12a-3");
    EXPECT_EQ(TextOf(edit), "123");
    // Backspace has to pass the digit filter, or typed text could not be corrected.
    winui::test::PressKey(edit.m_hWnd, VK_BACK);
    EXPECT_EQ(TextOf(edit), "12");

    // Emptied first so that the hex result does not start with the earlier 12.
    edit.SetWindowText("");
    edit.SetHexMode(TRUE);
    winui::test::TypeText(edit.m_hWnd, "fF9g");
    // Letters keep the case they were typed in, and g is dropped.
    EXPECT_EQ(TextOf(edit), "fF9");
}

}  // namespace
