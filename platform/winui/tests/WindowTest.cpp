// Windows: creation and destruction, relatives, geometry, showing, z-order, text and fonts.

#include "winui/TextLayout.h"
#include "winui/WinUI.h"
#include "winui/detail/Paint.h"
#include "winui/testkit/UiTest.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QFontMetricsF>

#include <functional>
#include <string>
#include <vector>

namespace {

using winui::test::UiTest;

// Every Tracked window in a test writes to this one vector, so lines from different windows
// interleave in the order their messages arrived. The static local outlives any single test, which
// is why the fixture's SetUp empties it.
std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
}

// Each handler appends one line prefixed with the window's name, so comparing the whole vector
// checks which messages came, to whom, in which order and with what values. A message that is not
// expected shows up as an extra line and fails the comparison.
class Tracked : public CWnd {
public:
    explicit Tracked(std::string name) : name_(std::move(name)) {}
    // Set once the final destruction hook has run. It is a member rather than a log line so that
    // the log holds only what the message handlers saw.
    bool postNcDestroyed = false;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs) {
        // The window name may be null, and building a std::string from a null pointer is
        // undefined, so null is logged as empty text.
        Log().push_back(name_ + " create " + (cs->lpszName ? cs->lpszName : ""));
        // The base result is passed on because WM_CREATE's return value decides whether the window
        // survives: -1 would abandon the creation, as Refuser shows.
        return CWnd::OnCreate(cs);
    }
    // The sizes are those of the client area. They equal the window's own size in these tests
    // because the Tracked windows have neither frame nor caption.
    afx_msg void OnSize(UINT, int cx, int cy) {
        Log().push_back(name_ + " size " + std::to_string(cx) + "x" + std::to_string(cy));
    }
    // For a child the position is relative to the parent's client area, for a top-level window it
    // is on the screen.
    afx_msg void OnMove(int x, int y) {
        Log().push_back(name_ + " move " + std::to_string(x) + "," + std::to_string(y));
    }
    afx_msg void OnShowWindow(BOOL show, UINT) {
        Log().push_back(name_ + (show ? " shown" : " hidden"));
    }
    afx_msg void OnDestroy() {
        // The window and its children still exist while WM_DESTROY runs.
        Log().push_back(name_ + " destroy" + (::IsWindow(m_hWnd) ? "" : " (gone)"));
    }
    afx_msg void OnEnable(BOOL enable) {
        Log().push_back(name_ + (enable ? " enabled" : " disabled"));
    }
    // Only records the call. The tests keep these objects on the stack and read the flag after
    // destruction, so this override must not delete the object.
    void PostNcDestroy() override { postNcDestroyed = true; }
    DECLARE_MESSAGE_MAP()

private:
    std::string name_;
};

