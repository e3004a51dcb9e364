/*
 * Turns mouse input into scroll requests for another window and paints from whatever scroll
 * information that window reports at that moment. ReadTrack converts range, page and position into
 * pixels, and painting, hit testing and dragging all build on it, so they agree about where the
 * thumb is. A button press stores the hit part in pressed_, which then steers the timers, the drag
 * and the pressed look until OnButtonUp clears it. Requests are sent, not posted, so the served
 * window has handled one before the bar is invalidated; the thumb moves only if that window
 * updated its own scroll information.
 */
#include "winui/SkinScrollBar.h"

#include "winui/CommCtrl.h"
#include "winui/DC.h"
#include "winui/ScrollBar.h"
#include "winui/User32.h"
#include "winui/detail/ScrollWatch.h"

#include <algorithm>
#include <cstdint>

namespace {

// A held arrow or track runs the delay timer once and then the repeat timer, so the two need
// different ids within this window.
constexpr UINT_PTR kRepeatTimer = 1;
constexpr UINT_PTR kDelayTimer = 2;
constexpr UINT kFirstDelayMs = 250;
constexpr UINT kRepeatMs = 50;

// The columns of the skin (16 pixels each) and its rows.
constexpr int kUp = 0;
constexpr int kDown = 1;
constexpr int kLeft = 2;
constexpr int kRight = 3;
constexpr int kVerticalThumb = 4;
constexpr int kHorizontalThumb = 5;
constexpr int kTrack = 6;
// Rows of the skin. A cell starts at 16 times its column and row, so the pressed vertical thumb
// (column 4, row 2) is read from x 64, y 32.
constexpr int kNormal = 0;
constexpr int kHot = 1;
constexpr int kPressed = 2;
constexpr int kCell = 16;
constexpr int kThumbCap = 4;  // thumb ends kept unstretched

}  // namespace

// The bar starts hidden, since the style lacks WS_VISIBLE, and whoever creates it must show it.
// The fields are set before CreateEx so that messages arriving during creation already find them.
// The bitmap is used but not deleted here, so it has to outlive the bar; a null one selects the
// plain look.
BOOL CSkinScrollBar::Create(CWnd* parent, const RECT& rect, HWND window, int bar, HBITMAP skin) {
    window_ = window;
    bar_ = bar;
    skin_ = skin;
    return CreateEx(0, "AfxWnd", nullptr, WS_CHILD, rect, parent, 0);
}

int CSkinScrollBar::Length() const {
    CRect client;
    GetClientRect(&client);
    return bar_ == SB_VERT ? client.Height() : client.Width();
}

// Computes the bar's geometry afresh on each call. With range 0 to 99, page 10 and a bar 232
// pixels long, limit is 90, length is 200 and thumb is 200 * 10 / 100 = 20. A thumb of 0 means
// there is nothing to drag, and callers test for it before they divide.
CSkinScrollBar::Track CSkinScrollBar::ReadTrack() const {
    Track track;
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    if (window_ == nullptr || !::GetScrollInfo(window_, bar_, &info)) {
        return track;
    }
    const int page = static_cast<int>(info.nPage);
    // Widened before subtracting, because a range covering most of the int values would overflow
    // an int.
    const std::int64_t span = static_cast<std::int64_t>(info.nMax) - info.nMin + 1;
    track.minimum = info.nMin;
    // The last page starts page - 1 before the maximum. The outer max keeps limit from falling
    // below the minimum when the page exceeds the range, which std::clamp on the next line
    // requires.
    track.limit = std::max(info.nMin, info.nMax - std::max(page - 1, 0));
    track.position = std::clamp(info.nPos, track.minimum, track.limit);
    track.length = std::max(0, Length() - 2 * kCell);
    // The page covers the whole range, so thumb stays 0. This exit also keeps the division below
    // away from a zero span.
    if (span <= 0 || track.limit == track.minimum) {
        return track;
    }
    // A window that reports no page still gets a thumb, sized as if one unit were visible.
    const std::int64_t visible = page > 0 ? page : 1;
    const auto proportional = static_cast<int>(track.length * visible / span);
    // The minimum keeps the thumb large enough to grab in long ranges; the outer min wins on a
    // very short bar, so the thumb never exceeds the track.
    track.thumb = std::min(track.length, std::max(kMinimumThumb, proportional));
    return track;
}

