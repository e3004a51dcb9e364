// The two skinned scroll bars: the thumb's arithmetic at the edges, drags, arrow repeats on
// timers, track clicks, one WM_SCROLL_DONE a release, and the horizontal bar's hiding.

#include "controls/HScrollBar.h"
#include "controls/VScrollbar.h"

#include "winui/Gdi.h"
#include "winui/ScrollBar.h"
#include "winui/User32.h"
#include "winui/testkit/UiTest.h"

#include <gtest/gtest.h>

#include <QImage>

#include <map>
#include <vector>

namespace {

using winui::test::UiTest;

// Drives both bars with simulated mouse input and fired timers, and compares what the scrolled
// window received with what the bar shows. A test sets the range on the scrolled window, then
// calls UpdateThumb so that the bar picks it up. Presses and releases come back to Scrolled as
// scroll messages, which it logs, applying line and page steps itself. The expected numbers rest
// on 16-pixel arrows and a 34-pixel thumb: a bar of length L leaves L - 66 pixels of travel,
// starting at 16. Skin parts are solid colours derived from their ids.
QColor ColourOf(UINT id) {
    // Ids that differ in their low byte get different reds, so neighbouring parts can be told
    // apart: 300 gives red 44 and blue 52. The fixed green of 40 keeps every part distinct from
    // the track, whose green is 82.
    return QColor(static_cast<int>(id % 256), 40, static_cast<int>((id * 7) % 256));
}

// The cache is keyed by id alone, so the size of the first request wins and an id has to be asked
// for with one size throughout. The handles are shared by all bars and live until the process
// ends.
HBITMAP SolidBitmap(UINT id, int width, int height) {
    static std::map<UINT, HBITMAP> made;
    auto found = made.find(id);
    if (found == made.end()) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(ColourOf(id));
        found = made.emplace(id, winui::NewBitmapFromImage(image)).first;
    }
    return found->second;
}

// Fixes the part sizes that the arithmetic in the tests uses: arrows of 16 by 16 and a thumb 34
// long in the direction of travel. TestHBar does the same with width and height swapped.
class TestVBar : public CVScrollbar {
protected:
    HBITMAP LoadSkin(UINT id) override {
        const bool thumb = id == kThumbBitmap || id == kThumbHotBitmap;
        return SolidBitmap(id, 16, thumb ? 34 : 16);
    }
};

class TestHBar : public CHScrollBar {
protected:
    HBITMAP LoadSkin(UINT id) override {
        const bool thumb = id == kThumbBitmap || id == kThumbHotBitmap;
        return SolidBitmap(id, thumb ? 34 : 16, 16);
    }
};

