// The skin scroll-bar kit: a frame of skinned bars around a list or tree that shows them with
// the range, drives the window with scroll messages, follows its scrolling, resizes on a
// second call and draws each part's state from the skin.

#include "winui/Gdi.h"
#include "winui/ListCtrl.h"
#include "winui/ScrollBar.h"
#include "winui/SkinScrollWnd.h"
#include "winui/TreeCtrl.h"
#include "winui/User32.h"
#include "winui/testkit/UiTest.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using winui::test::UiTest;

// Control id of the list; the tree test uses the next number, so the two children of the parent
// stay distinct.
constexpr UINT kListId = 1301;

// One colour a cell of the skin: column, row (state) and a constant.
QColor CellColour(int column, int row) {
    // Columns 0 to 8 give red 10 to 210 and rows 0 to 2 give green 20 to 200, so no two cells
    // share a colour. The corner cell (7, 0), for example, is (185, 20, 77).
    return QColor(10 + column * 25, 20 + row * 90, 77);
}

// Paints nine columns by three rows of 16-pixel cells, hence 144 by 48. One flat colour a cell
// lets a single pixel tell which part and state was drawn.
HBITMAP MakeSkin() {
    QImage image(144, 48, QImage::Format_RGB32);
    for (int column = 0; column < 9; ++column) {
        for (int row = 0; row < 3; ++row) {
            for (int y = 0; y < 16; ++y) {
                for (int x = 0; x < 16; ++x) {
                    image.setPixelColor(column * 16 + x, row * 16 + y, CellColour(column, row));
                }
            }
        }
    }
    // The fixture owns the returned bitmap and deletes it in TearDown.
    return winui::NewBitmapFromImage(image);
}

// Records the notifications that reach the list's owner, to show that they still get through once
// the frame sits between the two.
class Parent : public CWnd {
public:
    std::vector<UINT> codes;

protected:
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override {
        codes.push_back(reinterpret_cast<NMHDR*>(lParam)->code);
        return CWnd::OnNotify(wParam, lParam, result);
    }
};

class SkinScrollTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        skin = MakeSkin();
        ASSERT_TRUE(parent.CreateEx(0, "AfxWnd", "parent", WS_POPUP | WS_VISIBLE, 0, 0, 500, 400,
                                    nullptr, nullptr));
        // The list is 300 by 200 at (10, 20), and the expected rectangles in the tests follow from
        // that.
        ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS,
                                CRect(10, 20, 310, 220), &parent, kListId));
        // The first column has no width, so only the two columns of 120 count, 240 pixels in all.
        list.InsertColumn(0, "", LVCFMT_LEFT, 0);
        list.InsertColumn(1, "Name", LVCFMT_LEFT, 120);
        list.InsertColumn(2, "Value", LVCFMT_LEFT, 120);
        for (int i = 0; i < 200; ++i) {
            const int item = list.InsertItem(i, "");
            list.SetItemText(item, 1, ("name " + std::to_string(i)).c_str());
        }
        winui::test::Pump();
    }
    void TearDown() override {
        // The windows go before the bitmap, because the skinned frame paints from it as long as it
        // exists.
        parent.DestroyWindow();
        ::DeleteObject(skin);
        UiTest::TearDown();
    }

    // Wraps the list and pumps, so that the bars have been laid out and painted when the caller
    // looks at them. The result may be null, which callers check first.
    CSkinScrollWnd* Attach() {
        CSkinScrollWnd* frame = AttachSkinScroll(&list, skin);
        winui::test::Pump();
        return frame;
    }
    // Reads the window's own style bit, not whether it can be seen on screen: a shown child of a
    // hidden parent still counts as visible.
    static bool Visible(CWnd& window) { return (window.GetStyle() & WS_VISIBLE) != 0; }
    static CRect RectIn(CWnd& window, CWnd& parentWindow) {
        CRect rect;
        window.GetWindowRect(&rect);
        parentWindow.ScreenToClient(&rect);
        return rect;
    }
    // The greatest position the bar can scroll to. With nMax 199 and a page of 10, for example, it
    // is 199 - 10 + 1 = 190.
    static int Limit(HWND hwnd, int bar) {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_ALL;
        ::GetScrollInfo(hwnd, bar, &info);
        return info.nMax - static_cast<int>(info.nPage) + 1;
    }

    HBITMAP skin = nullptr;
    Parent parent;
    CListCtrl list;
};

