// Window geometry: position, size, z-order, rectangles, point mapping, regions, metrics.

#include "GdiObject.h"
#include "User32.h"
#include "detail/Dispatch.h"
#include "detail/HostWidget.h"
#include "detail/WindowInternal.h"
#include "detail/Windows.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <atomic>
#include <vector>

namespace winui::detail {

// Only the primary screen counts. Before Qt has a screen to offer, the 1024x768 fallback keeps
// callers from getting a zero size.
QRect ScreenGeometry() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

// Unlike ScreenGeometry, this uses the available area, so space that the desktop reserves for
// panels or a taskbar is left out.
QRect WorkArea() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

namespace {

// Top-level stacking is the window system's; the headless one has none to ask.
void RaiseTopLevel(QWidget* widget) {
    // The platform name is asked once, on the first call, and kept for the life of the process.
    // QGuiApplication must therefore exist before any window is raised.
    static const bool headless = QGuiApplication::platformName() == QLatin1String("offscreen") ||
                                 QGuiApplication::platformName() == QLatin1String("minimal");
    if (!headless) {
        widget->raise();
    }
}

}  // namespace

// Puts the window at the given place of its siblings' z-order (0 is the top) and makes Qt stack
// its widget the same way.
void PlaceInZOrder(WindowState& state, HWND insertAfter) {
    // Children are ordered in their parent's list, top-level windows in the global one. In both,
    // the front element is the topmost window. A child whose parent is gone has no list, so
    // nothing changes for it.
    std::vector<HWND>* list = nullptr;
    if (state.IsChild()) {
        WindowState* parent = FindWindowState(state.parent);
        if (parent == nullptr) {
            return;
        }
        list = &parent->children;
    } else {
        list = &TopLevelOrder();
    }
    // The window leaves the list before the index is worked out, so the index fits the list it is
    // inserted into. Moving A behind B in [A, B, C] first gives [B, C], then index 1, then [B, A,
    // C].
    RemoveFromList(*list, state.hwnd);
    size_t index = 0;
    if (insertAfter == HWND_BOTTOM) {
        index = list->size();
    } else if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST ||
               insertAfter == HWND_NOTOPMOST) {
        index = 0;
    } else {
        auto found = std::find(list->begin(), list->end(), insertAfter);
        // An insertAfter that is not in this list, such as a window with another parent, puts the
        // window on top.
        index = found == list->end() ? 0 : static_cast<size_t>(found - list->begin()) + 1;
    }
    // The caller must have settled WS_EX_TOPMOST by now, because the bit decides whether the
    // window is held back. With two topmost windows in front, an ordinary one sent to HWND_TOP
    // gets index 2 instead of 0.
    if (!state.IsChild() && !(state.exStyle & WS_EX_TOPMOST)) {
        // Ordinary windows stay below the topmost ones.
        size_t firstOrdinary = 0;
        while (firstOrdinary < list->size()) {
            WindowState* other = FindWindowState((*list)[firstOrdinary]);
            if (other == nullptr || !(other->exStyle & WS_EX_TOPMOST)) {
                break;
            }
            ++firstOrdinary;
        }
        index = std::max(index, firstOrdinary);
    }
    index = std::min(index, list->size());
    list->insert(list->begin() + static_cast<std::ptrdiff_t>(index), state.hwnd);
    // The list is already final here, so a child can be stacked under the widget of its new upper
    // neighbour. For a top-level window, the list is the record of its place, and only a visible
    // one at index 0 is raised on screen.
    if (state.IsChild()) {
        if (index == 0) {
            state.widget->raise();
        } else if (WindowState* above = FindWindowState((*list)[index - 1])) {
            state.widget->stackUnder(above->widget);
        }
    } else if (index == 0 && state.widget->isVisible()) {
        RaiseTopLevel(state.widget);
    }
}

