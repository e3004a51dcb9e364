// The update regions of windows: invalidating and validating areas, and painting them now.

#include "GdiObject.h"
#include "User32.h"
#include "detail/HostWidget.h"
#include "detail/Overlay.h"
#include "detail/Windows.h"

#include <vector>

namespace winui::detail {

// Takes an area in window coordinates, clips it to the window and adds it to pendingUpdate, which
// UpdateWindow later paints from. While redrawOff is set the request is dropped, not saved up. The
// erase mark can be set here but not cleared, so a later call without erase does not undo an
// earlier one.
void InvalidateWindowArea(WindowState& state, const QRect& windowRect, bool erase) {
    if (state.redrawOff || state.widget == nullptr) {
        return;
    }
    QRect area = windowRect.intersected(QRect(QPoint(0, 0), state.rect.size()));
    if (area.isEmpty()) {
        return;
    }
    if (erase) {
        state.eraseNeeded = true;
    }
    state.pendingUpdate += area;
    DropOverlay(state.hwnd, area);
    state.widget->update(area);
}

// A child that hides leaves its area invalid and to be erased on its parent and on the
// siblings it covered, as on Win32: nothing of it stays on screen, whatever those windows paint
// in WM_PAINT alone. Their overlays stay: a window DC made while a parent repaints would
// otherwise build a new overlay from inside that paint.
void InvalidateVacatedArea(WindowState& child) {
    if (!child.IsChild() || child.widget == nullptr) {
        return;
    }
    WindowState* parent = FindWindowState(child.parent);
    if (parent == nullptr || parent->widget == nullptr) {
        return;
    }
    auto invalidate = [](WindowState& state, const QRect& windowRect) {
        if (state.redrawOff || state.widget == nullptr) {
            return;
        }
        const QRect area = windowRect.intersected(QRect(QPoint(0, 0), state.rect.size()));
        if (area.isEmpty()) {
            return;
        }
        state.eraseNeeded = true;
        state.pendingUpdate += area;
        state.widget->update(area);
    };
    // The geometry is used and not the rect because it already includes the parent's client
    // origin. A rect at (10, 20) under a client origin of (4, 23) stands at (14, 43).
    const QRect area = child.widget->geometry();  // in the parent's window coordinates
    invalidate(*parent, area);
    for (HWND siblingHwnd : parent->children) {
        WindowState* sibling = FindWindowState(siblingHwnd);
        // The leaving child is skipped by its handle. Hidden siblings have nothing on screen to
        // repair.
        if (siblingHwnd == child.hwnd || sibling == nullptr || sibling->widget == nullptr ||
            !(sibling->style & WS_VISIBLE)) {
            continue;
        }
        const QRect place = sibling->widget->geometry();
        const QRect covered = area.intersected(place);
        if (!covered.isEmpty()) {
            // The overlap is moved into the sibling's own coordinates. A vacated 50x50 area at
            // (14, 43) overlaps a large sibling at (40, 60) by 24x33, which becomes (0, 0) there.
            invalidate(*sibling, covered.translated(-place.topLeft()));
        }
    }
}

// Shifts a client rectangle into window coordinates and clips it to the client area, so the frame
// is left alone. Null means the whole client area.
void InvalidateClientArea(WindowState& state, const QRect* clientRect, bool erase) {
    QRect client = state.ClientRectInWindow();
    QRect area =
        clientRect ? clientRect->translated(state.ClientOrigin()).intersected(client) : client;
    InvalidateWindowArea(state, area, erase);
}

}  // namespace winui::detail

using namespace winui::detail;

BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase) {
    return OnGui([&]() -> BOOL {
        WindowState* state = FindWindowState(hWnd);
        if (state == nullptr) {
            return FALSE;
        }
        if (lpRect != nullptr) {
            // This QRect constructor takes the last pixel inside as its second corner, hence the
            // minus 1. {10, 10, 60, 30} gives 50x20, and a RECT with equal left and right gives
            // width 0 and invalidates nothing.
            QRect rect(QPoint(lpRect->left, lpRect->top),
                       QPoint(lpRect->right - 1, lpRect->bottom - 1));
            InvalidateClientArea(*state, &rect, bErase != FALSE);
        } else {
            InvalidateClientArea(*state, nullptr, bErase != FALSE);
        }
        return TRUE;
    });
}

