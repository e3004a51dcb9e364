// The program's report list and its header: banded rows, the grid, the check boxes of column
// 1, clicks, pixel scrolling of thumb messages and the skinned bars, headless.

#include "controls/MyLsitCtrl.h"

#include "core/LangTable.h"

#include "winui/DC.h"
#include "winui/ScrollBar.h"
#include "winui/SkinScrollWnd.h"
#include "winui/User32.h"
#include "winui/testkit/UiTest.h"

#include <gtest/gtest.h>

#include <QImage>

#include <string>

namespace {

using winui::test::UiTest;

constexpr UINT kListId = 1401;

QColor Colour(COLORREF colour) {
    return QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

// Pixels of a colour inside a rectangle of an image; text is smoothed, so black and white
// count everything near them.
int CountIn(const QImage& image, const CRect& rect, const QColor& colour) {
    int count = 0;
    for (int y = rect.top; y < rect.bottom; ++y) {
        for (int x = rect.left; x < rect.right; ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (colour == Qt::black) {
                count += pixel.lightness() < 60 ? 1 : 0;
            } else if (colour == Qt::white) {
                count += pixel.lightness() > 200 ? 1 : 0;
            } else {
                count += pixel == colour ? 1 : 0;
            }
        }
    }
    return count;
}

class MyLsitCtrlTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        GetLangTable().Load(CLangTable::kEnglishLanguageId);
        ASSERT_TRUE(parent.CreateEx(0, "AfxWnd", "parent", WS_POPUP | WS_VISIBLE, 0, 0, 500, 400,
                                    nullptr, nullptr));
        ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS,
                                CRect(0, 0, 300, 200), &parent, kListId));
        list.InsertColumn(0, "", LVCFMT_LEFT, 0);
        list.InsertColumn(1, "Name", LVCFMT_CENTER, 80);
        list.InsertColumn(2, "Value", LVCFMT_LEFT, 120);
        for (int i = 0; i < 5; ++i) {
            const int item = list.InsertItem(i, "");
            list.SetItemText(item, 1, ("n" + std::to_string(i)).c_str());
            list.SetItemText(item, 2, ("value " + std::to_string(i)).c_str());
        }
        winui::test::Pump();
    }
    void TearDown() override {
        parent.DestroyWindow();
        UiTest::TearDown();
    }

    QImage Paint() {
        list.Invalidate();
        winui::test::Pump();
        return winui::test::Grab(list.m_hWnd);
    }
    CRect Cell(int item, int subItem) const {
        CRect cell;
        list.GetSubItemRect(item, subItem, LVIR_BOUNDS, cell);
        return cell;
    }
    // The inside of a cell, away from its grid lines.
    static CRect Inside(CRect cell) {
        cell.DeflateRect(2, 2);
        return cell;
    }
    int HeaderBottom() const {
        CRect header;
        list.m_header.GetClientRect(&header);
        return header.bottom;
    }

    CWnd parent;
    CMyLsitCtrl list;
};

TEST_F(MyLsitCtrlTest, RowsAreBandedWithBlackCentredTextAndADarkSelectedRow) {
    list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
    const QImage image = Paint();
    struct Case {
        int item;
        COLORREF colour;
    };
    const Case cases[] = {{0, CMyLsitCtrl::kEvenRow},
                          {1, CMyLsitCtrl::kOddRow},
                          {2, CMyLsitCtrl::kSelectedRow},
                          {3, CMyLsitCtrl::kOddRow},
                          {4, CMyLsitCtrl::kEvenRow}};
    for (const Case& c : cases) {
        for (int subItem : {1, 2}) {
            const CRect cell = Cell(c.item, subItem);
            // The left and right edges of the cell show the band; the text is in the middle.
            EXPECT_EQ(image.pixelColor(cell.left + 3, cell.top + 3), Colour(c.colour))
                << c.item << "," << subItem;
            EXPECT_EQ(image.pixelColor(cell.right - 3, cell.bottom - 3), Colour(c.colour))
                << c.item << "," << subItem;
            const CRect centre(cell.CenterPoint().x - 15, cell.top, cell.CenterPoint().x + 15,
                               cell.bottom);
            EXPECT_GT(CountIn(image, centre, Qt::black), 0) << c.item << "," << subItem;
            const CRect leftQuarter(cell.left + 2, cell.top + 2, cell.left + cell.Width() / 5,
                                    cell.bottom - 2);
            EXPECT_EQ(CountIn(image, leftQuarter, Qt::black), 0) << c.item << "," << subItem;
        }
    }
}