namespace {

// Brings the extended style bit and Qt's stays-on-top hint into step. An unchanged state returns
// early, which spares the window the hide and show that a flag change costs. For a child just the
// style bit changes, as the hint concerns top-level windows.
void SetTopmost(WindowState& state, bool topmost) {
    bool was = (state.exStyle & WS_EX_TOPMOST) != 0;
    if (was == topmost) {
        return;
    }
    state.exStyle = topmost ? (state.exStyle | WS_EX_TOPMOST) : (state.exStyle & ~WS_EX_TOPMOST);
    if (!state.IsChild()) {
        // Visibility has to be read before the flag is set; afterwards it would be false in either
        // case.
        bool visible = state.widget->isVisible();
        state.widget->setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
        if (visible) {
            state.widget->show();  // changing window flags hides a window
        }
    }
}

}  // namespace

// A top-level rect is in screen coordinates, a child's is relative to its parent's client area.
// This method and ClientScreenOrigin call each other up the parent chain until they meet a window
// that is not a child. With a top-level window at (100, 100) whose client origin is (4, 23), a
// child at (10, 20) lands at (114, 143). If the parent is gone, the child's own position is
// returned as it stands.
QPoint WindowScreenOrigin(const WindowState& state) {
    if (!state.IsChild()) {
        return state.rect.topLeft();
    }
    WindowState* parent = FindWindowState(state.parent);
    QPoint base = parent ? ClientScreenOrigin(*parent) : QPoint();
    return base + state.rect.topLeft();
}

// The client origin is the offset from the window's outer corner to its client area, so adding it
// turns the outer corner on screen into the client corner.
QPoint ClientScreenOrigin(const WindowState& state) {
    return WindowScreenOrigin(state) + state.ClientOrigin();
}

QRect WindowScreenRect(const WindowState& state) {
    return QRect(WindowScreenOrigin(state), state.rect.size());
}

// Works out the default frame thickness from the style bits alone, without a window. A thick frame
// wins over a dialog frame, and that over a plain border; the edge styles then add to whichever
// was chosen. WS_THICKFRAME with WS_CAPTION gives 4 on each side and 4 + 19 = 23 at the top.
RECT DefaultNcInsets(DWORD style, DWORD exStyle) {
    int border = 0;
    if (style & WS_THICKFRAME) {
        border = ::GetSystemMetrics(SM_CXFRAME);
    } else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) {
        border = ::GetSystemMetrics(SM_CXDLGFRAME);
    } else if (style & WS_BORDER) {
        border = ::GetSystemMetrics(SM_CXBORDER);
    }
    if (exStyle & WS_EX_CLIENTEDGE) {
        border += ::GetSystemMetrics(SM_CXEDGE);
    }
    if (exStyle & WS_EX_STATICEDGE) {
        border += ::GetSystemMetrics(SM_CXBORDER);
    }
    RECT insets{border, border, border, border};
    // WS_CAPTION consists of two bits, WS_BORDER and WS_DLGFRAME, so the whole mask is compared. A
    // plain test for nonzero would give a caption to windows that have just a border.
    if ((style & WS_CAPTION) == WS_CAPTION) {
        insets.top += (exStyle & WS_EX_TOOLWINDOW) ? ::GetSystemMetrics(SM_CYSMCAPTION)
                                                   : ::GetSystemMetrics(SM_CYCAPTION);
    }
    return insets;
}

// Carries state.rect over to the Qt widget. The parent's widget covers its frame as well as its
// client area, so a child's position has to be shifted by the parent's client origin. Call it
// after a change to the rect, the parent or the parent's insets; if the widget is already in
// place, it does nothing.
void ApplyGeometry(WindowState& state) {
    QRect target = state.rect;
    if (state.IsChild()) {
        if (WindowState* parent = FindWindowState(state.parent)) {
            target.translate(parent->ClientOrigin());
        }
    }
    if (state.widget != nullptr && state.widget->geometry() != target) {
        state.widget->setGeometry(target);
    }
}