// The scrolled window: keeps its position for line and page steps, records what it got.
class Scrolled : public CWnd {
public:
    struct Message {
        UINT message;
        UINT code;
        int position;
        // Lets whole message lists be compared in one expectation, so a wrong order or an extra
        // message fails as well as a wrong code.
        bool operator==(const Message&) const = default;
    };
    std::vector<Message> messages;
    int done = 0;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // Counted apart from `messages`, so a test can check the steps and the number of finished
        // gestures independently. The count runs on through a test; clearing `messages` does not
        // reset it.
        if (message == WM_SCROLL_DONE) {
            ++done;
            return 0;
        }
        if (message == WM_VSCROLL || message == WM_HSCROLL) {
            const int bar = message == WM_VSCROLL ? SB_VERT : SB_HORZ;
            const UINT code = LOWORD(wParam);
            // The high word carries the position in a thumb drag. It is read as a signed 16-bit
            // value, so a negative position would show up as negative and not as a large number.
            messages.push_back({message, code, static_cast<short>(HIWORD(wParam))});
            int position = ::GetScrollPos(m_hWnd, bar);
            // Indexed by the scroll code: line up, line down, page up and page down are 0 to 3,
            // and the horizontal codes have the same values. From position 50, a page down writes
            // 60.
            const int steps[] = {-1, 1, -10, 10};
            // Only line and page steps are applied here. A thumb drag is logged and nothing more,
            // so the position that a drag leaves behind has to be set by the bar itself.
            if (code <= SB_PAGEDOWN) {
                ::SetScrollPos(m_hWnd, bar, position + steps[code], TRUE);
            }
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class ScrollBarsTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_TRUE(parent.CreateEx(0, "AfxWnd", "parent", WS_POPUP | WS_VISIBLE, 0, 0, 400, 400,
                                    nullptr, nullptr));
        ASSERT_TRUE(scrolled.CreateEx(0, "AfxWnd", nullptr, WS_CHILD | WS_VISIBLE,
                                      CRect(0, 0, 200, 200), &parent, 100));
        // Both bars are pointed at the scrolled window before either is created. The bars are made
        // by the tests, since their length differs from case to case. `scrolled` is declared
        // before them, so it outlives them.
        vertical.m_pScrolledWindow = &scrolled;
        horizontal.m_pScrolledWindow = &scrolled;
        winui::test::Pump();
    }
    void TearDown() override {
        parent.DestroyWindow();
        UiTest::TearDown();
    }
    // Places the bar along the right edge of the scrolled window, 16 pixels wide. SS_NOTIFY is
    // needed because a static control without it lets mouse messages pass through to the window
    // beneath.
    void MakeVertical(int length) {
        ASSERT_TRUE(vertical.Create("", WS_CHILD | WS_VISIBLE | SS_NOTIFY,
                                    CRect(200, 0, 216, length), &parent, 101));
    }
    void SetRange(int bar, int limit, int position) {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_ALL;
        info.nMax = limit;
        // Windows limits the position to nMax - nPage + 1, so a page of 1 keeps the limit itself
        // reachable: with a limit of 34 the last position is 34. The minimum stays 0 from the
        // zeroed struct.
        info.nPage = 1;
        info.nPos = position;
        ::SetScrollInfo(scrolled.m_hWnd, bar, &info, TRUE);
    }
    // Drops the thumb-drag messages and keeps the others in order, so that a test on clicks isn't
    // disturbed by tracking, and a test on drags can show that nothing else was sent.
    std::vector<Scrolled::Message> Steps() const {
        std::vector<Scrolled::Message> steps;
        for (const auto& m : scrolled.messages) {
            if (m.code != SB_THUMBTRACK) {
                steps.push_back(m);
            }
        }
        return steps;
    }

    CWnd parent;
    Scrolled scrolled;
    TestVBar vertical;
    TestHBar horizontal;
};