BEGIN_MESSAGE_MAP(Tracked, CWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_MOVE()
ON_WM_SHOWWINDOW()
ON_WM_DESTROY()
ON_WM_ENABLE()
END_MESSAGE_MAP()

// A window that refuses to be created.
class Refuser : public CWnd {
protected:
    // Returning -1 from WM_CREATE makes the creating call fail and leaves the object without a
    // handle.
    afx_msg int OnCreate(LPCREATESTRUCT) { return -1; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Refuser, CWnd)
ON_WM_CREATE()
END_MESSAGE_MAP()

class WindowTest : public UiTest {
protected:
    // Clearing comes after the base set-up, so nothing logged before the test body starts can
    // appear in its expectations.
    void SetUp() override {
        UiTest::SetUp();
        Log().clear();
    }
};

TEST_F(WindowTest, CreationSendsCreateSizeMoveAndDestructionGoesParentFirst) {
    Tracked parent("parent");
    Tracked child("child");
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "Top", WS_POPUP, CRect(100, 50, 400, 250), nullptr, 0));
    // WS_CHILD is not passed, yet the checks below expect a real child: its parent is set and it
    // can be found by its id, 42.
    ASSERT_TRUE(child.Create(nullptr, "Kid", WS_VISIBLE, CRect(10, 20, 110, 70), &parent, 42));
    // Sizes come from the rectangles: 400 - 100 by 250 - 50 is 300x200 for the parent, 110 - 10 by
    // 70 - 20 is 100x50 for the child. The parent lacks WS_VISIBLE and so logs no "shown" line;
    // the child has it and is told so although its parent is still hidden.
    EXPECT_EQ(Log(),
              (std::vector<std::string>{"parent create Top", "parent size 300x200",
                                        "parent move 100,50", "child create Kid",
                                        "child size 100x50", "child move 10,20", "child shown"}));
    EXPECT_EQ(child.GetParent(), &parent);
    EXPECT_EQ(parent.GetDlgItem(42), &child);
    EXPECT_EQ(child.GetDlgCtrlID(), 42);
    EXPECT_FALSE(child.IsWindowVisible()) << "the parent is hidden";
    // Showing the parent is enough to make the child visible, since IsWindowVisible needs the
    // window's own visible style and that of its ancestors.
    parent.ShowWindow(SW_SHOW);
    EXPECT_TRUE(child.IsWindowVisible());

    // The handle is copied now because destruction sets m_hWnd to null, and the checks on a dead
    // handle need its old value.
    HWND childHandle = child.m_hWnd;
    Log().clear();
    ASSERT_TRUE(parent.DestroyWindow());
    // Neither line ends in " (gone)", which proves that each handle was still valid while its own
    // WM_DESTROY ran.
    EXPECT_EQ(Log(), (std::vector<std::string>{"parent destroy", "child destroy"}));
    EXPECT_FALSE(::IsWindow(childHandle));
    EXPECT_EQ(parent.m_hWnd, nullptr);
    EXPECT_EQ(child.m_hWnd, nullptr);
    EXPECT_TRUE(parent.postNcDestroyed && child.postNcDestroyed);
    // A dead handle is refused everywhere rather than reused.
    EXPECT_EQ(::SendMessage(childHandle, WM_USER, 0, 0), 0);
    EXPECT_FALSE(::PostMessage(childHandle, WM_USER, 0, 0));
    EXPECT_FALSE(::DestroyWindow(childHandle));
}