// Asks the window procedure for the client rectangle through WM_NCCALCSIZE and stores the
// difference from the outer rectangle as insets. For a 200x150 window at (100, 100), the message
// carries {100, 100, 300, 250}; an answer of {104, 123, 296, 246} gives insets 4, 23, 4, 4. The
// new state.rect must be set before the call.
void RecalcNonClient(WindowState& stateIn) {
    HWND hwnd = stateIn.hwnd;
    QRect r = stateIn.rect;
    RECT rc{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    CallWindow(hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&rc));
    // The window procedure may destroy the window while it handles the message, so stateIn must
    // not be used after it. The state is looked up again by handle.
    WindowState* state = FindWindowState(hwnd);
    if (state == nullptr) {
        return;
    }
    // A client rectangle reaching beyond the window would give negative insets; those are clamped
    // to 0. Right and bottom use left + width and top + height, since QRect::right() and bottom()
    // are one less.
    RECT insets{std::max<LONG>(0, rc.left - r.left()), std::max<LONG>(0, rc.top - r.top()),
                std::max<LONG>(0, r.left() + r.width() - rc.right),
                std::max<LONG>(0, r.top() + r.height() - rc.bottom)};
    bool changed = insets.left != state->ncInsets.left || insets.top != state->ncInsets.top ||
                   insets.right != state->ncInsets.right || insets.bottom != state->ncInsets.bottom;
    state->ncInsets = insets;
    if (changed) {
        // The children's rects stay the same, but the client origin they are measured from may
        // have moved, so their widgets must be placed anew.
        for (HWND child : state->children) {
            if (WindowState* childState = FindWindowState(child)) {
                ApplyGeometry(*childState);
            }
        }
        if (state->widget) {
            state->widget->update();
        }
    }
}

}  // namespace winui::detail

using namespace winui::detail;

// The null insertAfter is not used, since SWP_NOZORDER skips the stacking step. SWP_NOACTIVATE
// keeps a plain move from activating the window.
BOOL MoveWindow(HWND hWnd, int x, int y, int nWidth, int nHeight, BOOL bRepaint) {
    return SetWindowPos(hWnd, nullptr, x, y, nWidth, nHeight,
                        SWP_NOZORDER | SWP_NOACTIVATE | (bRepaint ? 0 : SWP_NOREDRAW));
}

