// The progress bar window class ("msctls_progress32") and CProgressCtrl.

#include "winui/ProgressCtrl.h"

#include "winui/User32.h"
#include "winui/detail/ControlSupport.h"

#include <algorithm>
#include <map>

namespace winui::detail {

namespace {

// Implements the progress bar as a window class whose state lives in a map keyed by window handle,
// used on the GUI thread. CProgressCtrl holds no values of its own here: its methods turn into
// PBM_ messages that ProgressProc answers. Position changes pass through SetPosition, which keeps
// the value in range and requests a repaint, and Paint later draws from the stored values. An
// entry appears with default values at the window's first message and is erased at WM_NCDESTROY.
constexpr COLORREF kDefaultColour = 0xFF000000;  // CLR_DEFAULT

struct ProgressData {
    int lower = 0;
    int upper = 100;
    int position = 0;
    int step = 10;
    COLORREF bar = kDefaultColour;
    COLORREF back = kDefaultColour;
};

std::map<HWND, ProgressData>& Bars() {
    static std::map<HWND, ProgressData> bars;  // GUI thread
    return bars;
}

// Returns the position from before the call, as the PBM_ messages report it. Repainting is
// requested only if the clamped value differs, so setting 150 on a full 0 to 100 bar does nothing.
int SetPosition(HWND hwnd, int position) {
    ProgressData& data = Bars()[hwnd];
    const int old = data.position;
    // std::clamp needs its low bound not to exceed its high one. For a reversed range such as 50
    // to 10, the upper bound is raised to 50 and the position becomes 50.
    data.position = std::clamp(position, data.lower, std::max(data.lower, data.upper));
    if (data.position != old) {
        ::InvalidateRect(hwnd, nullptr, FALSE);
    }
    return old;
}

void Paint(HWND hwnd, HDC hdc) {
    const ProgressData data = Bars()[hwnd];
    CDC* dc = CDC::FromHandle(hdc);
    CRect client(ClientRectOf(hwnd));
    // The adjust flag shrinks client to the area inside the edge, so all later fills and lengths
    // leave the border alone.
    dc->DrawEdge(&client, BDR_SUNKENOUTER, BF_RECT | 0x2000 /* BF_ADJUST */);
    dc->FillSolidRect(&client,
                      data.back == kDefaultColour ? ::GetSysColor(COLOR_BTNFACE) : data.back);
    const int range = data.upper - data.lower;
    // An empty or reversed range would divide by zero or give a meaningless length, so only the
    // background is shown.
    if (range <= 0 || client.IsRectEmpty()) {
        return;
    }
    const DWORD style = ControlStyle(hwnd);
    const bool vertical = (style & PBS_VERTICAL) != 0;
    const int length = vertical ? client.Height() : client.Width();
    // Position 30 in 0 to 100 on a length of 200 fills 60 pixels. The product is taken in 64 bits
    // because position times length can exceed an int.
    const int filled =
        static_cast<int>(static_cast<long long>(data.position - data.lower) * length / range);
    const COLORREF colour = data.bar == kDefaultColour ? ::GetSysColor(COLOR_HIGHLIGHT) : data.bar;
    if ((style & PBS_SMOOTH) != 0) {
        CRect bar = client;
        if (vertical) {
            bar.top = bar.bottom - filled;
        } else {
            bar.right = bar.left + filled;
        }
        dc->FillSolidRect(&bar, colour);
        return;
    }
    // Blocks two thirds as long as the bar is thick, two pixels apart.
    const int thickness = vertical ? client.Width() : client.Height();
    // The minimum of 2 keeps blocks visible on a very thin bar.
    const int block = std::max(2, thickness * 2 / 3);
    // A block is drawn whole as soon as its start lies below filled. With a thickness of 15,
    // blocks are 10 long and start every 12 pixels, so filled = 50 draws five, the last from 48 to
    // 58.
    for (int at = 0; at < filled; at += block + 2) {
        // Only the end of the bar cuts a block short, so the last one cannot run over the edge.
        const int size = std::min(block, length - at);
        CRect piece = client;
        if (vertical) {
            // Vertical bars grow upwards from the bottom.
            piece.bottom = client.bottom - at;
            piece.top = piece.bottom - size;
        } else {
            piece.left = client.left + at;
            piece.right = piece.left + size;
        }
        dc->FillSolidRect(&piece, colour);
    }
}

LRESULT CALLBACK ProgressProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    ProgressData& data = Bars()[hwnd];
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
        // Paint fills the background itself, so erasing first would only cause flicker.
        case WM_ERASEBKGND:
            return TRUE;
        case PBM_SETRANGE:
        case PBM_SETRANGE32: {
            // The old range is packed before the fields change. Each limit keeps just 16 bits, so
            // PBM_GETRANGE is the way to read wider ones.
            const LRESULT old =
                MAKELRESULT(static_cast<WORD>(data.lower), static_cast<WORD>(data.upper));
            if (message == PBM_SETRANGE) {
                data.lower = LOWORD(lParam);
                data.upper = HIWORD(lParam);
            } else {
                data.lower = static_cast<int>(wParam);
                data.upper = static_cast<int>(lParam);
            }
            // Pulls the position into the new range: 80 becomes 50 when the range shrinks to 0 to
            // 50.
            SetPosition(hwnd, data.position);
            ::InvalidateRect(hwnd, nullptr, FALSE);
            return old;
        }
        case PBM_GETRANGE:
            // The structure is optional; the return value carries one limit, the lower one when
            // wParam is nonzero.
            if (lParam != 0) {
                auto* range = reinterpret_cast<PBRANGE*>(lParam);
                range->iLow = data.lower;
                range->iHigh = data.upper;
            }
            return wParam ? data.lower : data.upper;
        case PBM_SETPOS:
            return SetPosition(hwnd, static_cast<int>(wParam));
        case PBM_GETPOS:
            return data.position;
        case PBM_DELTAPOS:
            // A move past either end stops there: 95 plus 10 gives 100, where PBM_STEPIT would
            // wrap. Negative deltas survive the trip through WPARAM and back.
            return SetPosition(hwnd, data.position + static_cast<int>(wParam));
        case PBM_SETSTEP: {
            const int old = data.step;
            data.step = static_cast<int>(wParam);
            return old;
        }
        case PBM_STEPIT: {
            // Past the end, the bar starts again from the beginning.
            int next = data.position + data.step;
            // The overshoot carries over: in 0 to 100, a step of 10 from 95 gives 105 and wraps to
            // 5. Landing exactly on the upper limit does not wrap.
            if (next > data.upper) {
                next = data.lower + (next - data.upper);
            }
            return SetPosition(hwnd, next);
        }
        case PBM_SETBARCOLOR:
        case PBM_SETBKCOLOR: {
            COLORREF& slot = message == PBM_SETBARCOLOR ? data.bar : data.back;
            const COLORREF old = slot;
            slot = static_cast<COLORREF>(lParam);
            ::InvalidateRect(hwnd, nullptr, FALSE);
            return static_cast<LRESULT>(old);
        }
        case WM_NCDESTROY:
            // This leaves data dangling, so nothing after it may use the reference.
            Bars().erase(hwnd);
            break;
        default:
            break;
    }
    return ::DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

void RegisterProgressClass() {
    WindowClass windowClass;
    windowClass.name = "msctls_progress32";
    windowClass.classStyle = CS_HREDRAW | CS_VREDRAW;
    windowClass.procedure = &ProgressProc;
    // Makes the CProgressCtrl wrapper for windows of this class.
    windowClass.makeWrapper = [] { return new CProgressCtrl; };
    RegisterWindowClass(std::move(windowClass));
}

}  // namespace winui::detail