TEST_F(ScrollBarsTest, ThumbAndDragsAtTheEdges) {
    struct Case {
        const char* name;
        int length;
        int limit;
        int position;
        int thumb;      // after UpdateThumb
        int dragTo;     // pointer y of the drag
        int dragThumb;  // thumb after the drag
        int dragPosition;
    };
    // A dragged thumb is centred on the pointer, 17 pixels above it, then held within its travel.
    // At length 200, a pointer at 117 puts it at 100, and 100 - 16 = 84 of 134 pixels is position
    // 84 of 134. Lengths 60 and 66 leave no travel, so the thumb stays at 16 and the position at
    // 0, with no division by zero.
    const Case cases[] = {
        {"limit 0", 100, 0, 0, 16, 60, 43, 0},
        {"limit 34", 100, 34, 17, 33, 200, 50, 34},
        {"above the top", 100, 34, 17, 33, -40, 16, 0},
        {"mid-way", 200, 134, 67, 83, 117, 100, 84},
        {"too short for its parts", 60, 10, 5, 16, 40, 16, 0},
        {"exactly its parts", 66, 10, 5, 16, 40, 16, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeVertical(c.length);
        SetRange(SB_VERT, c.limit, c.position);
        vertical.UpdateThumb();
        EXPECT_EQ(vertical.ThumbPosition(), c.thumb);
        scrolled.messages.clear();
        // Five pixels below the thumb's top, so the press takes hold of the thumb and not of the
        // track or an arrow.
        winui::test::MouseDown(vertical.m_hWnd, POINT{8, c.thumb + 5});
        winui::test::MouseMove(vertical.m_hWnd, POINT{8, c.dragTo}, Qt::LeftButton);
        EXPECT_EQ(vertical.ThumbPosition(), c.dragThumb);
        winui::test::MouseUp(vertical.m_hWnd, POINT{8, c.dragTo});
        winui::test::Pump();
        EXPECT_EQ(::GetScrollPos(scrolled.m_hWnd, SB_VERT), c.dragPosition);
        ASSERT_FALSE(scrolled.messages.empty());
        EXPECT_EQ(scrolled.messages.front(),
                  (Scrolled::Message{WM_VSCROLL, SB_THUMBTRACK, c.dragPosition}));
        // The release puts the thumb where the position says.
        EXPECT_EQ(vertical.ThumbPosition(),
                  scroll_thumb::ThumbFor(c.length, c.dragPosition, c.limit));
        EXPECT_TRUE(Steps().empty()) << "a drag makes no page step";
        vertical.DestroyWindow();
    }
}

TEST_F(ScrollBarsTest, DragThumbFollowsThePointerWithinTheTrack) {
    MakeVertical(100);
    SetRange(SB_VERT, 34, 0);
    vertical.UpdateThumb();
    winui::test::MouseDown(vertical.m_hWnd, POINT{8, 20});
    // One press, several moves: the 200 and -30 steps check that a thumb held at an end picks up
    // the pointer again, as 40 gives 40 - 17 = 23 with no offset left over from the overshoot.
    for (const auto& [y, thumb] :
         std::vector<std::pair<int, int>>{{60, 43}, {200, 50}, {-30, 16}, {40, 23}}) {
        winui::test::MouseMove(vertical.m_hWnd, POINT{8, y}, Qt::LeftButton);
        EXPECT_EQ(vertical.ThumbPosition(), thumb) << y;
    }
    winui::test::MouseUp(vertical.m_hWnd, POINT{8, 40});
    winui::test::Pump();
    EXPECT_EQ(scrolled.done, 1);
}

TEST_F(ScrollBarsTest, ArrowsStepOnReleaseAndRepeatWhileHeld) {
    MakeVertical(200);
    SetRange(SB_VERT, 100, 50);
    vertical.UpdateThumb();
    const HWND bar = vertical.m_hWnd;

    // A short click: one step, on the release.
    winui::test::MouseDown(bar, POINT{8, 8});
    EXPECT_EQ(winui::test::TimerInterval(bar, CVScrollbar::kFirstDelayTimer), 250u);
    EXPECT_TRUE(Steps().empty());
    winui::test::MouseUp(bar, POINT{8, 8});
    winui::test::Pump();
    EXPECT_EQ(Steps(), (std::vector<Scrolled::Message>{{WM_VSCROLL, SB_LINEUP, 0}}));
    EXPECT_EQ(scrolled.done, 1);
    EXPECT_FALSE(winui::test::TimerInterval(bar, CVScrollbar::kFirstDelayTimer).has_value());

    // Held: the first delay, then a step every repeat, and one more on the release.
    scrolled.messages.clear();
    winui::test::MouseDown(bar, POINT{8, 192});
    // The timers are fired by hand, so the test doesn't wait. The first delay only swaps itself
    // for the 50 ms repeat timer; the steps come from the latter.
    ASSERT_TRUE(winui::test::FireTimer(bar, CVScrollbar::kFirstDelayTimer));
    EXPECT_FALSE(winui::test::TimerInterval(bar, CVScrollbar::kFirstDelayTimer).has_value());
    EXPECT_EQ(winui::test::TimerInterval(bar, CVScrollbar::kRepeatTimer), 50u);
    EXPECT_TRUE(Steps().empty()) << "the first delay itself does not step";
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(winui::test::FireTimer(bar, CVScrollbar::kRepeatTimer));
    }
    EXPECT_EQ(Steps().size(), 3u);
    winui::test::MouseUp(bar, POINT{8, 192});
    winui::test::Pump();
    EXPECT_EQ(Steps(), std::vector<Scrolled::Message>(4, {WM_VSCROLL, SB_LINEDOWN, 0}));
    // The short click went from 50 to 49, then three repeats and the release add four: 53.
    EXPECT_EQ(::GetScrollPos(scrolled.m_hWnd, SB_VERT), 53);
    EXPECT_EQ(vertical.ThumbPosition(), scroll_thumb::ThumbFor(200, 53, 100));
    EXPECT_FALSE(winui::test::TimerInterval(bar, CVScrollbar::kRepeatTimer).has_value());
    EXPECT_EQ(scrolled.done, 2);
}

