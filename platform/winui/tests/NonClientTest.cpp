// The non-client area of windows: hit testing, caption drags and frame sizing, the caption
// buttons and system commands, WM_NCPAINT, and window regions.

#include "winui/WinUI.h"
#include "winui/testkit/UiTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace winui::test;

// Drives real windows with synthetic mouse input and messages, then checks the resulting
// rectangles, pixels, hit codes and logged events. Framed is the window under test: its handlers
// append to a log and read a few public fields, so a test can change how the window answers while
// it is alive. The fixture owns one Framed and creates it at a known screen rectangle, which lets
// the tests use literal coordinates relative to the window's corner. Handlers that don't decide
// the outcome themselves hand the message on to the default processing, which does the actual
// dragging, sizing and closing. OwnFrame covers client areas computed by the window itself.
class Framed : public CWnd {
public:
    std::vector<std::string> log;
    // Far enough left that OnMoving leaves ordinary drags alone until a test raises it.
    int minimumLeft = -100000;
    bool paintFrameRed = false;
    bool clientIsCaption = false;
    CSize minimumSize{0, 0};

protected:
    // The rectangle is the proposed position in screen coordinates, and editing it in place
    // changes where the window goes. Both edges shift together so that the width survives: with
    // minimumLeft 120, a proposal of 50 to 350 becomes 120 to 420. Moving only the left edge would
    // shrink the window instead.
    afx_msg void OnMoving(UINT side, LPRECT rect) {
        log.push_back("moving");
        if (rect->left < minimumLeft) {
            int width = rect->right - rect->left;
            rect->left = minimumLeft;
            rect->right = minimumLeft + width;
        }
        CWnd::OnMoving(side, rect);
    }
    afx_msg void OnGetMinMaxInfo(MINMAXINFO* info) {
        // The width alone switches the limit on; while it is zero the structure keeps the values
        // it arrived with. The message is also sent during creation, so the default of zero leaves
        // Make's rectangle unaffected.
        if (minimumSize.cx > 0) {
            info->ptMinTrackSize = POINT{minimumSize.cx, minimumSize.cy};
        }
    }
    afx_msg void OnMouseMove(UINT, CPoint) { log.push_back("client move"); }
    afx_msg void OnNcMouseMove(UINT hit, CPoint) {
        log.push_back("nc move " + std::to_string(hit));
        Default();
    }
    // Only HTCLIENT is turned into HTCAPTION, after the base has decided, so borders and buttons
    // keep their own codes. The default processing then treats a press on the client as a caption
    // press.
    afx_msg LRESULT OnNcHitTest(CPoint point) {
        LRESULT hit = CWnd::OnNcHitTest(point);
        return (clientIsCaption && hit == HTCLIENT) ? HTCAPTION : hit;
    }
    afx_msg void OnNcPaint() {
        if (!paintFrameRed) {
            Default();
            return;
        }
        // A window DC has its origin at the window's top-left corner, frame included, so the fill
        // starts at 0,0 and uses only the size of the screen rectangle. It covers the client too,
        // which relies on the later erase to turn blue again.
        CWindowDC dc(this);
        CRect whole;
        GetWindowRect(&whole);
        dc.FillSolidRect(0, 0, whole.Width(), whole.Height(), RGB(255, 0, 0));
    }
    afx_msg BOOL OnEraseBkgnd(CDC* dc) {
        CRect client;
        GetClientRect(&client);
        dc->FillSolidRect(&client, RGB(0, 0, 255));
        // TRUE reports the background as erased, so no default brush is painted over the blue.
        return TRUE;
    }
    afx_msg void OnSysCommand(UINT command, LPARAM lParam) {
        // The low four bits of a system command are used internally by the system, for instance to
        // carry the hit code when a caption drag starts, so they are masked off before logging.
        // 0xF012 is logged as 0xF010, which is SC_MOVE.
        log.push_back("syscommand " + std::to_string(command & 0xFFF0));
        CWnd::OnSysCommand(command, lParam);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Framed, CWnd)
ON_WM_MOVING()
ON_WM_GETMINMAXINFO()
ON_WM_MOUSEMOVE()
ON_WM_NCMOUSEMOVE()
ON_WM_NCHITTEST()
ON_WM_NCPAINT()
ON_WM_ERASEBKGND()
ON_WM_SYSCOMMAND()
END_MESSAGE_MAP()

class NonClientTest : public UiTest {
protected:
    // WS_POPUP makes the rectangle plain screen coordinates and, with a style of 0, leaves a
    // window without frame or caption, where the client fills everything. A failed ASSERT_TRUE
    // returns from this helper only, not from the calling test. Pump runs before the test body
    // continues, so messages left over from creation are handled first.
    void Make(DWORD style, CRect rect = CRect(100, 100, 400, 300)) {
        ASSERT_TRUE(
            window.CreateEx(0, nullptr, "Frame", style | WS_POPUP | WS_VISIBLE, rect, nullptr, 0));
        Pump();
    }
    // Takes a point relative to the window's corner and converts it, since WM_NCHITTEST carries
    // screen coordinates packed into two 16-bit halves. Hit(150, 0) on the default rectangle asks
    // about 250,100.
    int Hit(int x, int y) {
        CRect whole;
        window.GetWindowRect(&whole);
        return static_cast<int>(
            window.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(whole.left + x, whole.top + y)));
    }
    CPoint TopLeft() {
        CRect whole;
        window.GetWindowRect(&whole);
        return whole.TopLeft();
    }
    Framed window;
};

