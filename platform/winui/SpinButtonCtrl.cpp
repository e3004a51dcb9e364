// The up-down window class ("msctls_updown32") and CSpinButtonCtrl.

#include "winui/SpinButtonCtrl.h"

#include "winui/User32.h"
#include "winui/detail/ControlSupport.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>

namespace winui::detail {

namespace {

// Each up-down window has one of these, made with the defaults on its first message and erased at
// WM_NCDESTROY. lower may be greater than upper, so code that needs ordered bounds takes the min
// and max of the two.
struct UpDownData {
    // As on Win32, the default range runs from 100 down to 0: the up arrow lowers the value
    // until a range is set.
    int lower = 100;
    int upper = 0;
    int position = 0;
    // Holds 10 or 16; UDM_SETBASE ignores other values.
    int base = 10;
    // A borrowed handle: this control moves the buddy and writes its text but does not destroy it.
    HWND buddy = nullptr;
    int pressed = 0;  // +1 up arrow, -1 down arrow
};

// References into a std::map stay valid while other windows add or remove entries, so a caller can
// hold its entry across calls until its own window is erased.
std::map<HWND, UpDownData>& UpDowns() {
    static std::map<HWND, UpDownData> updowns;  // GUI thread
    return updowns;
}

bool Horizontal(HWND hwnd) {
    return (ControlStyle(hwnd) & UDS_HORZ) != 0;
}

// Writes the position into the buddy's text, which happens just for a buddy under UDS_SETBUDDYINT.
// Callers change data.position or data.base first and call this afterwards.
void UpdateBuddy(HWND hwnd) {
    const UpDownData& data = UpDowns()[hwnd];
    if (data.buddy == nullptr || (ControlStyle(hwnd) & UDS_SETBUDDYINT) == 0) {
        return;
    }
    char text[40];
    // Position 255 in base 16 gives "0xFF". ReadBuddy can take that text back, because strtol in
    // base 16 accepts the 0x prefix.
    if (data.base == 16) {
        std::snprintf(text, sizeof(text), "0x%X", static_cast<unsigned>(data.position));
    } else {
        std::snprintf(text, sizeof(text), "%d", data.position);
    }
    ::SetWindowText(data.buddy, text);
}

// The buddy's number, when it holds one.
void ReadBuddy(HWND hwnd, bool* error) {
    UpDownData& data = UpDowns()[hwnd];
    *error = false;
    // Without a linked buddy the stored position is already the answer, and that does not count as
    // an error.
    if (data.buddy == nullptr || (ControlStyle(hwnd) & UDS_SETBUDDYINT) == 0) {
        return;
    }
    char text[64] = {};
    ::GetWindowText(data.buddy, text, sizeof(text));
    char* end = nullptr;
    const long value = std::strtol(text, &end, data.base == 16 ? 16 : 10);
    // strtol consumed nothing, as with empty or non-numeric text: report it and keep the last
    // position. Text such as "12abc" still passes, as 12.
    if (end == text) {
        *error = true;
        return;
    }
    // std::clamp needs its bounds in order, while the range may run downward. With the default 100
    // to 0, low is 0 and high is 100, so a typed "250" becomes position 100; the buddy's text is
    // not rewritten here.
    const int low = std::min(data.lower, data.upper);
    const int high = std::max(data.lower, data.upper);
    data.position = std::clamp(static_cast<int>(value), low, high);
}

// Moves the position by one arrow press, +1 for up and -1 for down. The buddy is read first, so a
// number the user has just typed is the starting point, and the parent is asked before anything is
// stored.
void Step(HWND hwnd, int direction) {
    UpDownData& data = UpDowns()[hwnd];
    bool error = false;
    ReadBuddy(hwnd, &error);
    // Up means toward the upper end of the range, whichever way the range runs.
    const int delta = data.upper >= data.lower ? direction : -direction;
    // With the default range of 100 down to 0, the up arrow yields a delta of -1; after
    // SetRange(0, 100) it yields +1.
    NMUPDOWN change{};
    change.iPos = data.position;
    change.iDelta = delta;
    if (NotifyParentOf(hwnd, UDN_DELTAPOS, &change.hdr) != 0) {
        return;  // the parent refused the step
    }
    const int low = std::min(data.lower, data.upper);
    const int high = std::max(data.lower, data.upper);
    // The delta is taken back from the structure rather than from the local value, so a parent
    // that edits iDelta while handling UDN_DELTAPOS changes the size of the step.
    int next = data.position + change.iDelta;
    if (next < low || next > high) {
        if ((ControlStyle(hwnd) & UDS_WRAP) != 0) {
            // Wrapping lands on the opposite end whatever the overshoot. In the range 0 to 100, a
            // step from 100 to 101 gives 0 with UDS_WRAP and stays at 100 without it.
            next = next < low ? high : low;
        } else {
            next = std::clamp(next, low, high);
        }
    }
    // A step held at the end of the range changes nothing, so neither the buddy nor the parent
    // hears of it.
    if (next == data.position) {
        return;
    }
    data.position = next;
    // The buddy is updated before the scroll message goes out, so a parent that reads the buddy's
    // text in its handler sees the new number.
    UpdateBuddy(hwnd);
    const bool vertical = !Horizontal(hwnd);
    ScrollToParent(hwnd, vertical, SB_THUMBPOSITION, data.position);
}

// Docks the control against its buddy inside the space the buddy occupied. It keeps its own width
// and takes the buddy's height. Without an alignment style both windows stay where they are.
void PlaceBeside(HWND hwnd) {
    const UpDownData& data = UpDowns()[hwnd];
    const DWORD style = ControlStyle(hwnd);
    if (data.buddy == nullptr || (style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)) == 0) {
        return;
    }
    HWND parent = ControlParent(hwnd);
    RECT buddy{0, 0, 0, 0};
    RECT own{0, 0, 0, 0};
    ::GetWindowRect(data.buddy, &buddy);
    ::GetWindowRect(hwnd, &own);
    // GetWindowRect answers in screen coordinates while MoveWindow places a child in its parent's
    // client coordinates, so both corners are converted.
    POINT corners[2] = {{buddy.left, buddy.top}, {buddy.right, buddy.bottom}};
    ::ScreenToClient(parent, &corners[0]);
    ::ScreenToClient(parent, &corners[1]);
    // For a buddy spanning x 10 to 110 and an up-down 16 wide, UDS_ALIGNRIGHT leaves the buddy 10
    // to 94 and puts the up-down at 94 to 110. If both alignment bits are set, the right side
    // wins.
    const int width = own.right - own.left;
    const int height = corners[1].y - corners[0].y;
    // The buddy gives up the up-down's width on the aligned side.
    if ((style & UDS_ALIGNRIGHT) != 0) {
        ::MoveWindow(data.buddy, corners[0].x, corners[0].y, corners[1].x - corners[0].x - width,
                     height, TRUE);
        ::MoveWindow(hwnd, corners[1].x - width, corners[0].y, width, height, TRUE);
    } else {
        ::MoveWindow(hwnd, corners[0].x, corners[0].y, width, height, TRUE);
        ::MoveWindow(data.buddy, corners[0].x + width, corners[0].y,
                     corners[1].x - corners[0].x - width, height, TRUE);
    }
}

// Gives the client half of one arrow: up is the right or top half, down the left or bottom one.
// Painting and hit testing share it, so the arrow drawn is the arrow pressed.
RECT HalfOf(HWND hwnd, int direction) {
    RECT client = ClientRectOf(hwnd);
    if (Horizontal(hwnd)) {
        const int middle = client.right / 2;
        return direction > 0 ? RECT{middle, 0, client.right, client.bottom}
                             : RECT{0, 0, middle, client.bottom};
    }
    // An odd height gives the spare row to the down arrow: 17 rows split into 0 to 8 and 8 to 17,
    // with no gap between them.
    const int middle = client.bottom / 2;
    return direction > 0 ? RECT{0, 0, client.right, middle}
                         : RECT{0, middle, client.right, client.bottom};
}

LRESULT CALLBACK UpDownProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    UpDownData& data = UpDowns()[hwnd];
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint{};
            HDC hdc = ::BeginPaint(hwnd, &paint);
            if (hdc != nullptr) {
                CDC* dc = CDC::FromHandle(hdc);
                const bool horizontal = Horizontal(hwnd);
                const UINT inactive = ::IsWindowEnabled(hwnd) ? 0 : DFCS_INACTIVE;
                RECT up = HalfOf(hwnd, 1);
                RECT down = HalfOf(hwnd, -1);
                dc->DrawFrameControl(&up, DFC_SCROLL,
                                     (horizontal ? DFCS_SCROLLRIGHT : DFCS_SCROLLUP) | inactive |
                                         (data.pressed > 0 ? DFCS_PUSHED : 0));
                dc->DrawFrameControl(&down, DFC_SCROLL,
                                     (horizontal ? DFCS_SCROLLLEFT : DFCS_SCROLLDOWN) | inactive |
                                         (data.pressed < 0 ? DFCS_PUSHED : 0));
            }
            ::EndPaint(hwnd, &paint);
            return 0;
        }
        // The two arrow buttons cover the whole client area, so a separate erase would just add
        // flicker.
        case WM_ERASEBKGND:
            return TRUE;
        case WM_LBUTTONDOWN:
        // The class has CS_DBLCLKS, so the second of two quick clicks arrives as a double click.
        // Treating it as a press keeps rapid clicking from losing steps.
        case WM_LBUTTONDBLCLK: {
            const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            const RECT up = HalfOf(hwnd, 1);
            data.pressed = ::PtInRect(&up, point) ? 1 : -1;
            ::SetCapture(hwnd);
            ::InvalidateRect(hwnd, nullptr, FALSE);
            Step(hwnd, data.pressed);
            return 0;
        }
        case WM_LBUTTONUP:
        case WM_CAPTURECHANGED:
            if (data.pressed != 0) {
                // Cleared before ReleaseCapture, which itself sends WM_CAPTURECHANGED. The nested
                // message then finds no press, and SB_ENDSCROLL goes out once.
                data.pressed = 0;
                if (message == WM_LBUTTONUP && ::GetCapture() == hwnd) {
                    ::ReleaseCapture();
                }
                ::InvalidateRect(hwnd, nullptr, FALSE);
                ScrollToParent(hwnd, !Horizontal(hwnd), SB_ENDSCROLL, data.position);
            }
            return 0;
        case WM_CREATE: {
            const LRESULT result = ::DefWindowProc(hwnd, message, wParam, lParam);
            // UDS_AUTOBUDDY: the sibling made just before this one is the buddy. The new
            // window is at one end of its siblings' order, so that sibling is its neighbour.
            if ((ControlStyle(hwnd) & UDS_AUTOBUDDY) != 0) {
                HWND previous = ::GetWindow(hwnd, GW_HWNDPREV);
                if (previous == nullptr) {
                    previous = ::GetWindow(hwnd, GW_HWNDNEXT);
                }
                // Going through UDM_SETBUDDY also docks the control and fills in the buddy's text,
                // as an explicit SetBuddy would. A window with no siblings stays without a buddy.
                if (previous != nullptr) {
                    ::SendMessage(hwnd, UDM_SETBUDDY, reinterpret_cast<WPARAM>(previous), 0);
                }
            }
            return result;
        }
        case UDM_SETRANGE:
            // The 16-bit form packs upper in the low word and lower in the high word; the casts to
            // SHORT bring back negative bounds.
            data.lower = static_cast<SHORT>(HIWORD(lParam));
            data.upper = static_cast<SHORT>(LOWORD(lParam));
            return 0;
        case UDM_SETRANGE32:
            data.lower = static_cast<int>(wParam);
            data.upper = static_cast<int>(lParam);
            return 0;
        case UDM_GETRANGE:
            return MAKELRESULT(static_cast<WORD>(data.upper), static_cast<WORD>(data.lower));
        case UDM_GETRANGE32:
            // Either pointer may be null when the caller wants just the other bound.
            if (wParam != 0) {
                *reinterpret_cast<int*>(wParam) = data.lower;
            }
            if (lParam != 0) {
                *reinterpret_cast<int*>(lParam) = data.upper;
            }
            return 0;
        case UDM_SETPOS:
        case UDM_SETPOS32: {
            const int old = data.position;
            // The 16-bit message carries a signed low word, so 0xFFFF means -1; the 32-bit one
            // uses all of lParam.
            const int wanted = message == UDM_SETPOS ? static_cast<SHORT>(LOWORD(lParam))
                                                     : static_cast<int>(lParam);
            data.position = std::clamp(wanted, std::min(data.lower, data.upper),
                                       std::max(data.lower, data.upper));
            UpdateBuddy(hwnd);
            return old;
        }
        case UDM_GETPOS:
        case UDM_GETPOS32: {
            bool error = false;
            // Reading the position first pulls in what the user typed, so a get can change the
            // stored value.
            ReadBuddy(hwnd, &error);
            if (message == UDM_GETPOS32) {
                if (lParam != 0) {
                    *reinterpret_cast<BOOL*>(lParam) = error ? TRUE : FALSE;
                }
                return data.position;
            }
            // The high word is the error flag: position 5 with an unreadable buddy returns
            // 0x00010005.
            return MAKELRESULT(static_cast<WORD>(data.position), error ? 1 : 0);
        }
        case UDM_SETBUDDY: {
            const HWND old = data.buddy;
            data.buddy = reinterpret_cast<HWND>(wParam);
            // A null buddy simply detaches, since both calls return early for it.
            PlaceBeside(hwnd);
            UpdateBuddy(hwnd);
            return reinterpret_cast<LRESULT>(old);
        }
        case UDM_GETBUDDY:
            return reinterpret_cast<LRESULT>(data.buddy);
        case UDM_SETBASE: {
            const int old = data.base;
            if (wParam == 10 || wParam == 16) {
                data.base = static_cast<int>(wParam);
                UpdateBuddy(hwnd);
            }
            return old;
        }
        case UDM_GETBASE:
            return data.base;
        case WM_NCDESTROY:
            // This ends the life of the entry that data refers to, so nothing after this point may
            // use data.
            UpDowns().erase(hwnd);
            break;
        default:
            break;
    }
    return ::DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

