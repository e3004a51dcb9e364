// The trackbar window class ("msctls_trackbar32") and CSliderCtrl.

#include "winui/SliderCtrl.h"

#include "winui/User32.h"
#include "winui/detail/ControlSupport.h"

#include <algorithm>
#include <map>
#include <vector>

namespace winui::detail {

namespace {

// An odd width gives the thumb a true centre pixel: Layout puts 5 pixels before it and 5 after.
constexpr int kThumbWidth = 11;  // along the channel
// Caps only the length worked out from the window's size; a length set with TBM_SETTHUMBLENGTH is
// used as given.
constexpr int kThumbMaxLength = 21;

// The state of one trackbar window. TrackbarProc changes it as messages arrive, and Paint and
// Layout work from it. The range handlers keep minimum <= position <= maximum, which the clamping
// and the pixel arithmetic rely on.
struct TrackData {
    int minimum = 0;
    int maximum = 100;
    int position = 0;
    int page = 20;
    int line = 1;
    int ticFrequency = 1;
    std::vector<int> tics;
    int selectionStart = 0;
    int selectionEnd = 0;
    int thumbLength = 0;  // 0: from the window's size
    // A press on the thumb sets dragging, a press elsewhere sets paging, and EndPress clears both.
    bool dragging = false;
    // Pointer minus thumb centre at the moment of the press, so the thumb doesn't jump to the
    // pointer when the drag starts.
    int dragOffset = 0;
    bool paging = false;
    bool hot = false;
    bool focused = false;
};

// The first lookup for a window creates its entry with the defaults; WM_NCDESTROY removes it.
// References into a std::map survive insertions for other windows, so TrackbarProc can hold one
// while its notifications run other code.
std::map<HWND, TrackData>& Tracks() {
    static std::map<HWND, TrackData> tracks;  // GUI thread
    return tracks;
}

bool Vertical(HWND hwnd) {
    return (ControlStyle(hwnd) & TBS_VERT) != 0;
}

// Where the parts lie, in client coordinates. It is worked out afresh from the window's size and
// the track data whenever needed, so there is no cached copy to keep in step.
struct Geometry {
    RECT channel{0, 0, 0, 0};
    RECT thumb{0, 0, 0, 0};
    int first = 0;   // first pixel of the thumb centre's travel
    int length = 1;  // pixels of travel
};

// Maps the position to pixels. For a horizontal control of 214 x 30 with range 0..100 and position
// 50: the margin is 7, the travel 200, the offset 100 and the centre 107, so the thumb spans
// 102..113 across the width and, 21 long, 5..26 down the height.
Geometry Layout(HWND hwnd, const TrackData& data) {
    Geometry g;
    const RECT client = ClientRectOf(hwnd);
    const bool vertical = Vertical(hwnd);
    const int along = vertical ? client.bottom : client.right;
    const int across = vertical ? client.right : client.bottom;
    const int thumbLength =
        data.thumbLength > 0 ? data.thumbLength : std::clamp(across - 8, 4, kThumbMaxLength);
    const int margin = kThumbWidth / 2 + 2;
    g.first = margin;
    // At least 1 even in a tiny window, because PositionAt and the drawing code scale by this
    // length and PositionAt divides by it.
    g.length = std::max(1, along - 2 * margin);
    const int middle = across / 2;
    const int range = data.maximum - data.minimum;
    // The product is taken in 64 bits, since a wide range times the travel can exceed an int. An
    // empty range puts the thumb at the start instead of dividing by zero.
    const int offset = range > 0
                           ? static_cast<int>(static_cast<long long>(data.position - data.minimum) *
                                              g.length / range)
                           : 0;
    const int centre = g.first + offset;
    if (vertical) {
        g.channel = RECT{middle - 3, margin, middle + 3, along - margin};
        // The far edges are the near edge plus the full size, not the middle plus half, so odd
        // sizes don't lose a pixel to the integer division.
        g.thumb =
            RECT{middle - thumbLength / 2, centre - kThumbWidth / 2,
                 middle - thumbLength / 2 + thumbLength, centre - kThumbWidth / 2 + kThumbWidth};
    } else {
        g.channel = RECT{margin, middle - 3, along - margin, middle + 3};
        g.thumb =
            RECT{centre - kThumbWidth / 2, middle - thumbLength / 2,
                 centre - kThumbWidth / 2 + kThumbWidth, middle - thumbLength / 2 + thumbLength};
    }
    return g;
}

// The inverse of Layout, rounded to the nearest position by adding half the travel before
// dividing. With a travel of 200 from pixel 7 and range 0..100, pixel 108 gives (101 * 100 + 100)
// / 200 = 51.
int PositionAt(HWND hwnd, const TrackData& data, int pixel) {
    const Geometry g = Layout(hwnd, data);
    const int range = data.maximum - data.minimum;
    // A captured drag reports pixels outside the control too; those count as the nearer end of the
    // travel.
    const long long offset = std::clamp(pixel - g.first, 0, g.length);
    const int position =
        data.minimum + static_cast<int>((offset * range + g.length / 2) / g.length);
    return std::clamp(position, data.minimum, data.maximum);
}

void Redraw(HWND hwnd) {
    ::InvalidateRect(hwnd, nullptr, FALSE);
}

// Only the two thumb codes carry a position; for the others 0 is sent whatever the caller passed,
// and the parent reads the position with TBM_GETPOS. Callers therefore move the thumb first and
// notify afterwards.
void Notify(HWND hwnd, UINT code, int position) {
    const bool positional = code == TB_THUMBTRACK || code == TB_THUMBPOSITION;
    ScrollToParent(hwnd, Vertical(hwnd), code, positional ? position : 0);
}

// Clamps, so callers may pass a target beyond either end. It sends the parent nothing: a position
// set by TBM_SETPOS stays silent, while the mouse and key handlers call Notify themselves.
void MoveTo(HWND hwnd, int position) {
    TrackData& data = Tracks()[hwnd];
    position = std::clamp(position, data.minimum, data.maximum);
    if (position != data.position) {
        data.position = position;
        Redraw(hwnd);
    }
}

// Returns the parent's answer, whose CDRF_ flags tell Paint which default steps to skip and which
// further stages to report.
LRESULT CustomDraw(HWND hwnd, HDC dc, DWORD stage, DWORD_PTR item, UINT state, const RECT& rect) {
    NMCUSTOMDRAW draw{};
    draw.dwDrawStage = stage;
    draw.hdc = dc;
    draw.rc = rect;
    draw.dwItemSpec = item;
    draw.uItemState = state;
    return NotifyParentOf(hwnd, NM_CUSTOMDRAW, &draw.hdr);
}

void DrawChannel(HWND hwnd, CDC* dc, const TrackData& data, const Geometry& g) {
    CRect channel(g.channel);
    // BF_ADJUST shrinks the rectangle to the inside of the edge, so the fill and the selection
    // below leave the sunken border intact.
    dc->DrawEdge(&channel, EDGE_SUNKEN, BF_RECT | 0x2000 /* BF_ADJUST */);
    dc->FillSolidRect(&channel, ::GetSysColor(COLOR_WINDOW));
    const int range = data.maximum - data.minimum;
    // The range test also protects the division in the lambda below. An empty or reversed
    // selection draws nothing.
    if ((ControlStyle(hwnd) & TBS_ENABLESELRANGE) == 0 || range <= 0 ||
        data.selectionEnd <= data.selectionStart) {
        return;
    }
    // The selection range shows in the highlight colour inside the channel.
    auto at = [&](int value) {
        // The same scaling as in Layout, so a selection edge lines up with the thumb's centre at
        // that value. Values beyond the range are drawn at its ends. With the travel 200 from
        // pixel 7 and range 0..100, a selection of 20..60 covers 47..127.
        return g.first +
               static_cast<int>(static_cast<long long>(
                                    std::clamp(value, data.minimum, data.maximum) - data.minimum) *
                                g.length / range);
    };
    CRect selection = channel;
    if (Vertical(hwnd)) {
        selection.top = at(data.selectionStart);
        selection.bottom = at(data.selectionEnd);
    } else {
        selection.left = at(data.selectionStart);
        selection.right = at(data.selectionEnd);
    }
    dc->FillSolidRect(&selection, ::GetSysColor(COLOR_HIGHLIGHT));
}

void DrawTics(HWND hwnd, CDC* dc, const TrackData& data, const Geometry& g) {
    const DWORD style = ControlStyle(hwnd);
    // Without automatic tics and without any set by TBM_SETTIC, even the two end marks are left
    // out.
    if ((style & TBS_AUTOTICKS) == 0 && data.tics.empty()) {
        return;
    }
    const bool vertical = Vertical(hwnd);
    const int range = data.maximum - data.minimum;
    std::vector<int> values = {data.minimum, data.maximum};
    // A frequency of zero would keep the loop from advancing. With range 0..10 and frequency 4 it
    // adds 4 and 8 to the end marks 0 and 10.
    if ((style & TBS_AUTOTICKS) != 0 && data.ticFrequency > 0) {
        for (int v = data.minimum + data.ticFrequency; v < data.maximum; v += data.ticFrequency) {
            values.push_back(v);
        }
    }
    values.insert(values.end(), data.tics.begin(), data.tics.end());
    // The text colour the parent chose in WM_CTLCOLORSTATIC, so tics show on dark pages.
    CPen pen(PS_SOLID, 1, dc->GetTextColor());
    CPen* old = dc->SelectObject(&pen);
    for (int value : values) {
        const int offset =
            range > 0
                ? static_cast<int>(static_cast<long long>(value - data.minimum) * g.length / range)
                : 0;
        const int at = g.first + offset;
        // Tics go on one side only, to the right of a vertical thumb or below a horizontal one,
        // and so move with the thumb's length.
        if (vertical) {
            dc->MoveTo(g.thumb.right + 1, at);
            dc->LineTo(g.thumb.right + 5, at);
        } else {
            dc->MoveTo(at, g.thumb.bottom + 1);
            dc->LineTo(at, g.thumb.bottom + 5);
        }
    }
    // The pen is a local, so it must leave the DC before it is destroyed.
    dc->SelectObject(old);
}

void DrawThumb(CDC* dc, const Geometry& g, UINT state) {
    CRect thumb(g.thumb);
    dc->DrawEdge(&thumb, (state & CDIS_SELECTED) != 0 ? EDGE_SUNKEN : EDGE_RAISED,
                 BF_RECT | 0x0800 /* BF_MIDDLE */);
}

void Paint(HWND hwnd, HDC hdc) {
    // A copy, because the custom draw notifications run the parent's code in the middle of
    // painting. If that changes the trackbar, this pass still draws from values that match the
    // geometry.
    const TrackData data = Tracks()[hwnd];
    const Geometry g = Layout(hwnd, data);
    const RECT client = ClientRectOf(hwnd);
    CDC* dc = CDC::FromHandle(hdc);
    const DWORD style = ControlStyle(hwnd);
    const LRESULT global = CustomDraw(hwnd, hdc, CDDS_PREPAINT, 0, 0, client);
    // The parent has taken over the whole control, so not even the focus rectangle is drawn.
    if ((global & CDRF_SKIPDEFAULT) != 0) {
        return;
    }
    // Background: the parent's static colours.
    if (global == CDRF_DODEFAULT ||
        CustomDraw(hwnd, hdc, CDDS_PREERASE, 0, 0, client) != CDRF_SKIPDEFAULT) {
        // A parent that answered CDRF_DODEFAULT gets no erase notifications and goes straight to
        // this fill; any other answer lets it refuse the fill at CDDS_PREERASE. This comes before
        // the parts because DrawTics takes its pen colour from the DC.
        HBRUSH brush = PrepareControlDc(hwnd, hdc, WM_CTLCOLORSTATIC);
        // With no brush, or a hollow one, what is already behind the control stays visible.
        if (winui::BrushObject* object = winui::AsBrush(brush); object && !object->hollow) {
            dc->FillRect(&client, CBrush::FromHandle(brush));
        }
        if (global != CDRF_DODEFAULT) {
            CustomDraw(hwnd, hdc, CDDS_POSTERASE, 0, 0, client);
        }
    }
    const bool items = (global & CDRF_NOTIFYITEMDRAW) != 0;
    // Draws one part between its two item notifications. The skip and post-paint flags are tested
    // separately, so a parent that draws a part itself can still ask for CDDS_ITEMPOSTPAINT.
    // Without CDRF_NOTIFYITEMDRAW the part is simply drawn.
    auto part = [&](DWORD_PTR item, UINT state, const RECT& rect, auto draw) {
        const LRESULT result =
            items ? CustomDraw(hwnd, hdc, CDDS_ITEMPREPAINT, item, state, rect) : CDRF_DODEFAULT;
        if ((result & CDRF_SKIPDEFAULT) == 0) {
            draw();
        }
        if ((result & CDRF_NOTIFYPOSTPAINT) != 0) {
            CustomDraw(hwnd, hdc, CDDS_ITEMPOSTPAINT, item, state, rect);
        }
    };
    part(TBCD_CHANNEL, CDIS_DEFAULT, g.channel, [&] { DrawChannel(hwnd, dc, data, g); });
    if ((style & TBS_NOTICKS) == 0) {
        part(TBCD_TICS, CDIS_DEFAULT, client, [&] { DrawTics(hwnd, dc, data, g); });
    }
    // The thumb comes after the channel and tics so that it lies on top of them.
    if ((style & TBS_NOTHUMB) == 0) {
        UINT state = (data.dragging ? CDIS_SELECTED : 0) | (data.hot ? CDIS_HOT : 0);
        if (!::IsWindowEnabled(hwnd)) {
            state |= CDIS_DISABLED;
        }
        part(TBCD_THUMB, state, g.thumb, [&] { DrawThumb(dc, g, state); });
    }
    if (data.focused) {
        dc->DrawFocusRect(&client);
    }
    if ((global & CDRF_NOTIFYPOSTPAINT) != 0) {
        CustomDraw(hwnd, hdc, CDDS_POSTPAINT, 0, 0, client);
    }
}

// Ends a drag or a page press, whether the button came up or another window took the capture. The
// parent gets TB_THUMBPOSITION (after a drag only), then TB_ENDTRACK, then NM_RELEASEDCAPTURE.
void EndPress(HWND hwnd) {
    TrackData& data = Tracks()[hwnd];
    const bool dragging = data.dragging;
    const bool paging = data.paging;
    // Cleared before the capture is released: ReleaseCapture sends WM_CAPTURECHANGED, which comes
    // back here, and the nested call must find nothing left to end. Otherwise the parent would be
    // told twice.
    data.dragging = false;
    data.paging = false;
    if (!dragging && !paging) {
        return;
    }
    if (::GetCapture() == hwnd) {
        ::ReleaseCapture();
    }
    if (dragging) {
        Notify(hwnd, TB_THUMBPOSITION, data.position);
    }
    Notify(hwnd, TB_ENDTRACK, 0);
    NMHDR header{};
    NotifyParentOf(hwnd, NM_RELEASEDCAPTURE, &header);
    Redraw(hwnd);
}

// The window procedure of the class. Cases that return have handled the message completely; those
// that break also pass it to DefWindowProc.
LRESULT CALLBACK TrackbarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    TrackData& data = Tracks()[hwnd];
    const auto redrawIf = [&](WPARAM redraw) {
        if (redraw) {
            Redraw(hwnd);
        }
    };
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint{};
            HDC dc = ::BeginPaint(hwnd, &paint);
            if (dc != nullptr) {
                Paint(hwnd, dc);
            }
            ::EndPaint(hwnd, &paint);
            return 0;
        }
        case WM_ERASEBKGND:
            return TRUE;  // painted with the control
        case WM_LBUTTONDOWN: {
            ::SetFocus(hwnd);
            const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            const Geometry g = Layout(hwnd, data);
            const bool vertical = Vertical(hwnd);
            const int pixel = vertical ? point.y : point.x;
            if (::PtInRect(&g.thumb, point)) {
                data.dragging = true;
                const int centre = vertical ? (g.thumb.top + g.thumb.bottom) / 2
                                            : (g.thumb.left + g.thumb.right) / 2;
                // For a thumb at 102..113 the centre is 107, so a press at 110 stores 3. Dragging
                // to 130 then asks PositionAt for pixel 127, which is position 60 on a range of
                // 0..100 with the travel 200 from pixel 7.
                data.dragOffset = pixel - centre;
            } else {
                // A press on the channel moves the thumb one page toward the pointer.
                data.paging = true;
                // Only a press before the thumb's near edge pages back; any other press off the
                // thumb pages forward.
                const int before = vertical ? g.thumb.top : g.thumb.left;
                const bool back = pixel < before;
                MoveTo(hwnd, data.position + (back ? -data.page : data.page));
                Notify(hwnd, back ? TB_PAGEUP : TB_PAGEDOWN, data.position);
            }
            ::SetCapture(hwnd);
            // A press on the thumb changes its look to sunken without moving it, so MoveTo alone
            // would not repaint.
            Redraw(hwnd);
            return 0;
        }
        case WM_MOUSEMOVE: {
            const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            if (data.dragging) {
                const int pixel = (Vertical(hwnd) ? point.y : point.x) - data.dragOffset;
                const int position = PositionAt(hwnd, data, pixel);
                // Several pixels can map to one position, so the parent hears of a drag only when
                // the value really changes.
                if (position != data.position) {
                    MoveTo(hwnd, position);
                    Notify(hwnd, TB_THUMBTRACK, data.position);
                }
            }
            // Laid out again after the move above, so the hover test uses the thumb's new place.
            const Geometry g = Layout(hwnd, data);
            const bool hot = ::PtInRect(&g.thumb, point) != FALSE;
            if (hot != data.hot) {
                data.hot = hot;
                if (hot) {
                    // A TME_LEAVE request is used up by the WM_MOUSELEAVE it produces, so it is
                    // made anew each time the pointer enters the thumb.
                    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, hwnd, 0};
                    ::TrackMouseEvent(&track);
                }
                Redraw(hwnd);
            }
            return 0;
        }
        case WM_MOUSELEAVE:
            if (data.hot) {
                data.hot = false;
                Redraw(hwnd);
            }
            return 0;
        case WM_LBUTTONUP:
            EndPress(hwnd);
            return 0;
        case WM_CAPTURECHANGED:
            // lParam names the window gaining the capture; if it is this one, the press goes on.
            if (reinterpret_cast<HWND>(lParam) != hwnd) {
                EndPress(hwnd);
            }
            return 0;
        case WM_KEYDOWN: {
            // The target may run past the range, as MoveTo clamps it. The parent is notified even
            // when the thumb already stands at the end.
            int target = data.position;
            UINT code = TB_LINEDOWN;
            switch (wParam) {
                case VK_LEFT:
                case VK_UP:
                    target -= data.line;
                    code = TB_LINEUP;
                    break;
                case VK_RIGHT:
                case VK_DOWN:
                    target += data.line;
                    code = TB_LINEDOWN;
                    break;
                case VK_PRIOR:
                    target -= data.page;
                    code = TB_PAGEUP;
                    break;
                case VK_NEXT:
                    target += data.page;
                    code = TB_PAGEDOWN;
                    break;
                case VK_HOME:
                    target = data.minimum;
                    code = TB_TOP;
                    break;
                case VK_END:
                    target = data.maximum;
                    code = TB_BOTTOM;
                    break;
                default:
                    return ::DefWindowProc(hwnd, message, wParam, lParam);
            }
            MoveTo(hwnd, target);
            Notify(hwnd, code, data.position);
            return 0;
        }
        // Closes what WM_KEYDOWN began: holding a key may send many line or page codes, and its
        // release sends one TB_ENDTRACK.
        case WM_KEYUP:
            switch (wParam) {
                case VK_LEFT:
                case VK_UP:
                case VK_RIGHT:
                case VK_DOWN:
                case VK_PRIOR:
                case VK_NEXT:
                case VK_HOME:
                case VK_END:
                    Notify(hwnd, TB_ENDTRACK, 0);
                    return 0;
                default:
                    break;
            }
            break;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            data.focused = message == WM_SETFOCUS;
            Redraw(hwnd);
            break;
        case WM_GETDLGCODE:
            // Keeps a dialog from using the arrow keys to move the focus to another control.
            return DLGC_WANTARROWS;
        case TBM_GETPOS:
            return data.position;
        case TBM_SETPOS:
            MoveTo(hwnd, static_cast<int>(lParam));
            // MoveTo has already repainted for a changed position; wParam only adds a repaint when
            // it stayed the same.
            redrawIf(wParam);
            return 0;
        case TBM_GETRANGEMIN:
            return data.minimum;
        case TBM_GETRANGEMAX:
            return data.maximum;
        case TBM_SETRANGE:
        case TBM_SETRANGEMIN:
        case TBM_SETRANGEMAX: {
            if (message == TBM_SETRANGE) {
                // Both ends are packed into one lParam as 16-bit values. The cast to SHORT
                // restores the sign: a low word of 0xFFF6 becomes -10, not 65526.
                data.minimum = static_cast<SHORT>(LOWORD(lParam));
                data.maximum = static_cast<SHORT>(HIWORD(lParam));
            } else if (message == TBM_SETRANGEMIN) {
                data.minimum = static_cast<int>(lParam);
            } else {
                data.maximum = static_cast<int>(lParam);
            }
            // std::clamp needs its bounds in order, so ends given as 50 and 10 are stored as
            // 10..50.
            if (data.maximum < data.minimum) {
                std::swap(data.minimum, data.maximum);
            }
            // As the trackbar does: a new range gives a page of a fifth of it.
            data.page = std::max(1, (data.maximum - data.minimum) / 5);
            // A position outside the new range moves to the nearer end, without a notification to
            // the parent.
            data.position = std::clamp(data.position, data.minimum, data.maximum);
            Redraw(hwnd);
            return 0;
        }
        case TBM_GETPAGESIZE:
            return data.page;
        case TBM_SETPAGESIZE: {
            const int old = data.page;
            // Holds only until the next range message, which works out the page again; set the
            // range first and the page size after it.
            data.page = static_cast<int>(lParam);
            return old;
        }
        case TBM_GETLINESIZE:
            return data.line;
        case TBM_SETLINESIZE: {
            const int old = data.line;
            data.line = static_cast<int>(lParam);
            return old;
        }
        case TBM_SETTICFREQ:
            data.ticFrequency = static_cast<int>(wParam);
            Redraw(hwnd);
            return 0;
        case TBM_SETTIC: {
            const int tic = static_cast<int>(lParam);
            // Refused tics return FALSE and leave the list alone. Both ends of the range are
            // accepted.
            if (tic < data.minimum || tic > data.maximum) {
                return FALSE;
            }
            data.tics.push_back(tic);
            Redraw(hwnd);
            return TRUE;
        }
        case TBM_CLEARTICS:
            data.tics.clear();
            redrawIf(wParam);
            return 0;
        case TBM_SETSEL:
            // Stored without checking against the range; DrawChannel clamps the values when it
            // draws them.
            data.selectionStart = static_cast<SHORT>(LOWORD(lParam));
            data.selectionEnd = static_cast<SHORT>(HIWORD(lParam));
            redrawIf(wParam);
            return 0;
        case TBM_SETSELSTART:
            data.selectionStart = static_cast<int>(lParam);
            redrawIf(wParam);
            return 0;
        case TBM_SETSELEND:
            data.selectionEnd = static_cast<int>(lParam);
            redrawIf(wParam);
            return 0;
        case TBM_GETTHUMBRECT:
        case TBM_GETCHANNELRECT:
            // With a null pointer nothing is written.
            if (lParam != 0) {
                const Geometry g = Layout(hwnd, data);
                *reinterpret_cast<RECT*>(lParam) =
                    message == TBM_GETTHUMBRECT ? g.thumb : g.channel;
            }
            return 0;
        case TBM_SETTHUMBLENGTH:
            // Zero goes back to the length derived from the window's size.
            data.thumbLength = static_cast<int>(wParam);
            Redraw(hwnd);
            return 0;
        case TBM_GETTHUMBLENGTH: {
            const Geometry g = Layout(hwnd, data);
            // The length is measured across the channel: the width of a vertical trackbar's thumb,
            // the height of a horizontal one's.
            return Vertical(hwnd) ? g.thumb.right - g.thumb.left : g.thumb.bottom - g.thumb.top;
        }
        case WM_ENABLE:
            Redraw(hwnd);
            break;
        case WM_NCDESTROY:
            // Handle values can be used again, and a later window must start from the defaults.
            // The data reference is dead from here on, so nothing after the switch may use it.
            Tracks().erase(hwnd);
            break;
        default:
            break;
    }
    return ::DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