TEST_F(NonClientTest, HitTestingFollowsTheFrameCaptionAndButtons) {
    Make(WS_OVERLAPPEDWINDOW);
    int frame = ::GetSystemMetrics(SM_CXFRAME);
    int caption = ::GetSystemMetrics(SM_CYCAPTION);
    struct Case {
        int x;
        int y;
        int hit;
    };
    // The window is 300 by 200 and its right and bottom edges are exclusive, so 299 and 199 are
    // the last pixels inside. The caption and button rows are built from system metrics because
    // their thickness isn't fixed, and -5 lies outside the window.
    const Case cases[] = {
        {0, 0, HTTOPLEFT},
        {150, 0, HTTOP},
        {299, 0, HTTOPRIGHT},
        {0, 100, HTLEFT},
        {299, 100, HTRIGHT},
        {150, 199, HTBOTTOM},
        {299, 199, HTBOTTOMRIGHT},
        {100, frame + 5, HTCAPTION},
        {300 - frame - 10, frame + caption / 2, HTCLOSE},
        {150, frame + caption + 5, HTCLIENT},
        {-5, 50, HTNOWHERE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Hit(c.x, c.y), c.hit) << c.x << "," << c.y;
    }
}

TEST_F(NonClientTest, DraggingTheCaptionMovesTheWindow) {
    Make(WS_CAPTION | WS_SYSMENU);
    window.minimumLeft = 120;
    POINT grab{60, 10};
    MouseDownWindow(window.m_hWnd, grab);
    MouseMoveWindow(window.m_hWnd, POINT{grab.x + 40, grab.y + 30}, Qt::LeftButton);
    // The pointer moved by 40,30 from the grab point, and the corner moved from 100,100 by the
    // same amount.
    EXPECT_EQ(TopLeft(), CPoint(140, 130));
    // WM_MOVING may change where it goes: never left of 120.
    CPoint now = TopLeft();
    // Points are relative to the window, which has itself moved, so the shift so far is subtracted
    // first. With the corner at 140,130 the point is -30,-20, or 110,110 on screen: 50 left of the
    // original grab at 160,110 and level with it. The drag therefore proposes a left edge of 50,
    // which OnMoving raises to 120, while the top returns to 100.
    MouseMoveWindow(window.m_hWnd, POINT{grab.x - (now.x - 100) - 50, grab.y - (now.y - 100)},
                    Qt::LeftButton);
    EXPECT_EQ(TopLeft(), CPoint(120, 100));
    MouseUpWindow(window.m_hWnd, grab);
    EXPECT_EQ(std::count(window.log.begin(), window.log.end(), "client move"), 0)
        << "the drag takes the mouse; the client sees none of it";
    EXPECT_EQ(std::count(window.log.begin(), window.log.end(), "moving"), 2);
    // Capture has to be released when the button goes up, or later mouse input would still go to
    // this window.
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
}

TEST_F(NonClientTest, AWindowThatCallsItsClientTheCaptionIsDraggedByItsClient) {
    Make(0);
    window.clientIsCaption = true;
    MouseDownWindow(window.m_hWnd, POINT{50, 50});
    MouseMoveWindow(window.m_hWnd, POINT{60, 45}, Qt::LeftButton);
    MouseUpWindow(window.m_hWnd, POINT{60, 45});
    EXPECT_EQ(TopLeft(), CPoint(110, 95));
}

