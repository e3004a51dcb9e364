/*
 * Holds the painting, measuring, scrolling and mouse-press helpers that the complex controls build
 * on. A paint handler constructs a ControlPaint and draws through its DC with the fill and line
 * functions. Scrolling runs in steps: ScrollRequest turns a message into an unclamped position,
 * ClampRowScroll brings it into range, and the two scroll bar functions publish the outcome. Text
 * measuring shares one DC and one height cache, both used without a lock, so it belongs on the GUI
 * thread.
 */
#include "winui/detail/CommonControls.h"

#include "winui/Font.h"
#include "winui/Gdi.h"
#include "winui/GdiObject.h"
#include "winui/ScrollBar.h"
#include "winui/User32.h"
#include "winui/detail/ControlSupport.h"

#include <algorithm>
#include <cstdlib>

#include <map>
#include <mutex>

namespace winui::detail {

void RegisterCommonControls() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterHeaderClass();
        RegisterListViewClass();
        RegisterTreeViewClass();
        RegisterTabClass();
        RegisterDateTimeClass();
        RegisterIpAddressClass();
        RegisterGridClass();
    });
}

ControlPaint::ControlPaint(HWND hwnd, WPARAM wParam) : hwnd_(hwnd) {
    if (wParam != 0) {
        dc_ = reinterpret_cast<HDC>(wParam);
        if (::GetClipBox(dc_, &update_) == 0 /* ERROR */) {
            ::GetClientRect(hwnd, &update_);
        }
        return;
    }
    dc_ = ::BeginPaint(hwnd, &paint_);
    // Marks the DC as ours to end: the destructor calls EndPaint just in this case and leaves a
    // caller's DC alone.
    own_ = true;
    update_ = paint_.rcPaint;
}

ControlPaint::~ControlPaint() {
    if (own_) {
        ::EndPaint(hwnd_, &paint_);
    }
}

namespace {

// One memory DC for measuring text, kept for the program's life (GUI thread).
HDC MeasureDc() {
    static HDC dc = ::CreateCompatibleDC(nullptr);
    return dc;
}

// Fonts by what they are, not by handle: a handle may be reused for another font.
std::string FontKey(HFONT font) {
    LOGFONT description{};
    if (font == nullptr || ::GetObject(font, sizeof description, &description) == 0) {
        return std::string();
    }
    // The length is passed because the bytes contain zeros. The structure was zeroed first, so
    // bytes that GetObject leaves unwritten do not make equal fonts differ.
    return std::string(reinterpret_cast<const char*>(&description), sizeof description);
}

}  // namespace

int FontHeight(HFONT font) {
    static std::map<std::string, int> heights;
    std::string key = FontKey(font);
    auto found = heights.find(key);
    if (found != heights.end()) {
        return found->second;
    }
    HDC dc = MeasureDc();
    TEXTMETRIC metrics{};
    HGDIOBJ old = font ? ::SelectObject(dc, font) : nullptr;
    bool measured = dc != nullptr && ::GetTextMetrics(dc, &metrics);
    // The measuring DC is shared, so the previous font goes back in; otherwise the caller's font
    // would stay selected here after the caller is done with it.
    if (old != nullptr) {
        ::SelectObject(dc, old);
    }
    // A failed measurement answers 13 but is not stored, so the next call tries again. A null font
    // has an empty key and is measured afresh each time too.
    int height = measured ? static_cast<int>(metrics.tmHeight) : 13;
    if (measured && !key.empty()) {
        heights.emplace(std::move(key), height);
    }
    return height;
}

int TextWidth(HFONT font, const std::string& text) {
    if (text.empty()) {
        return 0;
    }
    HDC dc = MeasureDc();
    if (dc == nullptr) {
        return 0;
    }
    HGDIOBJ old = font ? ::SelectObject(dc, font) : nullptr;
    SIZE size{0, 0};
    ::GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size);
    if (old != nullptr) {
        ::SelectObject(dc, old);
    }
    return size.cx;
}

void FillSolid(HDC dc, const RECT& rect, COLORREF colour) {
    if (rect.right <= rect.left || rect.bottom <= rect.top) {
        return;
    }
    HBRUSH brush = ::CreateSolidBrush(colour);
    ::FillRect(dc, &rect, brush);
    ::DeleteObject(brush);
}

void Line(HDC dc, int x1, int y1, int x2, int y2, COLORREF colour) {
    HPEN pen = ::CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ old = ::SelectObject(dc, pen);
    ::MoveToEx(dc, x1, y1, nullptr);
    ::LineTo(dc, x2, y2);
    ::SelectObject(dc, old);
    ::DeleteObject(pen);
}

COLORREF ResolveColour(COLORREF colour, int sysColourIndex) {
    if (colour == 0xFF000000u /* CLR_DEFAULT */ || colour == 0xFFFFFFFFu /* CLR_NONE */) {
        return ::GetSysColor(sysColourIndex);
    }
    return colour;
}