// Leaving the hot arrow frees the hover's capture, but the press's own grab still brings the
// release back to the bar.
TEST_F(ScrollBarsTest, AnArrowHeldAndReleasedOutsideTheBarStopsRepeating) {
    MakeVertical(200);
    SetRange(SB_VERT, 100, 50);
    vertical.UpdateThumb();
    const HWND bar = vertical.m_hWnd;
    winui::test::MouseMove(bar, POINT{8, 8});  // hot: the hover takes the capture
    winui::test::MouseDown(bar, POINT{8, 8});
    ASSERT_TRUE(winui::test::FireTimer(bar, CVScrollbar::kFirstDelayTimer));
    // The first move leaves the arrow but stays on the bar, the second leaves the 200-pixel bar
    // altogether. The release out there must still stop the repeat timer, or the window would go
    // on scrolling with no button held.
    winui::test::MouseMove(bar, POINT{8, 60}, Qt::LeftButton);
    winui::test::MouseMove(bar, POINT{100, 300}, Qt::LeftButton);
    winui::test::MouseUp(bar, POINT{100, 300});
    winui::test::Pump();
    EXPECT_FALSE(winui::test::TimerInterval(bar, CVScrollbar::kRepeatTimer).has_value());
    EXPECT_EQ(scrolled.done, 1);
}

TEST_F(ScrollBarsTest, TrackClicksPageOnReleaseAndEveryReleaseReportsDone) {
    MakeVertical(200);
    SetRange(SB_VERT, 100, 50);
    vertical.UpdateThumb();
    const HWND bar = vertical.m_hWnd;
    const int thumb = vertical.ThumbPosition();
    struct Case {
        int y;
        std::vector<Scrolled::Message> steps;
    };
    // The thumb starts at 16 + 50 * 134 / 100 = 83 and ends at 117, so the presses fall at 73
    // above it, 143 below it and 88 on it.
    const Case cases[] = {
        {thumb - 10, {{WM_VSCROLL, SB_PAGEUP, 0}}},
        {thumb + 60, {{WM_VSCROLL, SB_PAGEDOWN, 0}}},
        {thumb + 5, {}},  // on the thumb: no step
    };
    int done = 0;
    for (const Case& c : cases) {
        // The page steps before this one moved the position by 10, so each case starts from 50
        // again to keep the offsets from the thumb valid.
        SetRange(SB_VERT, 100, 50);
        vertical.UpdateThumb();
        scrolled.messages.clear();
        winui::test::MouseDown(bar, POINT{8, c.y});
        EXPECT_TRUE(Steps().empty()) << "nothing before the release";
        winui::test::MouseUp(bar, POINT{8, c.y});
        winui::test::Pump();
        EXPECT_EQ(Steps(), c.steps) << c.y;
        EXPECT_EQ(scrolled.done, ++done) << c.y;
    }
}

TEST_F(ScrollBarsTest, PartsDrawTheirBitmapsAndTheHotOnesUnderThePointer) {
    MakeVertical(200);
    SetRange(SB_VERT, 100, 0);
    vertical.UpdateThumb();
    winui::test::Pump();
    const HWND bar = vertical.m_hWnd;
    EXPECT_EQ(winui::test::PixelAt(bar, 8, 8), ColourOf(CVScrollbar::kUpBitmap));
    EXPECT_EQ(winui::test::PixelAt(bar, 8, 192), ColourOf(CVScrollbar::kDownBitmap));
    EXPECT_EQ(winui::test::PixelAt(bar, 8, 30), ColourOf(CVScrollbar::kThumbBitmap));
    // At position 0 the thumb covers 16 to 50, so 100 is bare track and takes the plain track
    // colour.
    EXPECT_EQ(winui::test::PixelAt(bar, 8, 100), QColor(82, 82, 90));
    winui::test::MouseMove(bar, POINT{8, 192});
    winui::test::Pump();
    EXPECT_EQ(winui::test::PixelAt(bar, 8, 192), ColourOf(CVScrollbar::kDownHotBitmap));
    winui::test::MouseMove(bar, POINT{8, 30});
    winui::test::Pump();
    EXPECT_EQ(winui::test::PixelAt(bar, 8, 192), ColourOf(CVScrollbar::kDownBitmap));
    EXPECT_EQ(winui::test::PixelAt(bar, 8, 30), ColourOf(CVScrollbar::kThumbHotBitmap));
    // A limit of 0: no thumb.
    SetRange(SB_VERT, 0, 0);
    vertical.UpdateThumb();
    winui::test::Pump();
    EXPECT_EQ(winui::test::PixelAt(bar, 8, 30), QColor(82, 82, 90));
}