TEST_F(WindowTest, CreateFailsWhenWmCreateRefusesOrTheClassIsUnknown) {
    Refuser refuser;
    EXPECT_FALSE(refuser.CreateEx(0, nullptr, "", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    EXPECT_EQ(refuser.m_hWnd, nullptr);
    CWnd unknown;
    // The class name is looked up before any window exists, so this failure involves no WM_CREATE
    // at all, unlike the one above.
    EXPECT_FALSE(unknown.CreateEx(0, "NoSuchClass", "", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    CWnd orphan;
    EXPECT_FALSE(orphan.Create(nullptr, "", WS_VISIBLE, CRect(0, 0, 10, 10), nullptr, 1))
        << "a child needs a parent";
}

// Checks the sums in both directions: from a window rectangle to its client area, and from a
// client rectangle to the window around it. Border and caption sizes are asked of the system, so
// the expectations hold whatever metrics it reports.
TEST_F(WindowTest, GeometryCountsTheFrameAndCaption) {
    CWnd frame;
    ASSERT_TRUE(frame.CreateEx(0, nullptr, "Frame", WS_POPUP | WS_CAPTION | WS_SYSMENU,
                               CRect(200, 100, 500, 300), nullptr, 0));
    CRect window;
    frame.GetWindowRect(&window);
    EXPECT_EQ(window, CRect(200, 100, 500, 300));
    CRect client;
    frame.GetClientRect(&client);
    int border = ::GetSystemMetrics(SM_CXDLGFRAME);
    int caption = ::GetSystemMetrics(SM_CYCAPTION);
    // The border is taken off on both sides, the caption once from the height. With a border of 3
    // and a caption of 19, a 300x200 window would keep a client area of 294x175.
    EXPECT_EQ(client, CRect(0, 0, 300 - 2 * border, 200 - 2 * border - caption));
    CPoint origin(0, 0);
    frame.ClientToScreen(&origin);
    // Client coordinates start inside the left border and below the caption, so the client origin
    // is offset from the window's corner at (200, 100) by both.
    EXPECT_EQ(origin, CPoint(200 + border, 100 + border + caption));

    CWnd child;
    ASSERT_TRUE(child.Create(nullptr, "", WS_VISIBLE, CRect(5, 6, 25, 16), &frame, 1));
    CRect childOnScreen;
    child.GetWindowRect(&childOnScreen);
    EXPECT_EQ(childOnScreen.TopLeft(), origin + CPoint(5, 6));
    CPoint back = childOnScreen.TopLeft();
    frame.ScreenToClient(&back);
    EXPECT_EQ(back, CPoint(5, 6));
    // MoveWindow takes a position and a size, while the rectangle checked below holds edges: 30 +
    // 50 gives right 80, and 40 + 60 gives bottom 100.
    child.MoveWindow(30, 40, 50, 60);
    CRect moved;
    child.GetWindowRect(&moved);
    // Given a CRect, the conversion shifts both corners, so the size is kept and only the origin
    // changes.
    frame.ScreenToClient(&moved);
    EXPECT_EQ(moved, CRect(30, 40, 80, 100));

    RECT adjusted{0, 0, 100, 100};
    ::AdjustWindowRectEx(&adjusted, WS_POPUP | WS_CAPTION, FALSE, 0);
    // Here the client area is given and the window grows around it, so left and top become
    // negative, and the top edge moves by the border and the caption together.
    EXPECT_EQ(CRect(adjusted), CRect(-border, -border - caption, 100 + border, 100 + border));
}

TEST_F(WindowTest, ShowWindowTellsTheWindowOnlyWhenVisibilityChanges) {
    Tracked window("w");
    ASSERT_TRUE(window.CreateEx(0, nullptr, "", WS_POPUP, CRect(0, 0, 50, 50), nullptr, 0));
    Log().clear();
    // ShowWindow returns whether the window was visible before the call, not whether it succeeded,
    // so the first show gives FALSE and the first hide TRUE.
    EXPECT_FALSE(window.ShowWindow(SW_SHOW));
    EXPECT_TRUE(window.ShowWindow(SW_SHOW)) << "was visible";
    EXPECT_TRUE(window.ShowWindow(SW_HIDE));
    EXPECT_FALSE(window.ShowWindow(SW_HIDE));
    // Four calls leave two lines: repeating the current state sends no WM_SHOWWINDOW.
    EXPECT_EQ(Log(), (std::vector<std::string>{"w shown", "w hidden"}));
    EXPECT_FALSE(window.IsWindowVisible());
}

TEST_F(WindowTest, EnableWindowChangesStateAndTellsTheWindow) {
    Tracked window("w");
    ASSERT_TRUE(
        window.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 50, 50), nullptr, 0));
    Log().clear();
    EXPECT_FALSE(window.EnableWindow(FALSE)) << "returns whether it was disabled";
    EXPECT_TRUE(window.EnableWindow(FALSE));
    EXPECT_FALSE(window.IsWindowEnabled());
    // TRUE again means that the window was disabled before this call. The log then holds two lines
    // for three calls, as the second disabling changed nothing.
    EXPECT_TRUE(window.EnableWindow(TRUE));
    EXPECT_EQ(Log(), (std::vector<std::string>{"w disabled", "w enabled"}));
}

TEST_F(WindowTest, ZOrderAndWindowFromPointFollowSetWindowPos) {
    CWnd top;
    ASSERT_TRUE(
        top.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 200), nullptr, 0));
    CWnd a;
    CWnd b;
    // The two children share the square from (50, 50) to (100, 100), and the test point (70, 70)
    // lies in it, so the z-order alone decides which one is hit.
    ASSERT_TRUE(a.Create(nullptr, "", WS_VISIBLE, CRect(10, 10, 100, 100), &top, 1));
    ASSERT_TRUE(b.Create(nullptr, "", WS_VISIBLE, CRect(50, 50, 150, 150), &top, 2));
    // The one created last is on top where they overlap.
    CPoint overlap(70, 70);
    top.ClientToScreen(&overlap);
    EXPECT_EQ(CWnd::WindowFromPoint(overlap), &b);
    EXPECT_EQ(top.GetWindow(GW_CHILD), &b);
    // The zeros for position and size are ignored because of the two flags; only the place in the
    // z-order changes.
    a.SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(CWnd::WindowFromPoint(overlap), &a);
    EXPECT_EQ(top.GetWindow(GW_CHILD), &a);
    // Without an argument GetNextWindow goes down the z-order, so b is now directly beneath a.
    EXPECT_EQ(a.GetNextWindow(), &b);
    // Hidden windows are not under any point.
    a.ShowWindow(SW_HIDE);
    EXPECT_EQ(CWnd::WindowFromPoint(overlap), &b);
    // (5, 5) lies left of and above both children, which start at 10 and 50, so the point belongs
    // to the parent itself.
    CPoint corner(5, 5);
    top.ClientToScreen(&corner);
    EXPECT_EQ(CWnd::WindowFromPoint(corner), &top);

    // Topmost is a lasting state kept in the extended style, not just a move to the front, so it
    // takes wndNoTopMost to clear it again.
    top.SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_TRUE(top.GetExStyle() & WS_EX_TOPMOST);
    top.SetWindowPos(&CWnd::wndNoTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_FALSE(top.GetExStyle() & WS_EX_TOPMOST);
}

TEST_F(WindowTest, TextStylesAndDialogItemHelpers) {
    CWnd top;
    ASSERT_TRUE(top.CreateEx(0, nullptr, "", WS_POPUP, CRect(0, 0, 200, 200), nullptr, 0));
    CStatic label;
    ASSERT_TRUE(label.Create("初始", WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 20), &top, 7));
    CString text;
    label.GetWindowText(text);
    EXPECT_EQ(text, "初始");
    top.SetDlgItemText(7, "第二");
    // Both characters take three bytes each, hence 6 rather than 2.
    EXPECT_EQ(label.GetWindowTextLength(), 6) << "lengths count UTF-8 bytes";
    top.SetDlgItemText(999, "nothing happens");  // a missing control is no error
    // The value parameter is unsigned, so -12 travels as its bit pattern. The last argument, TRUE,
    // has it written as a signed number, and reading it back needs the same flag.
    top.SetDlgItemInt(7, static_cast<UINT>(-12), TRUE);
    BOOL translated = FALSE;
    EXPECT_EQ(static_cast<int>(top.GetDlgItemInt(7, &translated, TRUE)), -12);
    EXPECT_TRUE(translated);
    top.SetDlgItemText(7, "12x");
    // The flag is still TRUE from the call before, so finding it FALSE afterwards proves that the
    // failed conversion wrote to it. Digits followed by a letter do not count as a number.
    top.GetDlgItemInt(7, &translated, TRUE);
    EXPECT_FALSE(translated);

    // Room for four bytes of text and the terminating zero.
    char buffer[5];
    EXPECT_EQ(::GetWindowText(label.m_hWnd, buffer, sizeof buffer), 3)
        << "a copy never ends inside a character";
    EXPECT_STREQ(buffer, "12x");
    top.SetDlgItemText(7, "汉字");
    // The text needs six bytes and four fit. The fourth would be the first byte of the second
    // character, so the copy stops after the first one and returns 3.
    EXPECT_EQ(::GetWindowText(label.m_hWnd, buffer, sizeof buffer), 3);
    EXPECT_STREQ(buffer, "汉");

    // ModifyStyle takes the bits to remove, then the bits to add, and returns whether the style
    // differs afterwards.
    EXPECT_TRUE(label.ModifyStyle(0, SS_NOTIFY));
    EXPECT_TRUE(label.GetStyle() & SS_NOTIFY);
    EXPECT_FALSE(label.ModifyStyle(0, SS_NOTIFY)) << "nothing changed";
}