TEST_F(SkinScrollTest, FrameTakesTheListsPlaceAndGivesItAllButTheBars) {
    CSkinScrollWnd* frame = Attach();
    ASSERT_NE(frame, nullptr);
    // The list becomes a child of the frame, and the frame takes its old place in the parent.
    EXPECT_EQ(list.GetParent(), frame);
    EXPECT_EQ(frame->GetParent(), &parent);
    EXPECT_EQ(RectIn(*frame, parent), CRect(10, 20, 310, 220));
    // 200 rows scroll; two columns of 120 fit in 284 pixels.
    EXPECT_TRUE(Visible(frame->VerticalBar()));
    EXPECT_FALSE(Visible(frame->HorizontalBar()));
    // The vertical bar is one cell wide, which leaves 300 - 16 = 284 for the list.
    EXPECT_EQ(RectIn(list, *frame), CRect(0, 0, 284, 200));
    EXPECT_EQ(RectIn(frame->VerticalBar(), *frame), CRect(284, 0, 300, 200));
    // The list's notifications still reach its owner.
    parent.codes.clear();
    winui::test::ClickAt(list.m_hWnd, POINT{100, 40});
    winui::test::Pump();
    EXPECT_NE(std::find(parent.codes.begin(), parent.codes.end(), NM_CLICK), parent.codes.end());
}

TEST_F(SkinScrollTest, BarsComeAndGoWithTheRange) {
    CSkinScrollWnd* frame = Attach();
    ASSERT_NE(frame, nullptr);
    // Now 120 + 400 = 520 pixels of columns exceed 284, so the horizontal bar appears and takes 16
    // pixels of height, 200 - 16 = 184.
    list.SetColumnWidth(2, 400);
    winui::test::Pump();
    EXPECT_TRUE(Visible(frame->HorizontalBar()));
    EXPECT_TRUE(Visible(frame->VerticalBar()));
    EXPECT_EQ(RectIn(list, *frame), CRect(0, 0, 284, 184));
    // The corner between the bars is the skin's corner cell.
    EXPECT_EQ(winui::test::PixelAt(frame->m_hWnd, 292, 192), CellColour(7, 0));
    list.SetColumnWidth(2, 50);
    // With 170 pixels of columns and no rows neither direction needs a bar, so the list gets the
    // full 300 by 200 back.
    list.DeleteAllItems();
    winui::test::Pump();
    EXPECT_FALSE(Visible(frame->HorizontalBar()));
    EXPECT_FALSE(Visible(frame->VerticalBar()));
    EXPECT_EQ(RectIn(list, *frame), CRect(0, 0, 300, 200));
    for (int i = 0; i < 100; ++i) {
        list.InsertItem(i, "again");
    }
    winui::test::Pump();
    EXPECT_TRUE(Visible(frame->VerticalBar()));
}