// Fills a WINDOWPOS, lets the window procedure change it, then applies geometry, frame, z-order,
// visibility and activation in that order before reporting the result. Other methods can run
// window procedures in between, so the state is looked up again after the early messages, and
// FALSE is returned if the window has gone.
BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int x, int y, int cx, int cy, UINT uFlags) {
    return OnGui([&]() -> BOOL {
        WindowState* state = FindWindowState(hWnd);
        if (state == nullptr) {
            return FALSE;
        }
        WINDOWPOS pos{hWnd, hWndInsertAfter, x, y, cx, cy, uFlags};
        // Current values replace the ignored arguments, so the handler of WM_WINDOWPOSCHANGING
        // sees the real place and size and not whatever the caller passed.
        if (uFlags & SWP_NOMOVE) {
            pos.x = state->rect.x();
            pos.y = state->rect.y();
        }
        if (uFlags & SWP_NOSIZE) {
            pos.cx = state->rect.width();
            pos.cy = state->rect.height();
        }
        // From here on pos counts, not the parameters, because the handler may have changed the
        // coordinates, the flags or the insertAfter handle.
        if (!(uFlags & SWP_NOSENDCHANGING)) {
            CallWindow(hWnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
            state = FindWindowState(hWnd);
            if (state == nullptr) {
                return FALSE;
            }
        }
        QRect before = state->rect;
        RECT insetsBefore = state->ncInsets;
        // Negative sizes become 0. If the flags still hold SWP_NOMOVE or SWP_NOSIZE after the
        // message, the old place or size wins over what the handler wrote; to move such a window
        // the handler has to clear the flag too.
        QRect after(pos.x, pos.y, std::max(pos.cx, 0), std::max(pos.cy, 0));
        if (pos.flags & SWP_NOMOVE) {
            after.moveTopLeft(before.topLeft());
        }
        if (pos.flags & SWP_NOSIZE) {
            after.setSize(before.size());
        }
        // The rect is stored first because RecalcNonClient builds its question from it and
        // ApplyGeometry places the widget by it. A pure move skips the recalculation, as the frame
        // does not depend on the position.
        state->rect = after;
        if ((pos.flags & SWP_FRAMECHANGED) || after.size() != before.size()) {
            RecalcNonClient(*state);
            state = FindWindowState(hWnd);
            if (state == nullptr) {
                return FALSE;
            }
        }
        ApplyGeometry(*state);
        if (!(pos.flags & SWP_NOZORDER)) {
            // The topmost bit has to change before PlaceInZOrder reads it. Otherwise a window sent
            // to HWND_NOTOPMOST would still be let in among the topmost ones.
            if (pos.hwndInsertAfter == HWND_TOPMOST) {
                SetTopmost(*state, true);
            } else if (pos.hwndInsertAfter == HWND_NOTOPMOST) {
                SetTopmost(*state, false);
            }
            PlaceInZOrder(*state, pos.hwndInsertAfter);
        }
        // If both flags are given, showing wins. The style bit guards both branches, so a window
        // already in the wanted state is not shown or hidden again.
        if (pos.flags & SWP_SHOWWINDOW) {
            if (!(state->style & WS_VISIBLE)) {
                state->style |= WS_VISIBLE;
                FirstShowSetup(*state);
                state->widget->show();
            }
        } else if (pos.flags & SWP_HIDEWINDOW) {
            if (state->style & WS_VISIBLE) {
                state->style &= ~WS_VISIBLE;
                state->widget->hide();
                // The vacated area is worked out from the child's widget geometry, which hiding
                // leaves in place.
                InvalidateVacatedArea(*state);
            }
        }
        if (!state->IsChild() && !(pos.flags & SWP_NOACTIVATE) && (state->style & WS_VISIBLE)) {
            ActivateTopLevel(*state);
        }
        // A changed frame alters the client size even if the outer size is the same, so the insets
        // count as well. The client corner, in contrast, shifts just with the left and top insets:
        // a right inset going from 4 to 20 sets sized but not moved.
        bool sized = after.size() != before.size() || insetsBefore.left != state->ncInsets.left ||
                     insetsBefore.top != state->ncInsets.top ||
                     insetsBefore.right != state->ncInsets.right ||
                     insetsBefore.bottom != state->ncInsets.bottom;
        bool moved = after.topLeft() != before.topLeft() ||
                     insetsBefore.left != state->ncInsets.left ||
                     insetsBefore.top != state->ncInsets.top;
        if (!(pos.flags & SWP_NOREDRAW) && (sized || (pos.flags & SWP_FRAMECHANGED))) {
            InvalidateWindowArea(*state, QRect(QPoint(0, 0), after.size()), true);
        }
        WINDOWPOS done = pos;
        // The message reports what was applied, after clamping and after the NOMOVE and NOSIZE
        // flags, not what was asked for. The two extra flags tell its handler that the client area
        // kept its size or place.
        done.x = after.x();
        done.y = after.y();
        done.cx = after.width();
        done.cy = after.height();
        if (!sized) {
            done.flags |= kNoClientSize;
        }
        if (!moved) {
            done.flags |= kNoClientMove;
        }
        CallWindow(hWnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&done));
        return TRUE;
    });
}

BOOL GetWindowRect(HWND hWnd, LPRECT lpRect) {
    return OnGui([&]() -> BOOL {
        WindowState* state = FindWindowState(hWnd);
        if (state == nullptr || lpRect == nullptr) {
            return FALSE;
        }
        // A RECT's right and bottom lie one past the last pixel, so they are built from the width
        // and height: left 10 and width 100 give right 110, where QRect::right() would give 109.
        QRect r = WindowScreenRect(*state);
        *lpRect = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
        return TRUE;
    });
}

BOOL GetClientRect(HWND hWnd, LPRECT lpRect) {
    return OnGui([&]() -> BOOL {
        WindowState* state = FindWindowState(hWnd);
        if (state == nullptr || lpRect == nullptr) {
            return FALSE;
        }
        QRect client = state->ClientRectInWindow();
        *lpRect = RECT{0, 0, client.width(), client.height()};
        return TRUE;
    });
}