TEST_F(MyLsitCtrlTest, GridReachesTheClientEdgeAndFillsThePage) {
    const QImage image = Paint();
    CRect client;
    list.GetClientRect(&client);
    const QColor grid = Colour(CMyLsitCtrl::kGridColour);
    const int row = Cell(0, 1).Height();
    const int perPage = list.GetCountPerPage();
    ASSERT_GT(perPage, 5) << "the page goes beyond the rows";
    // Horizontal lines at every row boundary of the page, rows or not, across the client.
    for (int j = 0; j <= perPage; ++j) {
        const int y = HeaderBottom() + j * row;
        EXPECT_EQ(image.pixelColor(client.right - 1, y), grid) << j;
        EXPECT_EQ(image.pixelColor(250, y), grid) << j;
    }
    // Vertical lines after each column (column 0 is 0 wide), down to the client's bottom.
    for (int x : {0, 80, 200}) {
        EXPECT_EQ(image.pixelColor(x, client.bottom - 1), grid) << x;
        EXPECT_EQ(image.pixelColor(x, HeaderBottom() + 3), grid) << x;
    }
    // Beyond the last column and below the rows: the odd band's colour.
    EXPECT_EQ(image.pixelColor(250, HeaderBottom() + 7 * row + 3), Colour(CMyLsitCtrl::kOddRow));
    // Scrolled across by 30 pixels the vertical lines move with the columns.
    list.SetColumnWidth(2, 400);
    list.Scroll(CSize(30, 0));
    const QImage scrolled = Paint();
    EXPECT_EQ(scrolled.pixelColor(50, HeaderBottom() + 3), grid);
    EXPECT_NE(scrolled.pixelColor(80, HeaderBottom() + 3), grid);
}

TEST_F(MyLsitCtrlTest, ColumnZeroOfWidthZeroShowsNothing) {
    list.SetItemText(1, 0, "WWWWWWWWWWWW");
    list.SetItemText(1, 1, "");
    list.SetItemText(1, 2, "");
    const QImage image = Paint();
    // Column 0's cell is the whole row; the later columns paint over all of it.
    EXPECT_EQ(CountIn(image, Inside(Cell(1, 1)), Qt::black), 0);
    EXPECT_EQ(CountIn(image, Inside(Cell(1, 2)), Qt::black), 0);
    EXPECT_GT(CountIn(image, Inside(Cell(2, 2)), Qt::black), 0);
}

TEST_F(MyLsitCtrlTest, HeaderCellsAreDarkWithWhiteTitlesInBothLanguages) {
    for (std::uint16_t language :
         {CLangTable::kEnglishLanguageId, CLangTable::kChineseLanguageId}) {
        GetLangTable().Load(language);
        list.m_header.Invalidate();
        winui::test::Pump();
        const QImage image = winui::test::Grab(list.m_header.m_hWnd);
        CRect cell;
        list.m_header.GetItemRect(1, &cell);
        EXPECT_EQ(image.pixelColor(cell.left + 3, cell.top + 3), Colour(CMyHeaderCtrl::kCellColour))
            << language;
        EXPECT_EQ(image.pixelColor(cell.left + 3, cell.top), Colour(CMyHeaderCtrl::kLineColour))
            << language;
        EXPECT_EQ(image.pixelColor(cell.right, cell.top + 5), Colour(CMyHeaderCtrl::kLineColour))
            << language;
        CRect inside = cell;
        inside.DeflateRect(2, 1);
        EXPECT_GT(CountIn(image, inside, Qt::white), 0) << language;
    }
    GetLangTable().Load(CLangTable::kEnglishLanguageId);
}

TEST_F(MyLsitCtrlTest, ASubclassedListSkinsItsHeaderToo) {
    CListCtrl plain;
    ASSERT_TRUE(plain.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 210, 300, 390), &parent,
                             kListId + 1));
    plain.InsertColumn(0, "", LVCFMT_LEFT, 0);
    plain.InsertColumn(1, "Name", LVCFMT_CENTER, 80);
    const HWND hwnd = plain.Detach();
    CMyLsitCtrl subclassed;
    ASSERT_TRUE(subclassed.SubclassWindow(hwnd));
    EXPECT_EQ(subclassed.GetHeaderCtrl(), &subclassed.m_header);
    subclassed.m_header.Invalidate();
    winui::test::Pump();
    CRect cell;
    subclassed.m_header.GetItemRect(1, &cell);
    EXPECT_EQ(winui::test::PixelAt(subclassed.m_header.m_hWnd, cell.left + 3, cell.top + 3),
              Colour(CMyHeaderCtrl::kCellColour));
    subclassed.DestroyWindow();
}

