/*
 * Runs a skinned scroll bar that drives the horizontal scrolling of another window. Clicks and
 * drags are passed on as WM_HSCROLL, and the thumb is then placed from the position read back from
 * that window, so the window owns the position and the bar mirrors it. Paints and repaint requests
 * both check the scroll limit first, which may hide or show the bar and resize the scrolled
 * window. The press and drag flags last from button down to button up, while the hot flags follow
 * the pointer.
 */
#include "controls/HScrollBar.h"

#include "controls/SkinBitmaps.h"

#include "winui/DC.h"
#include "winui/MessageMap.h"
#include "winui/ScrollBar.h"
#include "winui/User32.h"

using namespace scroll_thumb;

BEGIN_MESSAGE_MAP(CHScrollBar, CStatic)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_TIMER()
END_MESSAGE_MAP()

HBITMAP CHScrollBar::LoadSkin(UINT id) {
    return SkinBitmap(id);
}

HWND CHScrollBar::Scrolled() const {
    // Null both when no window is attached and when the attached one has no handle, so callers
    // need one test for the two cases.
    return m_pScrolledWindow != nullptr ? m_pScrolledWindow->m_hWnd : nullptr;
}

int CHScrollBar::Length() const {
    CRect client;
    GetClientRect(&client);
    return client.Width();
}

CRect CHScrollBar::FirstArrow() const {
    return CRect(0, 0, kArrow, kThickness);
}

CRect CHScrollBar::SecondArrow() const {
    const int length = Length();
    return CRect(length - kArrow, 0, length, kThickness);
}

CRect CHScrollBar::Thumb() const {
    return CRect(thumbPosition_, 0, thumbPosition_ + kThumb, kThickness);
}

void CHScrollBar::UpdateThumb() {
    const ScrollPlace place = ReadScrollPlace(Scrolled(), SB_HORZ);
    const int length = Length();
    // The ratio and the thumb place come from the same length and limit, so they stay consistent
    // when either changes.
    ratio_ = Ratio(length, place.limit);
    thumbPosition_ = ThumbFor(length, place.position, place.limit);
    Repaint();
}