// Makes the class known under the name that CSliderCtrl::Create asks for, so it has to run before
// the first trackbar is created.
void RegisterTrackbarClass() {
    WindowClass windowClass;
    windowClass.name = "msctls_trackbar32";
    windowClass.classStyle = CS_DBLCLKS | CS_PARENTDC;
    windowClass.procedure = &TrackbarProc;
    windowClass.makeWidget = [](WindowState&, QWidget* parent) -> QWidget* {
        auto* widget = new WindowWidget(parent);
        // Strong focus lets the widget take the focus by Tab as well as by click, which the key
        // handling needs.
        widget->setFocusPolicy(Qt::StrongFocus);
        return widget;
    };
    windowClass.makeWrapper = [] { return new CSliderCtrl; };
    RegisterWindowClass(std::move(windowClass));
}

}  // namespace winui::detail

BOOL CSliderCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create("msctls_trackbar32", nullptr, style, rect, parent, id);
}

int CSliderCtrl::GetPos() const {
    return static_cast<int>(SendMessage(TBM_GETPOS, 0, 0));
}

// Moves the thumb without notifying the parent, so a handler may call it without setting off
// another notification.
void CSliderCtrl::SetPos(int position) {
    SendMessage(TBM_SETPOS, TRUE, position);
}

void CSliderCtrl::GetRange(int& minimum, int& maximum) const {
    minimum = GetRangeMin();
    maximum = GetRangeMax();
}