TEST_F(SkinScrollTest, ArrowsTrackAndThumbDriveTheList) {
    CSkinScrollWnd* frame = Attach();
    ASSERT_NE(frame, nullptr);
    CSkinScrollBar& bar = frame->VerticalBar();
    const HWND barWindow = bar.m_hWnd;
    const int perPage = list.GetCountPerPage();
    // A page must be larger than the single steps below, or a page could not be told from a few
    // rows.
    ASSERT_GT(perPage, 3);

    // A click on the down arrow: one row, on the press, none more on the release.
    winui::test::MouseDown(barWindow, POINT{8, 192});
    // Read before any pumping, so the press itself must scroll. The down arrow fills the last 16
    // pixels of the 200, with its centre at 192.
    EXPECT_EQ(list.GetTopIndex(), 1);
    winui::test::MouseUp(barWindow, POINT{8, 192});
    winui::test::Pump();
    EXPECT_EQ(list.GetTopIndex(), 1);

    // Held: after the first delay one row every repeat, until the release.
    winui::test::MouseDown(barWindow, POINT{8, 192});
    // Timer 2 is the single first delay; when it fires, timer 1 takes over as the repeat.
    EXPECT_EQ(winui::test::TimerInterval(barWindow, 2), 250u);
    EXPECT_TRUE(winui::test::FireTimer(barWindow, 2));
    EXPECT_EQ(winui::test::TimerInterval(barWindow, 1), 50u);
    EXPECT_TRUE(winui::test::FireTimer(barWindow, 1));
    EXPECT_TRUE(winui::test::FireTimer(barWindow, 1));
    // The top was 1, the press made it 2 and the two repeats 4; the first delay only starts the
    // repeat and moves nothing.
    EXPECT_EQ(list.GetTopIndex(), 4);
    winui::test::MouseUp(barWindow, POINT{8, 192});
    // An empty result means that the timer no longer exists, so the release has stopped the
    // repeat.
    EXPECT_FALSE(winui::test::TimerInterval(barWindow, 1).has_value());
    winui::test::Pump();

    // The up arrow goes back a row.
    winui::test::ClickAt(barWindow, POINT{8, 8});
    winui::test::Pump();
    EXPECT_EQ(list.GetTopIndex(), 3);

    // A click on the track below the thumb: one page.
    CRect thumb = bar.ThumbRect();
    ASSERT_FALSE(thumb.IsRectEmpty());
    winui::test::ClickAt(barWindow, POINT{8, thumb.bottom + 5});
    winui::test::Pump();
    EXPECT_EQ(list.GetTopIndex(), 3 + perPage);

    // The thumb dragged to the middle of its travel: the middle of the list.
    thumb = bar.ThumbRect();
    const int limit = Limit(list.m_hWnd, SB_VERT);
    // The thumb can move within the bar's length less two 16-pixel arrows and its own height. A
    // thumb of 20 would have 200 - 32 - 20 = 148 pixels of travel.
    const int travel = 200 - 32 - thumb.Height();
    const POINT grab{8, thumb.top + 2};
    winui::test::MouseDown(barWindow, grab);
    // The 2 is the offset at which the thumb was grabbed and 16 is the up arrow, so the thumb's
    // top lands at half its travel.
    winui::test::MouseMove(barWindow, POINT{8, 16 + travel / 2 + 2}, Qt::LeftButton);
    winui::test::Pump();
    // One row of tolerance, because pixels are rounded to rows.
    EXPECT_NEAR(list.GetTopIndex(), limit / 2, 1);
    // Far below the 200-pixel bar: the drag must go on outside the window and stop at the limit.
    winui::test::MouseMove(barWindow, POINT{8, 400}, Qt::LeftButton);
    winui::test::MouseUp(barWindow, POINT{8, 400});
    winui::test::Pump();
    EXPECT_EQ(list.GetTopIndex(), limit);
    // The thumb followed to the end of the track.
    EXPECT_EQ(bar.ThumbRect().bottom, 200 - 16);
}

TEST_F(SkinScrollTest, WheelOverTheBarScrollsAndTheBarFollowsTheList) {
    CSkinScrollWnd* frame = Attach();
    ASSERT_NE(frame, nullptr);
    CSkinScrollBar& bar = frame->VerticalBar();
    winui::test::Wheel(bar.m_hWnd, POINT{8, 100}, -120);
    winui::test::Pump();
    // One wheel notch towards the user, -120, scrolls three rows.
    EXPECT_EQ(list.GetTopIndex(), 3);
    const CRect before = bar.ThumbRect();
    // Scrolls the list without touching the bar, so the thumb can move only if the bar follows the
    // list.
    list.EnsureVisible(150, FALSE);
    winui::test::Pump();
    EXPECT_GT(bar.ThumbRect().top, before.top);
    // Top and bottom are taken from the thumb itself, so this checks only that it spans the full
    // 16 pixels of the bar.
    EXPECT_EQ(bar.ThumbRect(), CRect(0, bar.ThumbRect().top, 16, bar.ThumbRect().bottom));
}