SIZE ImageSize(HIMAGELIST images) {
    int cx = 0;
    int cy = 0;
    if (images != nullptr && ::ImageList_GetIconSize(images, &cx, &cy)) {
        return SIZE{cx, cy};
    }
    return SIZE{0, 0};
}

void ClampRowScroll(RowScroll& scroll, int clientWidth) {
    // With 100 rows and 20 to a page, top stays within 0 to 80; with 5 rows the inner max gives 0,
    // so the view stays at the first row. Without that max the upper bound could fall below the
    // lower one, which std::clamp does not allow.
    scroll.top = std::clamp(scroll.top, 0, std::max(0, scroll.rows - scroll.rowsPerPage));
    scroll.xOffset = std::clamp(scroll.xOffset, 0, std::max(0, scroll.contentWidth - clientWidth));
}

void SetRowScrollBar(HWND hwnd, const RowScroll& scroll) {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    // nMax is inclusive: 100 rows give 99. With a page of 20 the bar's last position is 99 - 20 +
    // 1 = 80, the same limit as in ClampRowScroll.
    info.nMax = std::max(0, scroll.rows - 1);
    info.nPage = scroll.rows == 0 ? 0 : static_cast<UINT>(std::max(0, scroll.rowsPerPage));
    info.nPos = scroll.top;
    ::SetScrollInfo(hwnd, SB_VERT, &info, TRUE);
}

void SetColumnScrollBar(HWND hwnd, const RowScroll& scroll, int clientWidth) {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    info.nMax = std::max(0, scroll.contentWidth - 1);
    info.nPage = static_cast<UINT>(std::max(0, clientWidth));
    info.nPos = scroll.xOffset;
    ::SetScrollInfo(hwnd, SB_HORZ, &info, TRUE);
}

bool ScrollRequest(HWND hwnd, bool vertical, WPARAM wParam, int position, int line, int page,
                   int end, int* result) {
    switch (LOWORD(wParam)) {
        case SB_LINEUP:
            position -= line;
            break;
        case SB_LINEDOWN:
            position += line;
            break;
        case SB_PAGEUP:
            position -= page;
            break;
        case SB_PAGEDOWN:
            position += page;
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
            // The message has room for 16 bits of position, so the full one is read from the
            // scroll bar. The fallback takes the high word as signed: 40000 would come out as
            // -25536.
            SCROLLINFO info{};
            info.cbSize = sizeof info;
            info.fMask = SIF_TRACKPOS;
            position = ::GetScrollInfo(hwnd, vertical ? SB_VERT : SB_HORZ, &info)
                           ? info.nTrackPos
                           : static_cast<short>(HIWORD(wParam));
            break;
        }
        case SB_TOP:
            position = 0;
            break;
        case SB_BOTTOM:
            position = end;
            break;
        default:
            return false;
    }
    *result = position;
    return true;
}

bool RowViewScrollRequest(HWND hwnd, bool vertical, WPARAM wParam, int rowsPerPage, int lineWidth,
                          int lastRow, int lastX, int& top, int& xOffset) {
    const int page = vertical ? rowsPerPage : std::max<int>(1, ClientRectOf(hwnd).right);
    // A reference to the caller's value, so ScrollRequest writes the new position straight into
    // top or xOffset; for a code that does not scroll it stays as it was.
    int& position = vertical ? top : xOffset;
    return ScrollRequest(hwnd, vertical, wParam, position, vertical ? 1 : lineWidth, page,
                         vertical ? lastRow : lastX, &position);
}

void RowViewFocusChanged(HWND hwnd, bool gained) {
    ::InvalidateRect(hwnd, nullptr, TRUE);
    NMHDR header{};
    NotifyParentOf(hwnd, gained ? NM_SETFOCUS : NM_KILLFOCUS, &header);
}

void RowPress::Start(POINT at, bool right) {
    pressed = !right;
    rightPressed = right;
    dragged = false;
    point = at;
}

void RowPress::Cancel() {
    pressed = false;
    rightPressed = false;
}

bool RowPress::End(HWND hwnd, bool right) {
    // Read before Cancel clears it. Cancel leaves dragged alone for the return below, and it runs
    // before ReleaseCapture, so a handler told of the capture change finds no active press.
    const bool wasPressed = right ? rightPressed : pressed;
    Cancel();
    if (::GetCapture() == hwnd) {
        ::ReleaseCapture();
    }
    return wasPressed && !dragged;
}

bool RowPress::DragsAt(POINT at) const {
    constexpr int kDragDistance = 4;  // SM_CXDRAG
    // Either axis is enough: from (10, 10), a move to (13, 13) is no drag, one to (14, 10) is.
    return std::abs(at.x - point.x) >= kDragDistance || std::abs(at.y - point.y) >= kDragDistance;
}

bool PointInRect(const RECT& rect, int x, int y) {
    return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

bool RectsIntersect(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace winui::detail
