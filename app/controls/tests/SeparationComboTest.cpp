// The split-layout picker: cell rectangles, refused layouts, the lists' entries, headless.

#include "controls/SeparationCombo.h"

#include "core/LangTable.h"
#include "winui/GridCtrl.h"
#include "winui/UiProbe.h"
#include "winui/User32.h"
#include "winui/testkit/UiTest.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <cstdint>
#include <string>

namespace {

using winui::test::UiTest;

TEST(SeparationLayout, CellRectangles) {
    const CRect client(0, 0, 450, 400);
    struct Case {
        float columns, rows;
        int column, row;
        CRect expected;
    };
    // Every rectangle is 60 by 250 and may run below its cell, even below the client area. The
    // corners fit a cell origin and a centring offset that each lose their fraction before they
    // are added: with three rows a cell is 133.33 high, row 2 starts at 266 and the offset is 53,
    // so the top is 319. Adding first would give 320.
    const Case cases[] = {
        {2, 3, 0, 0, CRect(82, 53, 142, 303)},
        {2, 3, 1, 2, CRect(307, 319, 367, 569)},
        {1, 1, 0, 0, CRect(195, 187, 255, 437)},
        {4, 4, 3, 3, CRect(363, 337, 423, 587)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SeparationCellRect(client, c.columns, c.rows, c.column, c.row), c.expected)
            << c.columns << "x" << c.rows << " cell " << c.column << "," << c.row;
    }
}

TEST(SeparationLayout, FitOfLayouts) {
    const CRect client(0, 0, 450, 400);
    struct Case {
        float columns, rows;
        SeparationFit fit;
    };
    // An 8 by 8 layout has cells 56.25 pixels wide, too narrow as well, yet TooManyCells is the
    // answer, so the count takes precedence. 7 by 5 is 35 cells and passes, 6 by 7 is 42 and does
    // not.
    const Case cases[] = {
        {2, 3, SeparationFit::Fits},      {8, 8, SeparationFit::TooManyCells},
        {8, 4, SeparationFit::TooNarrow},  // 56.25 pixels wide
        {2, 17, SeparationFit::TooLow},    // 23.5 pixels high
        {7, 5, SeparationFit::Fits},      {6, 7, SeparationFit::TooManyCells},
        {0, 3, SeparationFit::NoCells},   {3, 0, SeparationFit::NoCells},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SeparationComboFits(c.columns, c.rows, client), c.fit)
            << c.columns << "x" << c.rows;
    }
    EXPECT_EQ(SeparationCellCount(2, 17), 34);
}

// Puts the picker on a plain child window by subclassing, the way a dialog attaches it to a
// control in its template.
class SeparationComboTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // Tests compare entries with the English "None", so the language is fixed before the
        // picker exists.
        GetLangTable().Load(CLangTable::kEnglishLanguageId);
        ASSERT_TRUE(page.CreateEx(0, "AfxWnd", "page", WS_POPUP | WS_VISIBLE, 0, 0, 600, 500,
                                  nullptr, nullptr));
        HWND hwnd =
            ::CreateWindowEx(0, GRIDCTRL_CLASSNAME, "", WS_CHILD | WS_VISIBLE, 0, 0, 450, 400,
                             page.m_hWnd, reinterpret_cast<HMENU>(1001), nullptr, nullptr);
        ASSERT_NE(hwnd, nullptr);
        ASSERT_TRUE(picker.SubclassDlgItem(1001, &page));
    }
    void TearDown() override {
        picker.DestroyWindow();
        page.DestroyWindow();
        UiTest::TearDown();
    }
    // Converts the list's screen rectangle to picker coordinates, so results compare directly with
    // SeparationCellRect.
    CPoint ListCorner(int cell) {
        CRect rect;
        picker.List(cell).GetWindowRect(&rect);
        picker.ScreenToClient(&rect);
        return rect.TopLeft();
    }
    std::string Entry(int cell, int index) {
        CString text;
        picker.List(cell).GetLBText(index, text);
        return text.Str();
    }

    CWnd page;
    CSeparationCombo picker;
};

TEST_F(SeparationComboTest, StartsWithOneCentredList) {
    EXPECT_EQ(picker.CreatedCells(), 1);
    // The same corner as cell (0, 0) of a 1 by 1 layout.
    EXPECT_EQ(ListCorner(0), CPoint(195, 187));
    EXPECT_EQ(picker.ChannelCount(), 16U);
}

TEST_F(SeparationComboTest, LayoutsMakeAListPerCell) {
    picker.SetLayout(2, 3);
    ASSERT_EQ(picker.CreatedCells(), 6);
    EXPECT_EQ(ListCorner(0), CPoint(82, 53));
    // Lists are numbered row by row: with two columns, index 5 is column 1 of row 2.
    EXPECT_EQ(ListCorner(5), CPoint(307, 319));
    EXPECT_EQ(picker.List(5).GetCount(), 1);
    EXPECT_EQ(Entry(5, 0), "None");
    EXPECT_EQ(picker.GetCellChannel(5), 0);
    // A new layout drops the channel count to 0, leaving "None" alone in each list until
    // SetChannelCount is called again.
    EXPECT_EQ(picker.ChannelCount(), 0U);
    // An unchanged window handle later proves that the lists were kept and not rebuilt.
    HWND first = picker.List(0).m_hWnd;

    picker.SetLayout(2, 3);  // the same layout: nothing happens
    EXPECT_EQ(picker.List(0).m_hWnd, first);

    // The answer is queued before the call because the message box opens inside SetLayout. Pending
    // at 0 afterwards shows that the box did appear and used it up.
    modal.AnswerBox(IDOK, "区域宽度太小了,列数设置过大");
    picker.SetLayout(8, 4);
    EXPECT_EQ(modal.Pending(), 0U);
    EXPECT_EQ(picker.CreatedCells(), 6);
    EXPECT_EQ(picker.List(0).m_hWnd, first);

    picker.SetLayout(8, 8);  // more cells than lists: refused quietly
    picker.SetLayout(0, 3);
    EXPECT_EQ(picker.CreatedCells(), 6);

    // Cells that are too low only bring a warning: the 34 lists are still made, whereas the too
    // narrow layout above left the six in place.
    modal.AnswerBox(IDOK, "区域长度太小了,行数设置过大");
    picker.SetLayout(2, 17);
    EXPECT_EQ(modal.Pending(), 0U);
    EXPECT_EQ(picker.CreatedCells(), 34);
}

