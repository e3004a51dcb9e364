/*
 * Draws a scroll bar from bitmaps and keeps it in step with another window's scroll state.
 * UpdateThumb reads that state through ReadScrollPlace and turns it into a thumb place; mouse
 * input goes the other way, as scroll messages to m_pScrolledWindow. Press flags set in
 * OnLButtonDown steer the repeat timers and the release, and OnLButtonUp clears them near its end.
 * A horizontal bar also hides itself and resizes the scrolled window when there is little to
 * scroll.
 */
#include "controls/ScrollThumb.h"

#include "controls/SkinBitmaps.h"

#include "winui/DC.h"
#include "winui/MessageMap.h"
#include "winui/ScrollBar.h"
#include "winui/User32.h"

#include <algorithm>

namespace scroll_thumb {

// Pixels of thumb travel per unit of position: a track of 200 and a limit of 50 give 4. With no
// range or no room it is 0, which leaves the thumb at the first arrow and avoids dividing by zero.
double Ratio(int length, int limit) {
    const int track = length - kTrackReserve;
    if (limit <= 0 || track <= 0) {
        return 0.0;
    }
    return static_cast<double>(track) / limit;
}

// The near end is applied last, so in a bar too short for arrows and thumb the thumb sits right
// after the first arrow.
int Clamp(int thumb, int length) {
    if (thumb + kThumb > length - kArrow) {
        thumb = length - kArrow - kThumb;
    }
    return std::max(thumb, kArrow);
}

int ThumbFor(int length, int position, int limit) {
    return Clamp(static_cast<int>(Ratio(length, limit) * position) + kArrow, length);
}

// The reverse of ThumbFor: 45 pixels past the arrow on a track of 200 with limit 50 is 0.225 * 50
// = 11.25, cut to 11. The clamp holds a thumb outside the track to 0 or the limit.
int PositionFor(int thumb, int length, int limit) {
    const int track = length - kTrackReserve;
    if (track <= 0 || limit <= 0) {
        return 0;
    }
    const double share = static_cast<double>(thumb - kArrow) / track;
    return std::clamp(static_cast<int>(share * limit), 0, limit);
}

}  // namespace scroll_thumb

ScrollPlace ReadScrollPlace(HWND window, int bar) {
    ScrollPlace place;
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    if (window == nullptr || !::GetScrollInfo(window, bar, &info)) {
        return place;
    }
    const int page = static_cast<int>(info.nPage);
    // The last position that still fills a page: maximum 99 with page 10 gives 90, with page 0
    // gives 99. Content that fits in one page gives the minimum.
    place.limit = std::max(info.nMin, info.nMax - std::max(page - 1, 0));
    place.position = info.nPos;
    return place;
}

BEGIN_MESSAGE_MAP(CBitmapScrollBar, CStatic)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_TIMER()
END_MESSAGE_MAP()

using namespace scroll_thumb;

// One set of step codes serves both axes.
static_assert(SB_LINEUP == SB_LINELEFT && SB_LINEDOWN == SB_LINERIGHT);
static_assert(SB_PAGEUP == SB_PAGELEFT && SB_PAGEDOWN == SB_PAGERIGHT);

HBITMAP CBitmapScrollBar::LoadSkin(UINT id) {
    return SkinBitmap(id);
}

HWND CBitmapScrollBar::Scrolled() const {
    return m_pScrolledWindow != nullptr ? m_pScrolledWindow->m_hWnd : nullptr;
}

int CBitmapScrollBar::Bar() const {
    return Vertical() ? SB_VERT : SB_HORZ;
}

UINT CBitmapScrollBar::ScrollMessage() const {
    return Vertical() ? WM_VSCROLL : WM_HSCROLL;
}

int CBitmapScrollBar::Length() const {
    CRect client;
    GetClientRect(&client);
    return Vertical() ? client.Height() : client.Width();
}

// The arrows and the thumb are laid out through this: start runs along the bar and the thickness
// across it, so one set of calculations serves both directions.
CRect CBitmapScrollBar::Span(int start, int length) const {
    return Vertical() ? CRect(0, start, kThickness, start + length)
                      : CRect(start, 0, start + length, kThickness);
}

CRect CBitmapScrollBar::FirstArrow() const {
    return Span(0, kArrow);
}

CRect CBitmapScrollBar::SecondArrow() const {
    return Span(Length() - kArrow, kArrow);
}