BOOL ClientToScreen(HWND hWnd, LPPOINT lpPoint) {
    return OnGui([&]() -> BOOL {
        WindowState* state = FindWindowState(hWnd);
        if (state == nullptr || lpPoint == nullptr) {
            return FALSE;
        }
        QPoint origin = ClientScreenOrigin(*state);
        lpPoint->x += origin.x();
        lpPoint->y += origin.y();
        return TRUE;
    });
}

BOOL ScreenToClient(HWND hWnd, LPPOINT lpPoint) {
    return OnGui([&]() -> BOOL {
        WindowState* state = FindWindowState(hWnd);
        if (state == nullptr || lpPoint == nullptr) {
            return FALSE;
        }
        QPoint origin = ClientScreenOrigin(*state);
        lpPoint->x -= origin.x();
        lpPoint->y -= origin.y();
        return TRUE;
    });
}

// Shifts the points by the distance between the two client corners. A handle without a window
// state leaves its origin at (0, 0), which means screen coordinates. From a client corner at (114,
// 143) to one at (100, 100) the shift is 14 and 43.
int MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints) {
    return OnGui([&]() -> int {
        QPoint from;
        QPoint to;
        if (WindowState* state = FindWindowState(hWndFrom)) {
            from = ClientScreenOrigin(*state);
        }
        if (WindowState* state = FindWindowState(hWndTo)) {
            to = ClientScreenOrigin(*state);
        }
        int dx = from.x() - to.x();
        int dy = from.y() - to.y();
        for (UINT i = 0; lpPoints != nullptr && i < cPoints; ++i) {
            lpPoints[i].x += dx;
            lpPoints[i].y += dy;
        }
        // The horizontal shift is in the low word and the vertical one in the high word, each cut
        // to 16 bits. It is returned even if no points are passed.
        return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
    });
}

// Grows a wanted client rectangle to the outer one. For WS_THICKFRAME with WS_CAPTION, {0, 0, 200,
// 100} becomes {-4, -23, 204, 104}.
BOOL AdjustWindowRectEx(LPRECT lpRect, DWORD dwStyle, BOOL, DWORD dwExStyle) {
    if (lpRect == nullptr) {
        return FALSE;
    }
    RECT insets = DefaultNcInsets(dwStyle, dwExStyle);
    lpRect->left -= insets.left;
    lpRect->top -= insets.top;
    lpRect->right += insets.right;
    lpRect->bottom += insets.bottom;
    return TRUE;
}

int SetWindowRgn(HWND hWnd, HRGN hRgn, BOOL bRedraw) {
    return OnGui([&]() -> int {
        WindowState* state = FindWindowState(hWnd);
        if (state == nullptr) {
            return 0;
        }
        // The region is copied into the state before its handle is deleted, so the caller must not
        // use the handle after this call. It is in window coordinates, frame included, like the
        // widget's mask. A handle that yields no region removes the mask.
        if (winui::RegionObject* region = winui::AsRegion(hRgn)) {
            state->hasRegion = true;
            state->region = region->region;
            state->widget->setMask(state->region);
            ::DeleteObject(hRgn);  // the window owns the region from now on
        } else {
            state->hasRegion = false;
            state->region = QRegion();
            state->widget->clearMask();
        }
        if (bRedraw) {
            InvalidateWindowArea(*state, QRect(QPoint(0, 0), state->rect.size()), true);
        }
        return 1;
    });
}

// Copies the window's region into the caller's region object, so later changes to one do not reach
// the other. Without a window region the result is RGN_ERROR and the caller's object is left as it
// was.
int GetWindowRgn(HWND hWnd, HRGN hRgn) {
    return OnGui([&]() -> int {
        WindowState* state = FindWindowState(hWnd);
        winui::RegionObject* region = winui::AsRegion(hRgn);
        if (state == nullptr || region == nullptr || !state->hasRegion) {
            return RGN_ERROR;
        }
        region->region = state->region;
        if (region->region.isEmpty()) {
            return NULLREGION;
        }
        return region->region.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
    });
}