void CHScrollBar::GrowScrolled(int pixels) {
    CRect rect;
    m_pScrolledWindow->GetWindowRect(&rect);
    // SWP_NOMOVE keeps the top left corner, so just the bottom edge moves; a negative count
    // shrinks the window. The caller must have checked that the window exists.
    m_pScrolledWindow->SetWindowPos(nullptr, 0, 0, rect.Width(), rect.Height() + pixels,
                                    SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Returns whether the bar should be drawn. Without a scrolled window it returns true and leaves
// visibility as it is.
bool CHScrollBar::FollowLimit() {
    if (m_pScrolledWindow == nullptr || m_pScrolledWindow->m_hWnd == nullptr) {
        return true;
    }
    const ScrollPlace place = ReadScrollPlace(Scrolled(), SB_HORZ);
    if (place.limit <= kHideLimit) {
        if ((GetStyle() & WS_VISIBLE) != 0) {
            ShowWindow(SW_HIDE);
        }
        // The flag limits the resize to once per change of state. This method runs on every paint
        // and repaint, and without the flag the window would grow by kThickness each time.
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

void CHScrollBar::Repaint() {
    // A hidden bar gets no paint, so the limit is followed here as well as in the paint.
    if (m_hWnd != nullptr && FollowLimit()) {
        Invalidate(FALSE);
    }
}

void CHScrollBar::Step(UINT code) {
    // SendMessage returns after the window has handled the step, so UpdateThumb reads the new
    // position.
    if (Scrolled() != nullptr) {
        ::SendMessage(Scrolled(), WM_HSCROLL, code, 0);
    }
    UpdateThumb();
}

void CHScrollBar::DrawPart(CDC* dc, const CRect& place, UINT bitmap) {
    HBITMAP image = LoadSkin(bitmap);
    if (image == nullptr) {
        dc->FillSolidRect(&place, RGB(130, 130, 140));  // plain, until the skin is there
        return;
    }
    StretchSkinBitmap(dc->m_hDC, place.left, place.top, place.Width(), place.Height(), image, 0, 0,
                      place.Width(), place.Height());
}

void CHScrollBar::OnPaint() {
    // The paint DC is created before the early return because creating it validates the window;
    // otherwise WM_PAINT would keep coming.
    CPaintDC dc(this);
    if (!FollowLimit()) {
        return;
    }
    CRect client;
    GetClientRect(&client);
    // Declared after dc, so it is destroyed first, while the DC it was made from still exists.
    CMemDC memory(&dc, &client);
    memory.FillSolidRect(&client, RGB(82, 82, 90));
    DrawPart(&memory, FirstArrow(), firstHot_ ? kLeftHotBitmap : kLeftBitmap);
    DrawPart(&memory, SecondArrow(), secondHot_ ? kRightHotBitmap : kRightBitmap);
    DrawPart(&memory, Thumb(), thumbHot_ ? kThumbHotBitmap : kThumbBitmap);
}

void CHScrollBar::OnLButtonDown(UINT flags, CPoint point) {
    // Capture keeps the moves and the button release coming here after the pointer leaves the bar.
    SetCapture();
    if (Thumb().PtInRect(point)) {
        dragging_ = true;
    }
    if (SecondArrow().PtInRect(point)) {
        secondPressed_ = true;
        // A held arrow waits 250 ms and then steps every 50 ms, so a one second press gives about
        // 15 timer steps.
        SetTimer(kFirstDelayTimer, 250);
    }
    if (FirstArrow().PtInRect(point)) {
        firstPressed_ = true;
        SetTimer(kFirstDelayTimer, 250);
    }
    CStatic::OnLButtonDown(flags, point);
}

void CHScrollBar::OnTimer(UINT_PTR id) {
    if (id == kFirstDelayTimer) {
        if (firstPressed_ || secondPressed_) {
            // Timers repeat until killed, so the delay timer is stopped here to make it fire once
            // per press.
            KillTimer(kFirstDelayTimer);
            SetTimer(kRepeatTimer, 50);
        }
    } else if (id == kRepeatTimer) {
        if (secondPressed_) {
            Step(SB_LINERIGHT);
        }
        if (firstPressed_) {
            Step(SB_LINELEFT);
        }
    }
}

void CHScrollBar::OnMouseMove(UINT flags, CPoint point) {
    const int length = Length();
    if (dragging_) {
        const ScrollPlace place = ReadScrollPlace(Scrolled(), SB_HORZ);
        // The thumb's left edge goes 17 pixels left of the pointer, then into the allowed range: a
        // pointer at x = 100 asks for 83.
        thumbPosition_ = Clamp(point.x - 17, length);
        const int position = PositionFor(thumbPosition_, length, place.limit);
        // The position is set before the message is posted, as the message carries just its low 16
        // bits: 70000 would travel as 4464.
        if (Scrolled() != nullptr) {
            ::SetScrollPos(Scrolled(), SB_HORZ, position, TRUE);
            ::PostMessage(Scrolled(), WM_HSCROLL,
                          (static_cast<WPARAM>(position & 0xFFFF) << 16) | SB_THUMBTRACK, 0);
        }
        thumbPosition_ = Clamp(thumbPosition_, length);
        thumbHot_ = true;
        Repaint();
        return;
    }
    // Capture is taken while a part is hot because the bar would otherwise get no move once the
    // pointer is outside, and the part would stay hot.
    auto hover = [&](const CRect& part, bool& hot) {
        if (part.PtInRect(point)) {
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

void CHScrollBar::OnLButtonUp(UINT flags, CPoint point) {
    // The thumb place is refreshed first, since the hit tests below compare the pointer with it.
    UpdateThumb();
    KillTimer(kRepeatTimer);
    KillTimer(kFirstDelayTimer);
    ::ReleaseCapture();
    bool trackClick = true;
    if (FirstArrow().PtInRect(point)) {
        // A click shorter than the first delay gets its single step here, as the timers have not
        // stepped yet.
        Step(SB_LINELEFT);
        trackClick = false;
    }
    if (SecondArrow().PtInRect(point)) {
        Step(SB_LINERIGHT);
        trackClick = false;
    }
    if (Thumb().PtInRect(point)) {
        trackClick = false;
    }
    // dragging_ is still set at this point, so a drag released beside the thumb does not also
    // scroll by a page.
    if (trackClick && !dragging_) {
        Step(point.x > thumbPosition_ ? SB_PAGERIGHT : SB_PAGELEFT);
    }
    dragging_ = false;
    firstPressed_ = false;
    secondPressed_ = false;
    // Posted after the steps above were sent, so the window handles it when its scrolling for this
    // click is finished.
    if (Scrolled() != nullptr) {
        ::PostMessage(Scrolled(), WM_SCROLL_DONE, 0, 0);
    }
    CStatic::OnLButtonUp(flags, point);
}