CRect CBitmapScrollBar::Thumb() const {
    return Span(thumbPosition_, kThumb);
}

void CBitmapScrollBar::UpdateThumb() {
    const ScrollPlace place = ReadScrollPlace(Scrolled(), Bar());
    const int length = Length();
    ratio_ = Ratio(length, place.limit);
    thumbPosition_ = ThumbFor(length, place.position, place.limit);
    Repaint();
}

void CBitmapScrollBar::GrowScrolled(int pixels) {
    CRect rect;
    m_pScrolledWindow->GetWindowRect(&rect);
    m_pScrolledWindow->SetWindowPos(nullptr, 0, 0, rect.Width(), rect.Height() + pixels,
                                    SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool CBitmapScrollBar::FollowLimit() {
    // Only the horizontal bar gives way; the vertical one always stands.
    if (Vertical() || m_pScrolledWindow == nullptr || m_pScrolledWindow->m_hWnd == nullptr) {
        return true;
    }
    const ScrollPlace place = ReadScrollPlace(Scrolled(), SB_HORZ);
    if (place.limit <= kHideLimit) {
        if ((GetStyle() & WS_VISIBLE) != 0) {
            ShowWindow(SW_HIDE);
        }
        // The flag makes the window grow once per hiding; without it each repaint would add
        // kThickness again.
        if (!scrolledAtFullHeight_) {
            GrowScrolled(kThickness);
            scrolledAtFullHeight_ = true;
        }
        return false;
    }
    if ((GetStyle() & WS_VISIBLE) == 0) {
        ShowWindow(SW_SHOW);
    }
    if (scrolledAtFullHeight_) {
        GrowScrolled(-kThickness);
        scrolledAtFullHeight_ = false;
    }
    return true;
}

void CBitmapScrollBar::Repaint() {
    // A hidden bar gets no paint, so the limit is followed here as well as in the paint.
    if (m_hWnd != nullptr && FollowLimit()) {
        Invalidate(FALSE);
    }
}

// SendMessage returns after the window has handled the step, so UpdateThumb reads the new
// position.
void CBitmapScrollBar::Step(UINT code) {
    if (Scrolled() != nullptr) {
        ::SendMessage(Scrolled(), ScrollMessage(), code, 0);
    }
    UpdateThumb();
}

void CBitmapScrollBar::DrawPart(CDC* dc, const CRect& place, UINT bitmap) {
    HBITMAP image = LoadSkin(bitmap);
    if (image == nullptr) {
        dc->FillSolidRect(&place, RGB(130, 130, 140));  // plain, until the skin is there
        return;
    }
    StretchSkinBitmap(dc->m_hDC, place.left, place.top, place.Width(), place.Height(), image, 0, 0,
                      place.Width(), place.Height());
}

void CBitmapScrollBar::OnPaint() {
    // Constructed before the early return below, so that the update region is validated even when
    // nothing is drawn; otherwise WM_PAINT would keep coming.
    CPaintDC dc(this);
    if (!FollowLimit()) {
        return;
    }
    CRect client;
    GetClientRect(&client);
    CMemDC memory(&dc, &client);
    memory.FillSolidRect(&client, RGB(82, 82, 90));
    DrawPart(&memory, FirstArrow(), firstHot_ ? skin_.firstHot : skin_.first);
    DrawPart(&memory, SecondArrow(), secondHot_ ? skin_.secondHot : skin_.second);
    // A shown horizontal bar always has a limit above 16; the vertical one may have none.
    if (!Vertical() || ReadScrollPlace(Scrolled(), SB_VERT).limit != 0) {
        DrawPart(&memory, Thumb(), thumbHot_ ? skin_.thumbHot : skin_.thumb);
    }
}

void CBitmapScrollBar::OnLButtonDown(UINT flags, CPoint point) {
    SetCapture();
    if (Thumb().PtInRect(point)) {
        dragging_ = true;
    }
    const bool inSecond = SecondArrow().PtInRect(point);
    if (inSecond) {
        secondPressed_ = true;
        SetTimer(kFirstDelayTimer, 250);
    }
    // The vertical bar looks at the first arrow only off the second; the horizontal at both.
    if ((!inSecond || !Vertical()) && FirstArrow().PtInRect(point)) {
        firstPressed_ = true;
        SetTimer(kFirstDelayTimer, 250);
    }
    CStatic::OnLButtonDown(flags, point);
}

void CBitmapScrollBar::OnTimer(UINT_PTR id) {
    if (id == kFirstDelayTimer) {
        if (firstPressed_ || secondPressed_) {
            // The first delay of 250 ms fires once and hands over to steps every 50 ms while an
            // arrow stays pressed.
            KillTimer(kFirstDelayTimer);
            SetTimer(kRepeatTimer, 50);
        }
    } else if (id == kRepeatTimer) {
        if (secondPressed_) {
            Step(SB_LINEDOWN);
        }
        // With both arrows held the vertical bar steps once, the horizontal one for each.
        if (firstPressed_ && (!secondPressed_ || !Vertical())) {
            Step(SB_LINEUP);
        }
    }
}

void CBitmapScrollBar::OnMouseMove(UINT flags, CPoint point) {
    const int length = Length();
    if (dragging_) {
        const ScrollPlace place = ReadScrollPlace(Scrolled(), Bar());
        thumbPosition_ = Clamp(Along(point) - 17, length);
        const int position = PositionFor(thumbPosition_, length, place.limit);
        // The scrolled window's bar gets the full position first; the message has room for its low
        // 16 bits only. Posting lets the drag go on without waiting for the window to scroll.
        if (Scrolled() != nullptr) {
            ::SetScrollPos(Scrolled(), Bar(), position, TRUE);
            ::PostMessage(Scrolled(), ScrollMessage(),
                          (static_cast<WPARAM>(position & 0xFFFF) << 16) | SB_THUMBTRACK, 0);
        }
        thumbPosition_ = Clamp(thumbPosition_, length);
        thumbHot_ = true;
        // Repaint, not UpdateThumb: the thumb stays with the pointer instead of jumping to the
        // pixel of the rounded position.
        Repaint();
        return;
    }
    auto hover = [&](const CRect& part, bool& hot) {
        if (part.PtInRect(point)) {
            // Capture keeps the moves coming after the pointer leaves the bar; without them the
            // part would stay hot.
            SetCapture();
            hot = true;
            Repaint();
        } else if (hot) {
            ::ReleaseCapture();
            hot = false;
            Repaint();
        }
    };
    hover(FirstArrow(), firstHot_);
    hover(SecondArrow(), secondHot_);
    hover(Thumb(), thumbHot_);
    CStatic::OnMouseMove(flags, point);
}

void CBitmapScrollBar::OnLButtonUp(UINT flags, CPoint point) {
    // Done first, so the hit tests below see the thumb where the scrolled window's position puts
    // it.
    UpdateThumb();
    KillTimer(kRepeatTimer);
    KillTimer(kFirstDelayTimer);
    ::ReleaseCapture();
    bool trackClick = true;
    if (Vertical()) {
        // The vertical bar steps for the arrow that was pressed only.
        if (FirstArrow().PtInRect(point) && firstPressed_) {
            Step(SB_LINEUP);
            trackClick = false;
        } else if (SecondArrow().PtInRect(point) && secondPressed_) {
            Step(SB_LINEDOWN);
            trackClick = false;
        }
    } else {
        // The horizontal bar steps for the arrow it is released on, pressed or not.
        if (FirstArrow().PtInRect(point)) {
            Step(SB_LINELEFT);
            trackClick = false;
        }
        if (SecondArrow().PtInRect(point)) {
            Step(SB_LINERIGHT);
            trackClick = false;
        }
    }
    if (Thumb().PtInRect(point)) {
        trackClick = false;
    } else if (Vertical()) {
        thumbHot_ = false;
    }
    // A release off the arrows and the thumb, with no drag, pages: forward when it is beyond the
    // thumb's start, back when before it.
    if (trackClick && !dragging_) {
        Step(Along(point) > thumbPosition_ ? SB_PAGEDOWN : SB_PAGEUP);
    }
    if (Vertical()) {
        Repaint();
        if (dragging_ && m_pScrolledWindow != nullptr) {
            m_pScrolledWindow->RedrawWindow(nullptr, nullptr,
                                            RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        }
    }
    // Cleared only now, since the arrow, page and redraw decisions above read them.
    dragging_ = false;
    firstPressed_ = false;
    secondPressed_ = false;
    // Posted after the steps, so it queues behind thumb messages still waiting from a drag.
    if (Scrolled() != nullptr) {
        ::PostMessage(Scrolled(), WM_SCROLL_DONE, 0, 0);
    }
    CStatic::OnLButtonUp(flags, point);
}