TEST_F(WindowTest, ChineseCellFontsKeepTheOriginalsIdeographSizeWithinTheCell) {
    // SimSun and SimHei have no internal leading: a 12-pixel cell draws 12-pixel ideographs.
    // Their substitutes keep them near that size, and the line the framework lays out still
    // fits the cell the controls were sized for.
    struct Case {
        const char* face;
        int cell;
        int minIdeograph;
    };
    // The same faces appear under their Chinese and their Latin names, since a font may be asked
    // for by either. Each case gives the requested cell and the smallest acceptable width of one
    // character.
    const Case cases[] = {
        {"宋体", 12, 11}, {"宋体", 14, 13}, {"SimSun", 16, 15},  {"新宋体", 13, 12},
        {"幼圆", 15, 13}, {"黑体", 15, 13}, {"YouYuan", 17, 17}, {"黑体", 18, 17},
    };
    const QString text = QStringLiteral("码流大小保存");
    for (const Case& c : cases) {
        CFont font;
        ASSERT_TRUE(font.CreateFont(c.cell, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, GB2312_CHARSET, 0,
                                    0, 0, FF_SWISS, c.face));
        const winui::TextFace face = winui::TextFaceOf(font);
        EXPECT_GE(face.Advance(text.left(1)), c.minIdeograph) << c.face << " " << c.cell;
        // DT_CALCRECT measures without drawing. The width of 400 leaves ample room: six characters
        // in the largest cell, 18, need about 108 pixels.
        const winui::TextLayoutResult laid = winui::LayoutDrawText(
            face, text, winui::TextRect{0, 0, 400, c.cell}, DT_SINGLELINE | DT_CALCRECT);
        EXPECT_LE(laid.bounds.bottom - laid.bounds.top, c.cell) << c.face << " " << c.cell;
        // The whole line must be at least as wide as its characters at the minimum: in a 12-pixel
        // cell that is 11 * 6 = 66 pixels. This catches text squeezed together, which the single
        // advance above would not show.
        EXPECT_GE(laid.bounds.right - laid.bounds.left, c.minIdeograph * text.size())
            << c.face << " " << c.cell;
    }
}