// CS_HREDRAW and CS_VREDRAW matter here because both halves depend on the client size, so a resize
// has to repaint the whole control.
void RegisterUpDownClass() {
    WindowClass windowClass;
    windowClass.name = "msctls_updown32";
    windowClass.classStyle = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    windowClass.procedure = &UpDownProc;
    windowClass.makeWrapper = [] { return new CSpinButtonCtrl; };
    RegisterWindowClass(std::move(windowClass));
}

}  // namespace winui::detail

BOOL CSpinButtonCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create("msctls_updown32", nullptr, style, rect, parent, id);
}

// Returns the wrapper of the previous buddy; passing null detaches the current one.
CWnd* CSpinButtonCtrl::SetBuddy(CWnd* buddy) {
    return CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(
        UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy != nullptr ? buddy->m_hWnd : nullptr), 0)));
}

CWnd* CSpinButtonCtrl::GetBuddy() const {
    return CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(UDM_GETBUDDY, 0, 0)));
}

void CSpinButtonCtrl::SetRange(short lower, short upper) {
    // The argument order is swapped on purpose: the message wants upper in the low word.
    SendMessage(UDM_SETRANGE, 0, MAKELPARAM(static_cast<WORD>(upper), static_cast<WORD>(lower)));
}

void CSpinButtonCtrl::SetRange32(int lower, int upper) {
    SendMessage(UDM_SETRANGE32, static_cast<WPARAM>(lower), upper);
}

