/*
 * Turns presses, drags and timer ticks into WM_VSCROLL messages for the scrolled window and paints
 * the bar to match. The scroll position lives in that window: UpdateThumb reads it back after a
 * step, and a drag writes it. OnLButtonDown sets the pressed and dragging flags, OnTimer and
 * OnMouseMove act on them, and OnLButtonUp finishes the action and clears them.
 */
#include "controls/VScrollbar.h"

#include "controls/SkinBitmaps.h"

#include "winui/DC.h"
#include "winui/MessageMap.h"
#include "winui/ScrollBar.h"
#include "winui/User32.h"

using namespace scroll_thumb;

BEGIN_MESSAGE_MAP(CVScrollbar, CStatic)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_TIMER()
END_MESSAGE_MAP()

HBITMAP CVScrollbar::LoadSkin(UINT id) {
    return SkinBitmap(id);
}

HWND CVScrollbar::Scrolled() const {
    return m_pScrolledWindow != nullptr ? m_pScrolledWindow->m_hWnd : nullptr;
}

int CVScrollbar::Length() const {
    CRect client;
    GetClientRect(&client);
    return client.Height();
}

CRect CVScrollbar::FirstArrow() const {
    return CRect(0, 0, kThickness, kArrow);
}

CRect CVScrollbar::SecondArrow() const {
    const int length = Length();
    return CRect(0, length - kArrow, kThickness, length);
}

CRect CVScrollbar::Thumb() const {
    return CRect(0, thumbPosition_, kThickness, thumbPosition_ + kThumb);
}

// Measures the bar and reads the window's position anew, so it also picks up a resize or a scroll
// made elsewhere.
void CVScrollbar::UpdateThumb() {
    const ScrollPlace place = ReadScrollPlace(Scrolled(), SB_VERT);
    const int length = Length();
    ratio_ = Ratio(length, place.limit);
    thumbPosition_ = ThumbFor(length, place.position, place.limit);
    Repaint();
}

void CVScrollbar::Repaint() {
    if (m_hWnd != nullptr) {
        // No background erase is needed, because Draw fills the whole client area.
        Invalidate(FALSE);
    }
}

// The message is sent, not posted, so the window has scrolled by the time UpdateThumb reads its
// position.
void CVScrollbar::Step(UINT code) {
    if (Scrolled() != nullptr) {
        ::SendMessage(Scrolled(), WM_VSCROLL, code, 0);
    }
    UpdateThumb();
}

void CVScrollbar::DrawPart(CDC* dc, const CRect& place, UINT bitmap) {
    HBITMAP image = LoadSkin(bitmap);
    if (image == nullptr) {
        dc->FillSolidRect(&place, RGB(130, 130, 140));  // plain, until the skin is there
        return;
    }
    // Source and target sizes are equal, so the image is copied unscaled and anything beyond the
    // part's size is cut off.
    StretchSkinBitmap(dc->m_hDC, place.left, place.top, place.Width(), place.Height(), image, 0, 0,
                      place.Width(), place.Height());
}

void CVScrollbar::Draw(CDC* dc) {
    CRect client;
    GetClientRect(&client);
    dc->FillSolidRect(&client, RGB(82, 82, 90));
    DrawPart(dc, FirstArrow(), firstHot_ ? kUpHotBitmap : kUpBitmap);
    DrawPart(dc, SecondArrow(), secondHot_ ? kDownHotBitmap : kDownBitmap);
    // A limit of 0 leaves nothing to scroll, so just the arrows are drawn.
    if (ReadScrollPlace(Scrolled(), SB_VERT).limit != 0) {
        DrawPart(dc, Thumb(), thumbHot_ ? kThumbHotBitmap : kThumbBitmap);
    }
}

void CVScrollbar::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    CMemDC memory(&dc, &client);
    Draw(&memory);
}