TEST_F(SkinScrollTest, SecondCallResizesTheFrameOnlyWhenTheListWasResized) {
    CSkinScrollWnd* frame = Attach();
    ASSERT_NE(frame, nullptr);
    // A second call for the same list returns the existing frame and, as the list still has the
    // size the frame gave it, changes nothing.
    EXPECT_EQ(AttachSkinScroll(&list, skin), frame);
    winui::test::Pump();
    EXPECT_EQ(RectIn(*frame, parent), CRect(10, 20, 310, 220));
    // Resizes the list inside its frame. The next call takes 400 by 300 as the new outer size, so
    // the frame grows to it and the list shrinks again to 400 - 16 = 384.
    list.SetWindowPos(nullptr, 0, 0, 400, 300, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(AttachSkinScroll(&list, skin), frame);
    winui::test::Pump();
    EXPECT_EQ(RectIn(*frame, parent), CRect(10, 20, 410, 320));
    EXPECT_EQ(RectIn(list, *frame), CRect(0, 0, 384, 300));
    EXPECT_EQ(RectIn(frame->VerticalBar(), *frame), CRect(384, 0, 400, 300));
}

TEST_F(SkinScrollTest, FrameShowsAndHidesWithTheList) {
    CSkinScrollWnd* frame = Attach();
    ASSERT_NE(frame, nullptr);
    // The program knows only its list, so showing or hiding that must carry the frame along.
    list.ShowWindow(SW_HIDE);
    winui::test::Pump();
    EXPECT_FALSE(Visible(*frame));
    list.ShowWindow(SW_SHOW);
    winui::test::Pump();
    EXPECT_TRUE(Visible(*frame));
    EXPECT_TRUE(Visible(frame->VerticalBar()));
    // Hiding the owner hides both, and showing it again leaves the frame shown.
    parent.ShowWindow(SW_HIDE);
    // Hiding the parent leaves the children's own style bits alone, and the frame must not take it
    // for a hiding of the list.
    parent.ShowWindow(SW_SHOW);
    winui::test::Pump();
    EXPECT_TRUE(Visible(*frame));
    EXPECT_TRUE(Visible(list));
}

TEST_F(SkinScrollTest, FrameGoesWithTheListItWrapped) {
    CSkinScrollWnd* frame = Attach();
    ASSERT_NE(frame, nullptr);
    // Both handles are copied first, because after DestroyWindow neither object can be relied on
    // to give them.
    const HWND frameWindow = frame->m_hWnd;
    const HWND listWindow = list.m_hWnd;
    list.DestroyWindow();
    winui::test::Pump();
    EXPECT_FALSE(::IsWindow(frameWindow));
    // The lookup from wrapped window to frame must forget the list as well, so that no caller gets
    // a frame that is gone.
    EXPECT_EQ(CSkinScrollWnd::FromWrapped(listWindow), nullptr);
}

TEST_F(SkinScrollTest, PartsShowNormalHotAndPressedCells) {
    CSkinScrollWnd* frame = Attach();
    ASSERT_NE(frame, nullptr);
    const HWND bar = frame->VerticalBar().m_hWnd;
    winui::test::Pump();
    // Columns: 0 up, 1 down, 4 the vertical thumb, 6 the track.
    EXPECT_EQ(winui::test::PixelAt(bar, 8, 8), CellColour(0, 0));
    EXPECT_EQ(winui::test::PixelAt(bar, 8, 192), CellColour(1, 0));
    const CRect thumb = frame->VerticalBar().ThumbRect();
    EXPECT_EQ(winui::test::PixelAt(bar, 8, thumb.CenterPoint().y), CellColour(4, 0));
    EXPECT_EQ(winui::test::PixelAt(bar, 8, thumb.bottom + 10), CellColour(6, 0));
    winui::test::MouseMove(bar, POINT{8, 192});
    winui::test::Pump();
    // Row 1 of the skin is the hot state. Only the part under the mouse takes it, so the up arrow
    // stays in row 0.
    EXPECT_EQ(winui::test::PixelAt(bar, 8, 192), CellColour(1, 1));
    EXPECT_EQ(winui::test::PixelAt(bar, 8, 8), CellColour(0, 0));
    winui::test::MouseDown(bar, POINT{8, 192});
    winui::test::Pump();
    // Row 2 is the pressed state.
    EXPECT_EQ(winui::test::PixelAt(bar, 8, 192), CellColour(1, 2));
    winui::test::MouseUp(bar, POINT{8, 192});
    winui::test::Pump();
    // The mouse is still over the arrow after the release, so it goes back to hot and not to
    // normal.
    EXPECT_EQ(winui::test::PixelAt(bar, 8, 192), CellColour(1, 1));
}

TEST_F(SkinScrollTest, TreesScrollThroughTheSameBars) {
    CTreeCtrl tree;
    // The tree is 180 pixels high, so the centre of its down arrow lies at 180 - 8 = 172, where
    // the click below goes.
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASLINES, CRect(320, 20, 480, 200), &parent,
                            kListId + 1));
    for (int i = 0; i < 60; ++i) {
        tree.InsertItem(("node " + std::to_string(i)).c_str());
    }
    winui::test::Pump();
    CSkinScrollWnd* frame = AttachSkinScroll(&tree, skin);
    winui::test::Pump();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(Visible(frame->VerticalBar()));
    const int before = ::GetScrollPos(tree.m_hWnd, SB_VERT);
    winui::test::ClickAt(frame->VerticalBar().m_hWnd, POINT{8, 172});
    winui::test::Pump();
    // One click on the arrow moves the tree's scroll position by a single step, as it does for a
    // list.
    EXPECT_EQ(::GetScrollPos(tree.m_hWnd, SB_VERT), before + 1);
    tree.DestroyWindow();
    winui::test::Pump();
    // The frame goes with the window it wrapped.
    EXPECT_EQ(CSkinScrollWnd::FromWrapped(tree.m_hWnd), nullptr);
}

}  // namespace