int CSliderCtrl::GetRangeMin() const {
    return static_cast<int>(SendMessage(TBM_GETRANGEMIN, 0, 0));
}

int CSliderCtrl::GetRangeMax() const {
    return static_cast<int>(SendMessage(TBM_GETRANGEMAX, 0, 0));
}

void CSliderCtrl::SetRange(int minimum, int maximum, BOOL redraw) {
    SendMessage(TBM_SETRANGEMIN, FALSE, minimum);
    SendMessage(TBM_SETRANGEMAX, static_cast<WPARAM>(redraw), maximum);
}

void CSliderCtrl::SetRangeMin(int minimum, BOOL redraw) {
    SendMessage(TBM_SETRANGEMIN, static_cast<WPARAM>(redraw), minimum);
}

void CSliderCtrl::SetRangeMax(int maximum, BOOL redraw) {
    SendMessage(TBM_SETRANGEMAX, static_cast<WPARAM>(redraw), maximum);
}

int CSliderCtrl::GetPageSize() const {
    return static_cast<int>(SendMessage(TBM_GETPAGESIZE, 0, 0));
}

// Returns the previous page size.
int CSliderCtrl::SetPageSize(int size) {
    return static_cast<int>(SendMessage(TBM_SETPAGESIZE, 0, size));
}