CRect CSkinScrollBar::ThumbRect() const {
    const Track track = ReadTrack();
    if (track.thumb == 0) {
        return CRect(0, 0, 0, 0);
    }
    // The thumb's leading edge moves over the track length less its own length. With length 200,
    // thumb 20 and limit 90, position 45 gives 16 + 180 * 45 / 90 = 106. The range cannot be 0
    // here, because ReadTrack leaves thumb at 0 in that case.
    const std::int64_t travel = track.length - track.thumb;
    const std::int64_t range = track.limit - track.minimum;
    const int leading = kCell + static_cast<int>(travel * (track.position - track.minimum) / range);
    return bar_ == SB_VERT ? CRect(0, leading, kThickness, leading + track.thumb)
                           : CRect(leading, 0, leading + track.thumb, kThickness);
}

// The inverse of ThumbRect: with the same numbers, pixel 106 gives offset 90 and (90 * 90 + 90) /
// 180 = 45. Pixels beyond either end are clamped, so dragging past the bar stops at the first or
// last position.
int CSkinScrollBar::PositionAtThumb(int pixel) const {
    const Track track = ReadTrack();
    const int travel = track.length - track.thumb;
    if (track.thumb == 0 || travel <= 0) {
        return track.minimum;
    }
    const int offset = std::clamp(pixel - kCell, 0, travel);
    const std::int64_t range = track.limit - track.minimum;
    // Rounded, so that every position can be reached by a drag.
    return track.minimum + static_cast<int>((offset * range + travel / 2) / travel);
}

CSkinScrollBar::Part CSkinScrollBar::PartAt(POINT point) const {
    CRect client;
    GetClientRect(&client);
    if (!client.PtInRect(point)) {
        return Part::None;
    }
    const int along = bar_ == SB_VERT ? point.y : point.x;
    const int length = Length();
    // The arrows are tested before the thumb and claim a full cell at each end. On a bar shorter
    // than two cells the first arrow wins where they overlap.
    if (along < kCell) {
        return Part::First;
    }
    if (along >= length - kCell) {
        return Part::Second;
    }
    if (ThumbRect().PtInRect(point)) {
        return Part::Thumb;
    }
    return Part::Track;
}

// Only invalidates; the scroll information is read when WM_PAINT arrives. It does nothing before
// the window exists.
void CSkinScrollBar::Refresh() {
    if (m_hWnd != nullptr) {
        Invalidate(FALSE);
    }
}

// Copies one skin cell to the target rectangle. A thumb keeps its 4-pixel ends so that its edges
// are not distorted: one 40 pixels tall gets 4 copied rows, the 8 middle rows of the cell
// stretched to 32, and 4 copied rows. Other cells are stretched whole.
void CSkinScrollBar::DrawCell(HDC dc, int column, int row, const RECT& target) const {
    HDC memory = ::CreateCompatibleDC(dc);
    HGDIOBJ old = ::SelectObject(memory, skin_);
    const int width = target.right - target.left;
    const int height = target.bottom - target.top;
    const int x = column * kCell;
    const int y = row * kCell;
    const bool thumb = column == kVerticalThumb || column == kHorizontalThumb;
    const bool vertical = height > width;
    const int along = vertical ? height : width;
    if (thumb && along > 2 * kThumbCap) {
        // The ends as they are, the middle stretched.
        if (vertical) {
            ::BitBlt(dc, target.left, target.top, width, kThumbCap, memory, x, y, SRCCOPY);
            ::StretchBlt(dc, target.left, target.top + kThumbCap, width, height - 2 * kThumbCap,
                         memory, x, y + kThumbCap, kCell, kCell - 2 * kThumbCap, SRCCOPY);
            ::BitBlt(dc, target.left, target.bottom - kThumbCap, width, kThumbCap, memory, x,
                     y + kCell - kThumbCap, SRCCOPY);
        } else {
            ::BitBlt(dc, target.left, target.top, kThumbCap, height, memory, x, y, SRCCOPY);
            ::StretchBlt(dc, target.left + kThumbCap, target.top, width - 2 * kThumbCap, height,
                         memory, x + kThumbCap, y, kCell - 2 * kThumbCap, kCell, SRCCOPY);
            ::BitBlt(dc, target.right - kThumbCap, target.top, kThumbCap, height, memory,
                     x + kCell - kThumbCap, y, SRCCOPY);
        }
    } else {
        ::StretchBlt(dc, target.left, target.top, width, height, memory, x, y, kCell, kCell,
                     SRCCOPY);
    }
    ::SelectObject(memory, old);
    ::DeleteDC(memory);
}