void CVScrollbar::OnLButtonDown(UINT flags, CPoint point) {
    // Capture keeps the moves and the release coming when the pointer leaves the narrow bar.
    SetCapture();
    if (Thumb().PtInRect(point)) {
        dragging_ = true;
    }
    if (SecondArrow().PtInRect(point)) {
        secondPressed_ = true;
        // The first tick comes after 250 ms and starts a 50 ms repeat. Holding for about 400 ms
        // gives some three steps, and the release over the arrow adds one; a quick click gets only
        // the step of the release.
        SetTimer(kFirstDelayTimer, 250);
    } else if (FirstArrow().PtInRect(point)) {
        firstPressed_ = true;
        SetTimer(kFirstDelayTimer, 250);
    }
    CStatic::OnLButtonDown(flags, point);
}

void CVScrollbar::OnTimer(UINT_PTR id) {
    if (id == kFirstDelayTimer) {
        if (firstPressed_ || secondPressed_) {
            KillTimer(kFirstDelayTimer);
            SetTimer(kRepeatTimer, 50);
        }
    } else if (id == kRepeatTimer) {
        if (secondPressed_) {
            Step(SB_LINEDOWN);
        } else if (firstPressed_) {
            Step(SB_LINEUP);
        }
    }
}

void CVScrollbar::OnMouseMove(UINT flags, CPoint point) {
    const int length = Length();
    if (dragging_) {
        const ScrollPlace place = ReadScrollPlace(Scrolled(), SB_VERT);
        // The thumb's top is kept 17 pixels above the pointer: y 60 asks for 43 before clamping.
        thumbPosition_ = Clamp(point.y - 17, length);
        const int position = PositionFor(thumbPosition_, length, place.limit);
        // The full position is stored first because the message carries only its low 16 bits:
        // 70000 would arrive as 4464.
        if (Scrolled() != nullptr) {
            ::SetScrollPos(Scrolled(), SB_VERT, position, TRUE);
            ::PostMessage(Scrolled(), WM_VSCROLL,
                          (static_cast<WPARAM>(position & 0xFFFF) << 16) | SB_THUMBTRACK, 0);
        }
        thumbPosition_ = Clamp(thumbPosition_, length);
        thumbHot_ = true;
        Repaint();
        return;
    }
    // Holding the capture while a part is hot means the move off the bar is still reported, and
    // that move restores the normal image.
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

void CVScrollbar::OnLButtonUp(UINT flags, CPoint point) {
    // Refreshes the thumb first, so the tests below use the window's current position.
    UpdateThumb();
    KillTimer(kRepeatTimer);
    KillTimer(kFirstDelayTimer);
    ::ReleaseCapture();
    // Stays true only when the release neither completed an arrow press nor fell on the thumb.
    // Such a release scrolls a page unless it ends a drag.
    bool trackClick = true;
    if (FirstArrow().PtInRect(point) && firstPressed_) {
        Step(SB_LINEUP);
        trackClick = false;
    } else if (SecondArrow().PtInRect(point) && secondPressed_) {
        Step(SB_LINEDOWN);
        trackClick = false;
    }
    if (Thumb().PtInRect(point)) {
        trackClick = false;
    } else {
        thumbHot_ = false;
    }
    if (trackClick && !dragging_) {
        // The thumb itself is excluded above, so comparing with its top is enough: y 50 with the
        // thumb at 80 pages up.
        Step(point.y > thumbPosition_ ? SB_PAGEDOWN : SB_PAGEUP);
    }
    Repaint();
    // After a drag the window is repainted at once, before it is told that scrolling is done.
    if (dragging_ && m_pScrolledWindow != nullptr) {
        m_pScrolledWindow->RedrawWindow(nullptr, nullptr,
                                        RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
    // Cleared last, since the decisions above depend on these flags.
    dragging_ = false;
    firstPressed_ = false;
    secondPressed_ = false;
    if (Scrolled() != nullptr) {
        ::PostMessage(Scrolled(), WM_SCROLL_DONE, 0, 0);
    }
    CStatic::OnLButtonUp(flags, point);
}