int CSliderCtrl::GetLineSize() const {
    return static_cast<int>(SendMessage(TBM_GETLINESIZE, 0, 0));
}

int CSliderCtrl::SetLineSize(int size) {
    return static_cast<int>(SendMessage(TBM_SETLINESIZE, 0, size));
}

void CSliderCtrl::SetTicFreq(int frequency) {
    SendMessage(TBM_SETTICFREQ, static_cast<WPARAM>(frequency), 0);
}

// FALSE when the position lies outside the current range, so set the range before adding tics.
BOOL CSliderCtrl::SetTic(int position) {
    return static_cast<BOOL>(SendMessage(TBM_SETTIC, 0, position));
}

void CSliderCtrl::ClearTics(BOOL redraw) {
    SendMessage(TBM_CLEARTICS, static_cast<WPARAM>(redraw), 0);
}

// Only the second message asks for a repaint, when both ends are in place. The selection shows
// only with TBS_ENABLESELRANGE and a maximum above the minimum.
void CSliderCtrl::SetSelection(int minimum, int maximum) {
    SendMessage(TBM_SETSELSTART, FALSE, minimum);
    SendMessage(TBM_SETSELEND, TRUE, maximum);
}

// Equal ends make an empty selection, which DrawChannel doesn't draw.
void CSliderCtrl::ClearSel(BOOL redraw) {
    SendMessage(TBM_SETSELSTART, FALSE, 0);
    SendMessage(TBM_SETSELEND, static_cast<WPARAM>(redraw), 0);
}

// Fills rect in client coordinates for the current position and size; it goes stale once either
// changes.
void CSliderCtrl::GetThumbRect(LPRECT rect) const {
    SendMessage(TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(rect));
}

void CSliderCtrl::GetChannelRect(LPRECT rect) const {
    SendMessage(TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(rect));
}