void CSpinButtonCtrl::GetRange(int& lower, int& upper) const {
    SendMessage(UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower), reinterpret_cast<LPARAM>(&upper));
}

// Just the low 16 bits travel, so 40000 arrives as -25536 before clamping. Positions outside the
// range of a short need SetPos32.
int CSpinButtonCtrl::SetPos(int position) {
    return static_cast<int>(SendMessage(UDM_SETPOS, 0, MAKELPARAM(static_cast<WORD>(position), 0)));
}

// Returns the raw message result: the position is in the low word, and the high word is 1 when the
// buddy's text could not be read.
int CSpinButtonCtrl::GetPos() const {
    return static_cast<int>(SendMessage(UDM_GETPOS, 0, 0));
}

int CSpinButtonCtrl::SetPos32(int position) {
    return static_cast<int>(SendMessage(UDM_SETPOS32, 0, position));
}

// A null error pointer is accepted; the position returned is then the last good one, with no sign
// that the text was unreadable.
int CSpinButtonCtrl::GetPos32(BOOL* error) const {
    return static_cast<int>(SendMessage(UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(error)));
}

int CSpinButtonCtrl::SetBase(int base) {
    return static_cast<int>(SendMessage(UDM_SETBASE, static_cast<WPARAM>(base), 0));
}