TEST_F(NonClientTest, DraggingTheFrameResizesWithinTheMinimumTrackSize) {
    Make(WS_OVERLAPPEDWINDOW);
    window.minimumSize = CSize(250, 180);
    MouseDownWindow(window.m_hWnd, POINT{299, 199});
    MouseMoveWindow(window.m_hWnd, POINT{299 + 50, 199 + 40}, Qt::LeftButton);
    CRect grown;
    window.GetWindowRect(&grown);
    EXPECT_EQ(grown, CRect(100, 100, 450, 340));
    // The corner is now at 349,239 relative to the window. Pulling it back by 200 each way asks
    // for 150 by 40, below both minimums, so the size stops at 250 by 180.
    MouseMoveWindow(window.m_hWnd, POINT{349 - 200, 239 - 200}, Qt::LeftButton);
    CRect clamped;
    window.GetWindowRect(&clamped);
    EXPECT_EQ(clamped.Size(), CSize(250, 180));
    MouseUpWindow(window.m_hWnd, POINT{100, 30});
}

TEST_F(NonClientTest, CaptionButtonsAndSystemCommands) {
    Make(WS_OVERLAPPEDWINDOW);
    CRect normal;
    window.GetWindowRect(&normal);
    window.SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE);
    EXPECT_TRUE(window.IsZoomed());
    CRect zoomed;
    window.GetWindowRect(&zoomed);
    EXPECT_EQ(zoomed.Width(), ::GetSystemMetrics(SM_CXMAXIMIZED));
    window.SendMessage(WM_SYSCOMMAND, SC_RESTORE);
    EXPECT_FALSE(window.IsZoomed());
    CRect restored;
    window.GetWindowRect(&restored);
    EXPECT_EQ(restored, normal);
    window.SendMessage(WM_SYSCOMMAND, SC_MINIMIZE);
    EXPECT_TRUE(window.IsIconic());
    window.SendMessage(WM_SYSCOMMAND, SC_RESTORE);
    EXPECT_FALSE(window.IsIconic());

    // A double click on the caption maximises; the close button closes.
    int frame = ::GetSystemMetrics(SM_CXFRAME);
    int caption = ::GetSystemMetrics(SM_CYCAPTION);
    DoubleClickWindow(window.m_hWnd, POINT{100, frame + 5});
    EXPECT_TRUE(window.IsZoomed());
    CRect now;
    window.GetWindowRect(&now);
    // Measured from the maximised width, because the button has moved with the right edge since
    // the window was created.
    POINT close{now.Width() - frame - 10, frame + caption / 2};
    // Drops the entries from the earlier commands, so the count below concerns this one click.
    window.log.clear();
    MouseDownWindow(window.m_hWnd, close);
    MouseUpWindow(window.m_hWnd, close);
    EXPECT_EQ(
        std::count(window.log.begin(), window.log.end(), "syscommand " + std::to_string(SC_CLOSE)),
        1);
    EXPECT_EQ(window.m_hWnd, nullptr) << "WM_CLOSE's default destroys the window";
}

TEST_F(NonClientTest, PressingACaptionButtonAndLeavingItDoesNothing) {
    Make(WS_OVERLAPPEDWINDOW);
    int frame = ::GetSystemMetrics(SM_CXFRAME);
    int caption = ::GetSystemMetrics(SM_CYCAPTION);
    POINT close{300 - frame - 10, frame + caption / 2};
    MouseDownWindow(window.m_hWnd, close);
    // The press alone must not close anything: the command depends on where the button is
    // released, and here that is in the client area.
    MouseMoveWindow(window.m_hWnd, POINT{100, 100}, Qt::LeftButton);
    MouseUpWindow(window.m_hWnd, POINT{100, 100});
    EXPECT_TRUE(::IsWindow(window.m_hWnd));
}

TEST_F(NonClientTest, WmNcPaintHandlersPaintOverTheFrame) {
    Make(WS_CAPTION | WS_SYSMENU);
    int frame = ::GetSystemMetrics(SM_CXDLGFRAME);
    int caption = ::GetSystemMetrics(SM_CYCAPTION);
    QColor standardCaption = PixelAt(window.m_hWnd, 100, frame + caption / 2);
    EXPECT_NE(standardCaption, QColor(255, 0, 0));
    EXPECT_EQ(PixelAt(window.m_hWnd, 100, 100), QColor(0, 0, 255)) << "the client is erased blue";
    window.paintFrameRed = true;
    // The frame is painted first, then the client is erased over it.
    window.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE | RDW_UPDATENOW);
    EXPECT_EQ(PixelAt(window.m_hWnd, 100, frame + caption / 2), QColor(255, 0, 0));
    EXPECT_EQ(PixelAt(window.m_hWnd, 0, 0), QColor(255, 0, 0));
    EXPECT_EQ(PixelAt(window.m_hWnd, 100, 100), QColor(0, 0, 255))
        << "the client stays the client's";
}