BOOL InvalidateRgn(HWND hWnd, HRGN hRgn, BOOL bErase) {
    return OnGui([&]() -> BOOL {
        WindowState* state = FindWindowState(hWnd);
        if (state == nullptr) {
            return FALSE;
        }
        winui::RegionObject* region = winui::AsRegion(hRgn);
        // No region stands for the whole client area, whereas an existing but empty one
        // invalidates nothing, since the loop has no rectangles to visit.
        if (region == nullptr) {
            InvalidateClientArea(*state, nullptr, bErase != FALSE);
            return TRUE;
        }
        for (const QRect& rect : region->region) {
            InvalidateClientArea(*state, &rect, bErase != FALSE);
        }
        return TRUE;
    });
}

BOOL ValidateRect(HWND hWnd, const RECT*) {
    return IsWindow(hWnd);
}

BOOL UpdateWindow(HWND hWnd) {
    return OnGui([&]() -> BOOL {
        WindowState* state = FindWindowState(hWnd);
        if (state == nullptr) {
            return FALSE;
        }
        // Without pending area there is no paint. A hidden window or one with redrawing off keeps
        // its pending area for later.
        if (!state->pendingUpdate.isEmpty() && state->widget->isVisible() && !state->redrawOff) {
            // repaint() paints before it returns, and the window may invalidate itself or change
            // its state meanwhile, so it gets a copy of the region.
            QRegion pending = state->pendingUpdate;
            state->widget->repaint(pending);
        }
        return TRUE;
    });
}

// Invalidates first and paints afterwards, so the children's areas are already pending when
// painting starts. Of the possible areas, the region wins over the rectangle, and that over the
// frame flag, which takes in the whole window.
BOOL RedrawWindow(HWND hWnd, const RECT* lprcUpdate, HRGN hrgnUpdate, UINT flags) {
    return OnGui([&]() -> BOOL {
        WindowState* state = FindWindowState(hWnd);
        if (state == nullptr) {
            return FALSE;
        }
        bool erase = (flags & RDW_ERASE) != 0;
        if (flags & RDW_INVALIDATE) {
            if (winui::RegionObject* region = winui::AsRegion(hrgnUpdate)) {
                for (const QRect& rect : region->region) {
                    InvalidateClientArea(*state, &rect, erase);
                }
            } else if (lprcUpdate != nullptr) {
                QRect rect(QPoint(lprcUpdate->left, lprcUpdate->top),
                           QPoint(lprcUpdate->right - 1, lprcUpdate->bottom - 1));
                InvalidateClientArea(*state, &rect, erase);
            } else if (flags & RDW_FRAME) {
                InvalidateWindowArea(*state, QRect(QPoint(0, 0), state->rect.size()), erase);
            } else {
                InvalidateClientArea(*state, nullptr, erase);
            }
        }
        if (flags & RDW_ALLCHILDREN) {
            // The children get the call without the paint-now flags, which holds painting back
            // until the invalidating is done. RDW_ALLCHILDREN stays set, so the call goes down the
            // tree, and RDW_FRAME makes it cover their full windows.
            for (HWND child : std::vector<HWND>(state->children)) {
                ::RedrawWindow(child, nullptr, nullptr,
                               (flags & ~RDW_UPDATENOW & ~RDW_ERASENOW) | RDW_FRAME);
            }
        }
        if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) {
            ::UpdateWindow(hWnd);
            if (flags & RDW_ALLCHILDREN) {
                // Painting can run window procedures that destroy this window or change its
                // children. Hence the fresh lookup, and the loop over a copy of the list.
                if (WindowState* live = FindWindowState(hWnd)) {
                    for (HWND child : std::vector<HWND>(live->children)) {
                        ::UpdateWindow(child);
                    }
                }
            }
        }
        return TRUE;
    });
}
