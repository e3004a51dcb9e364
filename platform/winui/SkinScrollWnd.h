#pragma once

// The skin scroll-bar kit: scroll bars drawn from a bitmap for lists and trees, in place of
// their own window scroll bars (which the kit hides).
//
// AttachSkinScroll(window, skin) puts a frame window (CSkinScrollWnd) of the window's size in
// its place, under the same parent, and moves the window into it. The frame shows a vertical
// bar along its right edge and a horizontal bar along its bottom edge, each only while the
// window's scroll information (SB_VERT, SB_HORZ) has a range beyond its page, and gives the
// window the rest; where both show, the corner cell fills the square between them. The bars
// follow the window's scroll information whenever it is set (every scroll, paint, resize and
// item change of a list or tree sets it) and drive the window with WM_VSCROLL and WM_HSCROLL
// (CSkinScrollBar). Notifications and commands the window sends to the frame go on to the
// original parent, unchanged. A second call for a window already wrapped only resizes the
// frame to the window's current window size when the owner resized the window (the frame keeps
// its place). The frame goes with its parent, or by itself once the wrapped window is
// destroyed, and shows and hides with the window.
//
// The skin, 144 x 48 pixels: nine columns of 16 x 16 cells, and three rows, the states of
// each part:
//
//   column:  0 up arrow      1 down arrow      2 left arrow   3 right arrow
//            4 vertical thumb (ends 4 pixels, the middle stretched along the thumb)
//            5 horizontal thumb (likewise)     6 track (stretched)
//            7 corner between the two bars     8 spare
//   row:     0 normal (0..15)  1 hot, the pointer over the part (16..31)
//            2 pressed, the button held on the part (32..47)
//
// Without a skin (a null bitmap) the bars are drawn in plain colours.

#include "winui/SkinScrollBar.h"
#include "winui/Wnd.h"

#include <QObject>
#include <QPointer>

class CSkinScrollWnd : public CWnd {
public:
    static constexpr int kCornerColumn = 7;

    CSkinScrollWnd() = default;

    // The frame of a wrapped window; nullptr for one not wrapped.
    static CSkinScrollWnd* FromWrapped(HWND window);

    HWND Wrapped() const { return wrapped_; }
    CSkinScrollBar& VerticalBar() { return vertical_; }
    CSkinScrollBar& HorizontalBar() { return horizontal_; }

    // Places the bars and the window for the window's scroll information now.
    void Layout();

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;

private:
    friend CSkinScrollWnd* AttachSkinScroll(CWnd* window, HBITMAP skin);
    BOOL Wrap(HWND window, HBITMAP skin);
    void ScheduleLayout();

    HWND wrapped_ = nullptr;
    HWND owner_ = nullptr;        // the window's original parent
    QPointer<QObject> follower_;  // on the window's widget, which owns it
    HBITMAP skin_ = nullptr;
    CSkinScrollBar vertical_;
    CSkinScrollBar horizontal_;
    CSize placed_;  // the size the last layout gave the window
    bool layoutPosted_ = false;
    bool showVertical_ = false;
    bool showHorizontal_ = false;
};

// Wraps window (a list or tree) in skinned scroll bars drawn from skin, or resizes the frame
// of a window wrapped before; the frame, nullptr when window has no window. The skin stays
// the caller's and must live as long as the frame.
CSkinScrollWnd* AttachSkinScroll(CWnd* window, HBITMAP skin);