TEST_F(NonClientTest, MouseOverTheFrameArrivesAsNonClientMessages) {
    Make(WS_CAPTION | WS_SYSMENU);
    MouseMoveWindow(window.m_hWnd, POINT{100, 5});
    MouseMoveWindow(window.m_hWnd, POINT{100, 100});
    // The whole log is compared, so an extra or reordered entry fails as well. Each move must
    // arrive as exactly one kind of message.
    EXPECT_EQ(window.log,
              (std::vector<std::string>{"nc move " + std::to_string(HTCAPTION), "client move"}));
}

TEST_F(NonClientTest, AWindowRegionShapesWhatIsTheWindow) {
    Make(0);
    CRgn round;
    round.CreateEllipticRgn(0, 0, 300, 200);
    // The window takes ownership of the region handle, so Detach keeps the CRgn destructor from
    // deleting it.
    EXPECT_TRUE(window.SetWindowRgn(round.Detach(), TRUE));
    CRgn back;
    // GetWindowRgn copies into a region that must already exist, hence the empty one.
    back.CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(window.GetWindowRgn(back), COMPLEXREGION);
    EXPECT_TRUE(back.PtInRegion(150, 100));
    EXPECT_FALSE(back.PtInRegion(2, 2));
    // WindowFromPoint takes screen coordinates: 250,200 is the ellipse's centre at 150,100, and
    // 102,102 is the point 2,2 that lies outside the curve.
    EXPECT_EQ(CWnd::WindowFromPoint(CPoint(250, 200)), &window) << "the middle";
    EXPECT_EQ(CWnd::WindowFromPoint(CPoint(102, 102)), nullptr) << "a corner cut off";
    // A null region removes the shape, and the full rectangle counts as the window again.
    window.SetWindowRgn(nullptr, TRUE);
    EXPECT_EQ(CWnd::WindowFromPoint(CPoint(102, 102)), &window);
}

// A window that lays out its own frame (as a list removing its scroll-bar area does) and repaints
// it after the default processing of WM_NCACTIVATE, as a skinned dialog does.
class OwnFrame : public CWnd {
public:
    int inset = 10;
    int repaintsAfterActivation = 0;

protected:
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // The base runs first and its result is returned unchanged. The handle is then checked
        // again before counting, since default processing can end a window's life.
        LRESULT result = CWnd::DefWindowProc(message, wParam, lParam);
        if (message == WM_NCACTIVATE && ::IsWindow(m_hWnd)) {
            ++repaintsAfterActivation;
        }
        return result;
    }
    // On entry the first rectangle is the proposed window rectangle; what is left in it on return
    // becomes the client area. The base isn't called, so the insets alone decide the frame. The
    // top loses twice the inset: 200 by 150 with inset 10 leaves 180 by 120, starting at 10,20.
    afx_msg void OnNcCalcSize(BOOL, NCCALCSIZE_PARAMS* params) {
        RECT& rect = params->rgrc[0];
        rect.left += inset;
        rect.top += 2 * inset;
        rect.right -= inset;
        rect.bottom -= inset;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(OwnFrame, CWnd)
ON_WM_NCCALCSIZE()
END_MESSAGE_MAP()

TEST_F(NonClientTest, WmNcCalcSizeDecidesTheClientArea) {
    OwnFrame frame;
    ASSERT_TRUE(frame.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, CRect(100, 100, 300, 250),
                               nullptr, 0));
    CRect client;
    frame.GetClientRect(&client);
    EXPECT_EQ(client, CRect(0, 0, 180, 120));
    CWnd child;
    ASSERT_TRUE(child.Create(nullptr, "", WS_VISIBLE, CRect(0, 0, 10, 10), &frame, 1));
    CRect childRect;
    child.GetWindowRect(&childRect);
    EXPECT_EQ(childRect.TopLeft(), CPoint(110, 120)) << "children sit in the client area";
    // A changed frame takes effect with SWP_FRAMECHANGED.
    frame.inset = 0;
    // Changing the field does nothing until the client area is calculated again. SWP_FRAMECHANGED
    // forces that even though position, size and order are all kept. The child then shifts on
    // screen with the client origin, from 110,120 to 100,100.
    frame.SetWindowPos(nullptr, 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    frame.GetClientRect(&client);
    EXPECT_EQ(client, CRect(0, 0, 200, 150));
    child.GetWindowRect(&childRect);
    EXPECT_EQ(childRect.TopLeft(), CPoint(100, 100));

    // Activation during creation may already have been counted, so the check is relative.
    int before = frame.repaintsAfterActivation;
    frame.SendMessage(WM_NCACTIVATE, TRUE);
    EXPECT_EQ(frame.repaintsAfterActivation, before + 1)
        << "a DefWindowProc override sees its message after the base";
}

}  // namespace