TEST_F(SeparationComboTest, ChannelEntries) {
    picker.SetLayout(2, 2);
    ASSERT_EQ(picker.CreatedCells(), 4);
    // A refused count returns 0 and leaves the lists with their single entry.
    EXPECT_EQ(picker.SetChannelCount(37), 0);
    EXPECT_EQ(picker.List(3).GetCount(), 1);
    ASSERT_EQ(picker.SetChannelCount(16), 1);
    for (int cell = 0; cell < 4; ++cell) {
        // Sixteen channels and "None" make 17 entries, so an entry's index equals its channel
        // number. Filling the lists leaves nothing selected, which reads back as -1.
        EXPECT_EQ(picker.List(cell).GetCount(), 17) << cell;
        EXPECT_EQ(picker.GetCellChannel(static_cast<unsigned>(cell)), -1) << cell;
    }
    EXPECT_EQ(Entry(2, 0), "None");
    EXPECT_EQ(Entry(2, 16), "16");

    struct Case {
        signed char entry;
        unsigned cell;
        int result;
    };
    // Entry 17 is past the last index, 16, and cell 4 is past the four lists; both return 0.
    const Case cases[] = {{16, 0, 1}, {17, 0, 0}, {0, 3, 1}, {1, 4, 0}, {5, 2, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(picker.SetCellChannel(c.entry, c.cell), c.result)
            << int{c.entry} << " in " << c.cell;
    }
    EXPECT_EQ(picker.GetCellChannel(0), 16);
    EXPECT_EQ(Entry(0, picker.GetCellChannel(0)), "16");
    EXPECT_EQ(picker.GetCellChannel(2), 5);
    EXPECT_EQ(picker.GetCellChannel(3), 0);
    // A cell that doesn't exist reads as 0, the same value as "None".
    EXPECT_EQ(picker.GetCellChannel(4), 0);

    // The operator's choice is what the owner reads back.
    // (Every list has the id 0, so it is chosen on directly.)
    picker.List(0).SendMessage(winui::kComboUserChoice, 7, 0);
    EXPECT_EQ(picker.GetCellChannel(0), 7);
}

TEST_F(SeparationComboTest, PaintsTheCellGrid) {
    picker.SetLayout(3, 2);
    // Three columns of 150 and two rows of 200 put the dividing lines at x = 150 and y = 200; the
    // third point lies inside the first cell.
    EXPECT_EQ(winui::test::PixelAt(picker.m_hWnd, 150, 100), QColor(255, 255, 255));
    EXPECT_EQ(winui::test::PixelAt(picker.m_hWnd, 100, 200), QColor(255, 255, 255));
    EXPECT_EQ(winui::test::PixelAt(picker.m_hWnd, 100, 150), QColor(50, 58, 81));
}

}  // namespace

// Every list shows its entry whole in the cells of each layout, in both languages: the
// framework measures the closed box and the dropped list as the window census does.
TEST_F(SeparationComboTest, ListsShowTheirEntriesWhole) {
    struct Layout {
        float columns, rows;
    };
    const Layout layouts[] = {{1, 1}, {2, 3}, {6, 6}};
    for (const std::uint16_t language :
         {CLangTable::kEnglishLanguageId, CLangTable::kChineseLanguageId}) {
        ASSERT_TRUE(GetLangTable().Load(language));
        for (const Layout& layout : layouts) {
            SCOPED_TRACE(std::to_string(language) + ": " + std::to_string(layout.columns) + "x" +
                         std::to_string(layout.rows));
            // The layout comes before the count, since a new layout resets the count. Going from 6
            // by 6 back to 1 by 1 when the language changes also avoids the repeated layout, which
            // would leave the old lists alone.
            picker.SetLayout(layout.columns, layout.rows);
            picker.SetChannelCount(16);
            const int cells = SeparationCellCount(layout.columns, layout.rows);
            ASSERT_EQ(picker.CreatedCells(), cells);
            for (int cell = 0; cell < cells; ++cell) {
                // "None" and the widest channel number.
                for (const signed char entry : {0, 16}) {
                    picker.SetCellChannel(entry, static_cast<unsigned>(cell));
                    winui::test::Pump();
                    const SIZE need = winui::ProbeTextNeed(picker.List(cell).m_hWnd);
                    const QWidget* widget = winui::test::WidgetOf(picker.List(cell).m_hWnd);
                    ASSERT_NE(widget, nullptr);
                    // The unary plus prints the signed char as a number, not as a character.
                    EXPECT_LE(need.cx, widget->width()) << "cell " << cell << " entry " << +entry;
                    // One pixel of extra height is tolerated here, none in the width.
                    EXPECT_LE(need.cy, widget->height() + 1)
                        << "cell " << cell << " entry " << +entry;
                }
            }
        }
    }
    // The language table is shared, so English is put back for whatever runs next.
    GetLangTable().Load(CLangTable::kEnglishLanguageId);
}