namespace {
// Values of 0 or less mean no override. They are atomic because GetSystemMetrics reads them
// directly, outside OnGui.
std::atomic<int> g_screenWidthOverride{0};
std::atomic<int> g_screenHeightOverride{0};
}  // namespace

// Affects SM_CXSCREEN and SM_CYSCREEN alone; the virtual screen, work area and tracking sizes
// still come from Qt. Width and height are stored one after the other, so a concurrent reader may
// see the new width with the old height.
void winui::SetScreenMetricsOverride(int width, int height) {
    g_screenWidthOverride = width;
    g_screenHeightOverride = height;
}

// Sizes that depend on the screen are asked from Qt through OnGui, the rest are fixed numbers.
// DefaultNcInsets builds frames from the border, frame, edge and caption values, so changing one
// of these shifts the client area of windows that use the default insets.
int GetSystemMetrics(int nIndex) {
    switch (nIndex) {
        case SM_CXSCREEN:
            if (const int width = g_screenWidthOverride.load(); width > 0) {
                return width;
            }
            return OnGui([] { return ScreenGeometry().width(); });
        case SM_CXVIRTUALSCREEN:
            return OnGui([] { return ScreenGeometry().width(); });
        case SM_CYSCREEN:
            if (const int height = g_screenHeightOverride.load(); height > 0) {
                return height;
            }
            return OnGui([] { return ScreenGeometry().height(); });
        case SM_CYVIRTUALSCREEN:
            return OnGui([] { return ScreenGeometry().height(); });
        case SM_CXFULLSCREEN:
        case SM_CXMAXIMIZED:
            return OnGui([] { return WorkArea().width(); });
        case SM_CYFULLSCREEN:
        case SM_CYMAXIMIZED:
            return OnGui([] { return WorkArea().height(); });
        case SM_CXVSCROLL:
        case SM_CYHSCROLL:
        case SM_CYVSCROLL:
        case SM_CXHSCROLL:
        case SM_CYVTHUMB:
        case SM_CXHTHUMB:
            return 16;
        case SM_CYCAPTION:
            return 19;
        case SM_CXBORDER:
        case SM_CYBORDER:
            return 1;
        case SM_CXDLGFRAME:
        case SM_CYDLGFRAME:
            return 3;
        case SM_CXFRAME:
        case SM_CYFRAME:
            return 4;
        case SM_CXEDGE:
        case SM_CYEDGE:
            return 2;
        case SM_CXICON:
        case SM_CYICON:
        case SM_CXCURSOR:
        case SM_CYCURSOR:
            return 32;
        case SM_CXSMICON:
        case SM_CYSMICON:
            return 16;
        case SM_CYMENU:
            return 19;
        case SM_CXSIZE:
        case SM_CYSIZE:
            return 18;
        case SM_CYSMCAPTION:
            return 15;
        case SM_CXSMSIZE:
        case SM_CYSMSIZE:
            return 12;
        case SM_CXMIN:
            return 112;
        case SM_CYMIN:
            return 27;
        case SM_CXMINTRACK:
            return 112;
        case SM_CYMINTRACK:
            return 27;
        case SM_CXMAXTRACK:
            // The largest tracking size exceeds the screen by 12, so a screen 1920 wide gives
            // 1932.
            return OnGui([] { return ScreenGeometry().width() + 12; });
        case SM_CYMAXTRACK:
            return OnGui([] { return ScreenGeometry().height() + 12; });
        case SM_CXDOUBLECLK:
        case SM_CYDOUBLECLK:
            return 4;
        case SM_MOUSEPRESENT:
            return 1;
        case SM_CMOUSEBUTTONS:
            return 3;
        case SM_CMONITORS:
            return 1;
        // An index not listed above gives 0, which a caller cannot tell from a metric that is
        // really 0.
        default:
            return 0;
    }
}