// Draws into a memory DC covering the client area, so the overlapping layers do not go to dc one
// by one.
void CSkinScrollBar::Paint(HDC dc) {
    CRect client;
    GetClientRect(&client);
    CDC* target = CDC::FromHandle(dc);
    CMemDC memory(target, &client);
    HDC out = memory.m_hDC;
    const int length = Length();
    const bool vertical = bar_ == SB_VERT;
    const RECT first = vertical ? RECT{0, 0, kThickness, kCell} : RECT{0, 0, kCell, kThickness};
    const RECT second = vertical ? RECT{0, length - kCell, kThickness, length}
                                 : RECT{length - kCell, 0, length, kThickness};
    const RECT track = vertical ? RECT{0, kCell, kThickness, length - kCell}
                                : RECT{kCell, 0, length - kCell, kThickness};
    const CRect thumb = ThumbRect();
    // Pressed takes precedence over hot, so a held part keeps its pressed row wherever the pointer
    // goes.
    auto rowOf = [&](Part part) {
        if (pressed_ == part) {
            return kPressed;
        }
        return hot_ == part ? kHot : kNormal;
    };
    if (skin_ == nullptr) {
        // No skin: a plain bar in the dark theme's colours.
        memory.FillSolidRect(&client, RGB(82, 82, 90));
        memory.FillSolidRect(&first, RGB(120, 120, 130));
        memory.FillSolidRect(&second, RGB(120, 120, 130));
        if (!thumb.IsRectEmpty()) {
            memory.FillSolidRect(&thumb, RGB(150, 150, 160));
        }
        return;
    }
    // The track goes first because the thumb, drawn last, lies on top of it.
    DrawCell(out, kTrack, rowOf(Part::Track), track);
    DrawCell(out, vertical ? kUp : kLeft, rowOf(Part::First), first);
    DrawCell(out, vertical ? kDown : kRight, rowOf(Part::Second), second);
    if (!thumb.IsRectEmpty()) {
        DrawCell(out, vertical ? kVerticalThumb : kHorizontalThumb, rowOf(Part::Thumb), thumb);
    }
}

void CSkinScrollBar::Step(UINT code) {
    if (window_ != nullptr) {
        ::SendMessage(window_, bar_ == SB_VERT ? WM_VSCROLL : WM_HSCROLL, code, 0);
    }
    Refresh();
}

// Performs one step for the held part, for the press itself and again on each repeat tick. The
// thumb is read anew each time because the previous step may have moved it.
void CSkinScrollBar::StepForPress() {
    switch (pressed_) {
        case Part::First:
            // The line and page codes have the same values as their left and right counterparts,
            // so they serve the horizontal bar too.
            Step(SB_LINEUP);
            break;
        case Part::Second:
            Step(SB_LINEDOWN);
            break;
        case Part::Track: {
            // Page toward the pointer until the thumb reaches it.
            const CRect thumb = ThumbRect();
            // Compared with the point of the press, not the current pointer. Once the thumb covers
            // that point neither branch applies, and further ticks do nothing.
            const int along = bar_ == SB_VERT ? pressPoint_.y : pressPoint_.x;
            const int leading = bar_ == SB_VERT ? thumb.top : thumb.left;
            const int trailing = bar_ == SB_VERT ? thumb.bottom : thumb.right;
            if (thumb.IsRectEmpty()) {
                break;
            }
            if (along < leading) {
                Step(SB_PAGEUP);
            } else if (along >= trailing) {
                Step(SB_PAGEDOWN);
            }
            break;
        }
        default:
            break;
    }
}

void CSkinScrollBar::OnButtonDown(POINT point) {
    pressed_ = PartAt(point);
    pressPoint_ = point;
    if (pressed_ == Part::None) {
        return;
    }
    // Capture keeps moves and the release coming to this window when the pointer leaves the bar.
    SetCapture();
    if (pressed_ == Part::Thumb) {
        const CRect thumb = ThumbRect();
        // Remembering where the thumb was gripped keeps it from jumping to the pointer on the
        // first move.
        dragOffset_ = bar_ == SB_VERT ? point.y - thumb.top : point.x - thumb.left;
        // Starting from the current position means that a click without movement reports that
        // position at the release, not one left over from an earlier drag.
        dragPosition_ = ReadTrack().position;
    } else {
        StepForPress();
        SetTimer(kDelayTimer, kFirstDelayMs);
    }
    Refresh();
}

