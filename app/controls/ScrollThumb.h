#pragma once

// What the two skinned scroll bars (CVScrollbar, CHScrollBar) share: the bar itself, with the
// axis as a parameter, the message it posts at every button release, and the thumb's
// arithmetic. A bar is 16 pixels thick with two 16-pixel arrows and a 34-pixel thumb that
// travels from 16 to length - 50, so the track used for the ratio is length - 66.
//
// A bar keeps no scroll state: it reads the scrolled window's scroll information to place its
// thumb and scrolls the window with WM_VSCROLL or WM_HSCROLL (line and page steps sent, thumb
// tracking posted after setting the position), and posts WM_SCROLL_DONE at every release. An
// arrow held down steps after 250 ms, then every 50 ms, and once more on release.

#include "winui/Static.h"
#include "winui/WinDef.h"
#include "winui/WinUser.h"

// Posted to the scrolled window (wParam 0, lParam 0) at every release of the left button on
// a bar.
constexpr UINT WM_SCROLL_DONE = WM_USER + 112;

namespace scroll_thumb {

constexpr int kArrow = 16;
constexpr int kThumb = 34;
constexpr int kThickness = 16;
constexpr int kTrackReserve = 2 * kArrow + kThumb;  // 66

// Track pixels per scroll unit; 0 for a limit of 0 or a bar too short for its parts.
double Ratio(int length, int limit);
// Keeps the thumb between the arrows; on a bar too short for its parts it rests at 16.
int Clamp(int thumb, int length);
// The thumb's leading edge for a scroll position.
int ThumbFor(int length, int position, int limit);
// The position a thumb at `thumb` stands for, within 0 to limit; 0 when the track has no
// length.
int PositionFor(int thumb, int length, int limit);

}  // namespace scroll_thumb

// The scroll limit (the largest reachable position) and position of a window's bar.
struct ScrollPlace {
    int position = 0;
    int limit = 0;
};
ScrollPlace ReadScrollPlace(HWND window, int bar);

// The skinned bar along one axis. The first arrow is the up or left one, the second the down
// or right one.
class CBitmapScrollBar : public CStatic {
public:
    enum class Axis { vertical, horizontal };
    // Skin bitmaps, normal and hot, of each part.
    struct Skin {
        UINT first;
        UINT firstHot;
        UINT second;
        UINT secondHot;
        UINT thumb;
        UINT thumbHot;
    };
    static constexpr UINT_PTR kRepeatTimer = 1;
    static constexpr UINT_PTR kFirstDelayTimer = 2;

    ~CBitmapScrollBar() override = default;

    // Places the thumb from the scrolled window's position and limit and repaints.
    void UpdateThumb();

    // The thumb's leading edge, 16 after construction.
    int ThumbPosition() const { return thumbPosition_; }

    // The window the bar serves; set by the owner before the first UpdateThumb, not owned.
    CWnd* m_pScrolledWindow = nullptr;

protected:
    CBitmapScrollBar(Axis axis, const Skin& skin) : axis_(axis), skin_(skin) {}

    // The skin bitmap `id` (nullptr when absent); tests give their own.
    virtual HBITMAP LoadSkin(UINT id);

    // Horizontal bar only: it hides itself while the window's limit is this or less.
    static constexpr int kHideLimit = 16;
    // Whether the scrolled window has the hidden horizontal bar's 16 pixels.
    bool ScrolledAtFullHeight() const { return scrolledAtFullHeight_; }

    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnTimer(UINT_PTR id);

    DECLARE_MESSAGE_MAP()

private:
    bool Vertical() const { return axis_ == Axis::vertical; }
    int Bar() const;
    UINT ScrollMessage() const;
    int Along(CPoint point) const { return Vertical() ? point.y : point.x; }
    // A rectangle `length` long from `start` along the bar, across its whole thickness.
    CRect Span(int start, int length) const;
    int Length() const;
    CRect FirstArrow() const;
    CRect SecondArrow() const;
    CRect Thumb() const;
    void Step(UINT code);
    void DrawPart(CDC* dc, const CRect& place, UINT bitmap);
    void Repaint();
    // Hides or shows a horizontal bar for the scrolled window's limit; true while shown.
    bool FollowLimit();
    void GrowScrolled(int pixels);
    HWND Scrolled() const;

    Axis axis_;
    Skin skin_;
    int thumbPosition_ = scroll_thumb::kArrow;
    double ratio_ = 0.0;
    bool firstPressed_ = false;
    bool secondPressed_ = false;
    bool dragging_ = false;
    bool firstHot_ = false;
    bool secondHot_ = false;
    bool thumbHot_ = false;
    bool scrolledAtFullHeight_ = true;
};