TEST_F(WindowTest, FontsMapTheOriginalFacesAndKeepPixelHeights) {
    // A negative height is the em; a positive one the cell (ascent plus descent) of the mapped
    // font, for the CJK faces too: a text taller than the cell overflows the controls sized
    // for the original face.
    struct Case {
        const char* face;
        int height;
        const char* family;
    };
    const Case cases[] = {
        {"宋体", 13, "AR PL UMing CN"},           {"黑体", 18, "Noto Sans CJK SC"},
        {"幼圆", 15, "Noto Sans CJK SC"},         {"Arial", -16, "Liberation Sans"},
        {"MS Shell Dlg", -11, "Liberation Sans"}, {"Arial", 16, "Liberation Sans"},
    };
    for (const Case& c : cases) {
        CFont font;
        ASSERT_TRUE(font.CreateFont(c.height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, DEFAULT_CHARSET,
                                    0, 0, 0, FF_SWISS, c.face));
        QFont qt = winui::QtFontOf(font);
        EXPECT_EQ(qt.families().value(0).toStdString(), c.family) << c.face;
        if (c.height < 0) {
            // A negative height asks for an exact em size, so -16 must give precisely 16 pixels.
            EXPECT_EQ(qt.pixelSize(), -c.height) << c.face;
        } else {
            QFontMetricsF metrics(qt);
            // The em is chosen to fit the cell, so the sum of ascent and descent rarely hits it
            // exactly. A cell of 13 accepts sums from 11.5 to 13.75: a little short is tolerated
            // more than a little tall.
            EXPECT_LE(metrics.ascent() + metrics.descent(), c.height + 0.75) << c.face;
            EXPECT_GE(metrics.ascent() + metrics.descent(), c.height - 1.5) << c.face;
        }
        LOGFONT back{};
        EXPECT_EQ(font.GetLogFont(&back), static_cast<int>(sizeof(LOGFONT)));
        // The logical font keeps the face that was asked for. The substitute is seen only through
        // QtFontOf.
        EXPECT_STREQ(back.lfFaceName, c.face);
    }
    // A positive Arial height is the cell, taller than the characters.
    CFont cell;
    // The weight 560 lies between the named steps 500 and 600, so the check below fails if weights
    // are rounded to one of them.
    cell.CreateFont(16, 0, 0, 0, 560, FALSE, FALSE, 0, ANSI_CHARSET, 0, 0, 0, FF_SWISS, "Arial");
    EXPECT_LT(winui::QtFontOf(cell).pixelSize(), 16);
    EXPECT_EQ(winui::QtFontOf(cell).weight(), 560);

    CWnd top;
    ASSERT_TRUE(top.CreateEx(0, nullptr, "", WS_POPUP, CRect(0, 0, 50, 50), nullptr, 0));
    CFont font;
    // The size is in tenths of a point: 120 is 12 points, which at 96 dots per inch is 12 * 96 /
    // 72 = 16 pixels.
    font.CreatePointFont(120, "黑体");
    top.SetFont(&font);
    EXPECT_EQ(top.GetFont(), &font);
    EXPECT_EQ(winui::QtFontOf(*top.GetFont()).pixelSize(), 16);
}

}  // namespace