// Ends a press, whether by the button's release or by loss of capture.
void CSkinScrollBar::OnButtonUp() {
    KillTimer(kDelayTimer);
    KillTimer(kRepeatTimer);
    // pressed_ must be cleared before the capture is released: ReleaseCapture raises
    // WM_CAPTURECHANGED, whose handler would otherwise see a press in progress and end it a second
    // time.
    const Part pressed = pressed_;
    pressed_ = Part::None;
    if (::GetCapture() == m_hWnd) {
        ::ReleaseCapture();
    }
    if (pressed == Part::None) {
        return;
    }
    const UINT message = bar_ == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
    if (pressed == Part::Thumb && window_ != nullptr) {
        ::SendMessage(
            window_, message,
            MAKEWPARAM(static_cast<WORD>(SB_THUMBPOSITION), static_cast<WORD>(dragPosition_)), 0);
    }
    if (window_ != nullptr) {
        ::SendMessage(window_, message, SB_ENDSCROLL, 0);
    }
    Refresh();
}

void CSkinScrollBar::OnMove(POINT point) {
    // During a drag the hot part is left alone, and a move that maps to the same position sends
    // nothing.
    if (pressed_ == Part::Thumb) {
        const int along = bar_ == SB_VERT ? point.y : point.x;
        const int position = PositionAtThumb(along - dragOffset_);
        if (position != dragPosition_ && window_ != nullptr) {
            // The message has room for 16 bits of position, so 70000 would arrive as 4464. The
            // full value is therefore recorded before sending, for a handler that asks
            // GetScrollInfo for the track position.
            dragPosition_ = position;
            winui::detail::SetWindowScrollTrackPosition(window_, bar_, position);
            ::SendMessage(window_, bar_ == SB_VERT ? WM_VSCROLL : WM_HSCROLL,
                          MAKEWPARAM(static_cast<WORD>(SB_THUMBTRACK), static_cast<WORD>(position)),
                          0);
            Refresh();
        }
        return;
    }
    const Part hot = PartAt(point);
    if (hot != hot_) {
        hot_ = hot;
        // A leave notification is delivered once per request, so it is asked for again when the
        // hot part changes. Without it the highlight would stay after the pointer left.
        if (hot != Part::None && pressed_ == Part::None) {
            TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
            ::TrackMouseEvent(&track);
        }
        Refresh();
    }
}

LRESULT CSkinScrollBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Meaningful for the mouse button and move messages alone; for the others lParam holds
    // something else and the point is not used.
    const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint{};
            HDC dc = ::BeginPaint(m_hWnd, &paint);
            if (dc != nullptr) {
                Paint(dc);
            }
            ::EndPaint(m_hWnd, &paint);
            return 0;
        }
        // Erasing is declined because Paint covers the whole client area, and a separate erase
        // would flicker.
        case WM_ERASEBKGND:
            return TRUE;
        case WM_LBUTTONDOWN:
        // The second press of a quick pair arrives as a double click; treating it as a press makes
        // rapid clicks step each time.
        case WM_LBUTTONDBLCLK:
            OnButtonDown(point);
            return 0;
        case WM_LBUTTONUP:
            OnButtonUp();
            return 0;
        case WM_CAPTURECHANGED:
            // lParam names the window gaining the capture. If another one takes it mid-press, no
            // button release may reach this bar, so the press is ended here and the timers stop.
            if (reinterpret_cast<HWND>(lParam) != m_hWnd && pressed_ != Part::None) {
                OnButtonUp();
            }
            return 0;
        case WM_MOUSEMOVE:
            OnMove(point);
            return 0;
        case WM_MOUSELEAVE:
            if (hot_ != Part::None) {
                hot_ = Part::None;
                Refresh();
            }
            return 0;
        case WM_TIMER:
            if (wParam == kDelayTimer) {
                // The delay timer would go on firing, so it is stopped once it has started the
                // repeats. The first repeated step comes about 250 + 50 = 300 ms after the press.
                KillTimer(kDelayTimer);
                SetTimer(kRepeatTimer, kRepeatMs);
            } else if (wParam == kRepeatTimer) {
                StepForPress();
            }
            return 0;
        case WM_MOUSEWHEEL:
            return window_ != nullptr ? ::SendMessage(window_, message, wParam, lParam) : 0;
        default:
            return CWnd::WindowProc(message, wParam, lParam);
    }
}