TEST_F(MyLsitCtrlTest, CheckBoxesOnlyInColumnOneAndOnlyWithTheStyle) {
    // Without the style: column 1 shows its text and a click there changes no check.
    QImage image = Paint();
    EXPECT_GT(CountIn(image, Inside(Cell(1, 1)), Qt::black), 0);
    winui::test::ClickAt(list.m_hWnd, Cell(1, 1).CenterPoint());
    winui::test::Pump();
    EXPECT_NE(list.GetCheck(1), TRUE);
    EXPECT_EQ(list.m_clickedItem, 1);

    list.SetExtendedStyle(LVS_EX_CHECKBOXES);
    list.SetCheck(3, TRUE);
    list.SetItemText(3, 1, "");
    image = Paint();
    const CRect unchecked = Inside(Cell(1, 1));
    const CRect checked = Inside(Cell(3, 1));
    // Boxes, no text: a checked and an unchecked box differ, column 2 keeps its text.
    QImage uncheckedCell =
        image.copy(unchecked.left, unchecked.top, unchecked.Width(), unchecked.Height());
    QImage checkedCell = image.copy(checked.left, checked.top, checked.Width(), checked.Height());
    EXPECT_NE(uncheckedCell, checkedCell);
    EXPECT_GT(CountIn(image, Inside(Cell(1, 2)), Qt::black), 0);

    struct Case {
        int item;
        int subItem;
        BOOL after;
    };
    const Case cases[] = {{1, 1, TRUE}, {1, 1, FALSE}, {1, 2, FALSE}, {3, 2, TRUE}, {3, 1, FALSE}};
    for (const Case& c : cases) {
        winui::test::ClickAt(list.m_hWnd, Cell(c.item, c.subItem).CenterPoint());
        winui::test::Pump();
        EXPECT_EQ(list.GetCheck(c.item), c.after) << c.item << "," << c.subItem;
        EXPECT_EQ(list.m_clickedItem, c.item);
    }

    // A click below the rows: no item.
    winui::test::ClickAt(list.m_hWnd, POINT{100, Cell(4, 1).bottom + 20});
    winui::test::Pump();
    EXPECT_EQ(list.m_clickedItem, -1);
}

TEST_F(MyLsitCtrlTest, ThumbMessagesScrollByPixels) {
    struct Case {
        int maximum;
        UINT page;
        int position;
        int extent;
        int newPosition;
        int pixels;
    };
    const Case cases[] = {
        {199, 10, 0, 200, 50, 1000},   // 200 rows of 20 pixels' share
        {199, 10, 50, 200, 40, -200},  // back up
        {599, 300, 0, 300, 100, 100},  // across: one pixel a unit
        {99, 0, 0, 150, 30, 45},       // no page: the content is the extent
        {-1, 0, 0, 200, 10, 0},        // an empty range scrolls nothing
        {9, 10, 0, 200, 0, 0},
    };
    for (const Case& c : cases) {
        SCROLLINFO info{};
        info.nMax = c.maximum;
        info.nPage = c.page;
        info.nPos = c.position;
        EXPECT_EQ(CMyLsitCtrl::PixelDelta(info, c.extent, c.newPosition), c.pixels)
            << c.maximum << " " << c.page << " " << c.newPosition;
    }
}

TEST_F(MyLsitCtrlTest, DraggingTheSkinnedVerticalThumbScrollsOnlyDown) {
    list.SetColumnWidth(2, 600);
    for (int i = 5; i < 200; ++i) {
        list.InsertItem(i, "");
    }
    list.SkinScrollBars();
    winui::test::Pump();
    CSkinScrollWnd* frame = CSkinScrollWnd::FromWrapped(list.m_hWnd);
    ASSERT_NE(frame, nullptr);
    list.Scroll(CSize(50, 0));
    winui::test::Pump();
    ASSERT_EQ(::GetScrollPos(list.m_hWnd, SB_HORZ), 50);
    CSkinScrollBar& bar = frame->VerticalBar();
    const CRect thumb = bar.ThumbRect();
    ASSERT_FALSE(thumb.IsRectEmpty());
    winui::test::MouseDown(bar.m_hWnd, POINT{8, thumb.top + 1});
    winui::test::MouseMove(bar.m_hWnd, POINT{8, thumb.top + 41}, Qt::LeftButton);
    winui::test::MouseUp(bar.m_hWnd, POINT{8, thumb.top + 41});
    winui::test::Pump();
    EXPECT_GT(list.GetTopIndex(), 0);
    EXPECT_EQ(::GetScrollPos(list.m_hWnd, SB_HORZ), 50);

    // Thumb messages of the horizontal bar move only across.
    const int top = list.GetTopIndex();
    list.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 10), 0);
    EXPECT_EQ(::GetScrollPos(list.m_hWnd, SB_HORZ), 10);
    EXPECT_EQ(list.GetTopIndex(), top);

    // The second call with the list unchanged keeps the wrapper as it is.
    CRect before;
    frame->GetWindowRect(&before);
    list.SkinScrollBars();
    winui::test::Pump();
    CRect after;
    frame->GetWindowRect(&after);
    EXPECT_EQ(after, before);
}

}  // namespace