namespace {

// A window that paints its background in WM_ERASEBKGND alone, as the pages on a brush do.
class Erasing : public CWnd {
public:
    explicit Erasing(COLORREF colour) : colour_(colour) {}
    // Keeping all drawing in the erase step means that the colour returns only if the framework
    // asks for an erase. The tests below use this to find areas that were exposed but never
    // erased.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_ERASEBKGND) {
            CRect client;
            GetClientRect(&client);
            CDC::FromHandle(reinterpret_cast<HDC>(wParam))->FillSolidRect(&client, colour_);
            // TRUE reports the background as done, so no default brush is painted over it.
            return TRUE;
        }
        if (message == WM_PAINT) {
            // Creating the paint DC has the pending erase carried out and marks the window as
            // valid. Without it the window would stay invalid and go on receiving WM_PAINT.
            CPaintDC dc(this);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }

private:
    COLORREF colour_;
};

}  // namespace

namespace {

// Reads a pixel of its paint's DC before drawing over it, as drawing that reads the screen does.
class ReadingPainter : public CWnd {
public:
    // One entry for each WM_PAINT, in order, so its length also counts the paints.
    std::vector<COLORREF> seenBeforeDrawing;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_PAINT) {
            CPaintDC dc(this);
            // (10, 10) lies inside the square filled next, which runs from 5 to 25, so a buffer
            // still holding the last paint would give red here.
            seenBeforeDrawing.push_back(dc.GetPixel(10, 10));
            dc.FillSolidRect(5, 5, 20, 20, RGB(255, 0, 0));
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

}  // namespace

// A paint's DCs draw into a buffer the next paint of the window takes again, transparent
// again: nothing of the last paint is read back, and no buffer is made per paint.
TEST_F(WindowTest, APaintBufferIsKeptForTheNextPaintAndClearedOfTheLast) {
    ReadingPainter window;
    ASSERT_TRUE(window.CreateEx(0, nullptr, "Painter", WS_POPUP | WS_VISIBLE,
                                CRect(40, 40, 200, 160), nullptr, 0));
    // Lets the first paint happen before the count is taken, so the buffer made for it is not
    // charged to the repaints.
    winui::test::Pump();
    ASSERT_FALSE(window.seenBeforeDrawing.empty());
    const int made = winui::detail::PaintBuffersMade();
    for (int paint = 0; paint < 3; ++paint) {
        // FALSE asks for no erase, so a background fill cannot hide pixels left from the last
        // paint. UpdateWindow then paints at once instead of waiting for the message loop.
        window.Invalidate(FALSE);
        window.UpdateWindow();
    }
    EXPECT_EQ(winui::detail::PaintBuffersMade(), made) << "a buffer made for a repaint";
    // One first paint and three repaints make at least four readings. Without this check the loop
    // below could pass with nothing to compare.
    ASSERT_GE(window.seenBeforeDrawing.size(), 4u);
    for (std::size_t paint = 1; paint < window.seenBeforeDrawing.size(); ++paint) {
        EXPECT_EQ(window.seenBeforeDrawing[paint], window.seenBeforeDrawing[0])
            << "paint " << paint << " read what the last one drew";
    }
    // The clearing concerns the buffer only: what was painted still has to reach the window.
    EXPECT_EQ(winui::test::PixelAt(window.m_hWnd, 10, 10), QColor(255, 0, 0));
    window.DestroyWindow();
}

TEST_F(WindowTest, AHiddenChildLeavesNothingOnItsParent) {
    const QColor blue(0, 0, 255);
    const QColor red(255, 0, 0);
    // Both ways of hiding a window must expose the parent alike, so each runs on a fresh pair of
    // windows.
    for (bool bySetWindowPos : {false, true}) {
        Erasing parent(RGB(0, 0, 255));
        Erasing child(RGB(255, 0, 0));
        ASSERT_TRUE(parent.CreateEx(0, "AfxWnd", "parent", WS_POPUP | WS_VISIBLE, 0, 0, 200, 150,
                                    nullptr, nullptr));
        ASSERT_TRUE(child.CreateEx(0, "AfxWnd", "", WS_CHILD | WS_VISIBLE, CRect(20, 20, 120, 100),
                                   &parent, 1));
        // (50, 50) lies inside the child, which spans 20 to 120 across and 20 to 100 down. Seeing
        // red first proves that there is something to be left behind.
        ASSERT_EQ(winui::test::PixelAt(parent.m_hWnd, 50, 50), red);
        if (bySetWindowPos) {
            child.SetWindowPos(nullptr, 0, 0, 0, 0,
                               SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
        } else {
            child.ShowWindow(SW_HIDE);
        }
        EXPECT_EQ(winui::test::PixelAt(parent.m_hWnd, 50, 50), blue)
            << (bySetWindowPos ? "SetWindowPos" : "ShowWindow");
        // This point was never under the child, so it shows that the repaint did not disturb the
        // rest of the parent.
        EXPECT_EQ(winui::test::PixelAt(parent.m_hWnd, 150, 120), blue);
        child.DestroyWindow();
        parent.DestroyWindow();
    }
}

// Every way a child leaves an area of its parent gives that area back to the parent's
// background: what the parent paints in WM_ERASEBKGND shows there, never the child's pixels.
TEST_F(WindowTest, AnAreaAChildLeavesShowsItsParentAgain) {
    const QColor blue(0, 0, 255);
    const QColor red(255, 0, 0);
    struct Case {
        const char* name;
        // Performs one way of leaving. Afterwards the child may be moved, shrunk, hidden or
        // destroyed, but (50, 50) must no longer belong to it.
        std::function<void(CWnd& parent, CWnd& child)> leave;
    };
    const Case cases[] = {
        {"moved away",
         [](CWnd&, CWnd& child) {
             // The child keeps its 80x80 size and now starts at x = 120, clear of the tested
             // point.
             child.SetWindowPos(nullptr, 120, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
         }},
        {"made smaller", [](CWnd&, CWnd& child) { child.MoveWindow(20, 20, 10, 10); }},
        {"destroyed", [](CWnd&, CWnd& child) { child.DestroyWindow(); }},
        {"parent hidden and shown",
         [](CWnd& parent, CWnd& child) {
             parent.ShowWindow(SW_HIDE);
             // The child is hidden while its parent is hidden too, so nothing on the screen
             // changes at this moment. The area has to come right when the parent is shown again.
             child.ShowWindow(SW_HIDE);
             parent.ShowWindow(SW_SHOW);
         }},
    };
    for (const Case& c : cases) {
        Erasing parent(RGB(0, 0, 255));
        Erasing child(RGB(255, 0, 0));
        ASSERT_TRUE(parent.CreateEx(0, "AfxWnd", "parent", WS_POPUP | WS_VISIBLE, 0, 0, 200, 150,
                                    nullptr, nullptr));
        ASSERT_TRUE(child.CreateEx(0, "AfxWnd", "", WS_CHILD | WS_VISIBLE, CRect(20, 20, 100, 100),
                                   &parent, 1));
        ASSERT_EQ(winui::test::PixelAt(parent.m_hWnd, 50, 50), red) << c.name;
        c.leave(parent, child);
        EXPECT_EQ(winui::test::PixelAt(parent.m_hWnd, 50, 50), blue) << c.name;
        // One case has already destroyed the child, which leaves a null handle here.
        if (::IsWindow(child.m_hWnd)) {
            child.DestroyWindow();
        }
        parent.DestroyWindow();
    }
}

// A window that hides over another one's child (a pane over a pad's page) leaves that child
// its own background again, not only its parent.
TEST_F(WindowTest, AHiddenWindowLeavesNothingOnTheChildrenBeneathIt) {
    // Four colours tell the layers apart: at (50, 120) the cover lies over the page, the page over
    // the holder and the holder over the parent, while at (150, 120) only the parent is beneath
    // the cover.
    Erasing parent(RGB(0, 0, 255));
    Erasing holder(RGB(0, 0, 128));
    Erasing page(RGB(0, 255, 0));
    Erasing cover(RGB(255, 0, 0));
    ASSERT_TRUE(parent.CreateEx(0, "AfxWnd", "parent", WS_POPUP | WS_VISIBLE, 0, 0, 200, 150,
                                nullptr, nullptr));
    ASSERT_TRUE(
        holder.CreateEx(0, "AfxWnd", "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 150), &parent, 1));
    ASSERT_TRUE(
        page.CreateEx(0, "AfxWnd", "", WS_CHILD | WS_VISIBLE, CRect(0, 20, 100, 150), &holder, 2));
    ASSERT_TRUE(cover.CreateEx(0, "AfxWnd", "", WS_CHILD | WS_VISIBLE, CRect(0, 100, 200, 150),
                               &parent, 3));
    // The cover and the holder are siblings, so the cover must be above the holder in the z-order
    // to hide the page inside it.
    cover.SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ASSERT_EQ(winui::test::PixelAt(parent.m_hWnd, 50, 120), QColor(255, 0, 0));
    cover.ShowWindow(SW_HIDE);
    // Green is the page's own colour. Dark blue would mean that repainting stopped at the holder,
    // and blue that it stopped at the parent.
    EXPECT_EQ(winui::test::PixelAt(parent.m_hWnd, 50, 120), QColor(0, 255, 0));
    EXPECT_EQ(winui::test::PixelAt(parent.m_hWnd, 150, 120), QColor(0, 0, 255));
    cover.DestroyWindow();
    page.DestroyWindow();
    holder.DestroyWindow();
    parent.DestroyWindow();
}