TEST_F(ScrollBarsTest, HorizontalBarHidesAtSmallLimitsAndGivesThePixelsBack) {
    ASSERT_TRUE(horizontal.Create("", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(0, 184, 200, 200),
                                  &parent, 102));
    auto height = [&] {
        CRect rect;
        scrolled.GetWindowRect(&rect);
        return rect.Height();
    };
    struct Step {
        int limit;
        bool shown;
        int height;
    };
    // The bar shows only above a limit of 16, hence the 16 and 17 pair. The repeated 40 and 0
    // check that an unchanged state leaves the height alone: taking the bar's 16 pixels again
    // would give 168, and giving them back twice 216.
    const Step steps[] = {{40, true, 184}, {40, true, 184}, {10, false, 200}, {16, false, 200},
                          {17, true, 184}, {0, false, 200}, {0, false, 200}};
    for (const Step& step : steps) {
        SetRange(SB_HORZ, step.limit, 0);
        horizontal.UpdateThumb();
        winui::test::Pump();
        EXPECT_EQ((horizontal.GetStyle() & WS_VISIBLE) != 0, step.shown) << step.limit;
        EXPECT_EQ(height(), step.height) << step.limit;
    }
    CRect place;
    horizontal.GetWindowRect(&place);
    // The window rectangle is in screen coordinates, while the bar was created in the parent's
    // client coordinates, so it is converted before the comparison.
    parent.ScreenToClient(&place);
    EXPECT_EQ(place, CRect(0, 184, 200, 200)) << "the bar's own place stays";
}

TEST_F(ScrollBarsTest, HorizontalArrowsStepOnReleaseWhereverThePressWas) {
    ASSERT_TRUE(horizontal.Create("", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(0, 184, 200, 200),
                                  &parent, 102));
    SetRange(SB_HORZ, 100, 50);
    horizontal.UpdateThumb();
    winui::test::Pump();
    const HWND bar = horizontal.m_hWnd;
    EXPECT_EQ(winui::test::PixelAt(bar, 8, 8), ColourOf(CHScrollBar::kLeftBitmap));
    EXPECT_EQ(winui::test::PixelAt(bar, 192, 8), ColourOf(CHScrollBar::kRightBitmap));
    EXPECT_EQ(winui::test::PixelAt(bar, horizontal.ThumbPosition() + 17, 8),
              ColourOf(CHScrollBar::kThumbBitmap));
    struct Case {
        int pressX;
        int releaseX;
        std::vector<Scrolled::Message> steps;
    };
    const int thumb = horizontal.ThumbPosition();
    // The place of the release picks the arrow step, so a press on the track at 143 that ends at 8
    // is a line left and not a page. With the thumb at 83, the last two cases press at 73 and 143.
    const Case cases[] = {
        {8, 8, {{WM_HSCROLL, SB_LINELEFT, 0}}},
        {192, 192, {{WM_HSCROLL, SB_LINERIGHT, 0}}},
        {thumb + 60, 8, {{WM_HSCROLL, SB_LINELEFT, 0}}},  // pressed on the track
        {thumb - 10, thumb - 10, {{WM_HSCROLL, SB_PAGELEFT, 0}}},
        {thumb + 60, thumb + 60, {{WM_HSCROLL, SB_PAGERIGHT, 0}}},
    };
    for (const Case& c : cases) {
        SetRange(SB_HORZ, 100, 50);
        horizontal.UpdateThumb();
        scrolled.messages.clear();
        winui::test::MouseDown(bar, POINT{c.pressX, 8});
        winui::test::MouseMove(bar, POINT{c.releaseX, 8}, Qt::LeftButton);
        winui::test::MouseUp(bar, POINT{c.releaseX, 8});
        winui::test::Pump();
        EXPECT_EQ(Steps(), c.steps) << c.pressX << " to " << c.releaseX;
    }
    // Checked once after the loop, so it covers the sum: one done message for each case, including
    // the drag from track to arrow.
    EXPECT_EQ(scrolled.done, static_cast<int>(std::size(cases)));
}

}  // namespace