BOOL CProgressCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create("msctls_progress32", nullptr, style, rect, parent, id);
}

void CProgressCtrl::SetRange(short lower, short upper) {
    SendMessage(PBM_SETRANGE, 0, MAKELPARAM(static_cast<WORD>(lower), static_cast<WORD>(upper)));
}

void CProgressCtrl::SetRange32(int lower, int upper) {
    SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(lower), upper);
}

// Reads both limits through PBRANGE, so values beyond 16 bits come back whole.
void CProgressCtrl::GetRange(int& lower, int& upper) const {
    PBRANGE range{};
    SendMessage(PBM_GETRANGE, 0, reinterpret_cast<LPARAM>(&range));
    lower = range.iLow;
    upper = range.iHigh;
}

int CProgressCtrl::GetPos() const {
    return static_cast<int>(SendMessage(PBM_GETPOS, 0, 0));
}

int CProgressCtrl::SetPos(int position) {
    return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(position), 0));
}

int CProgressCtrl::OffsetPos(int delta) {
    return static_cast<int>(SendMessage(PBM_DELTAPOS, static_cast<WPARAM>(delta), 0));
}

int CProgressCtrl::SetStep(int step) {
    return static_cast<int>(SendMessage(PBM_SETSTEP, static_cast<WPARAM>(step), 0));
}

// Returns the position before the step, not the one reached.
int CProgressCtrl::StepIt() {
    return static_cast<int>(SendMessage(PBM_STEPIT, 0, 0));
}

// Returns the previous colour, which is the default marker if none was set; passing that marker
// restores the system highlight colour.
COLORREF CProgressCtrl::SetBarColor(COLORREF colour) {
    return static_cast<COLORREF>(SendMessage(PBM_SETBARCOLOR, 0, static_cast<LPARAM>(colour)));
}

COLORREF CProgressCtrl::SetBkColor(COLORREF colour) {
    return static_cast<COLORREF>(SendMessage(PBM_SETBKCOLOR, 0, static_cast<LPARAM>(colour)));
}
