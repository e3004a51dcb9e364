// A window's relatives: parent, owner, siblings, children, dialog items, windows at a point.

#include "User32.h"
#include "detail/HostWidget.h"
#include "detail/WindowInternal.h"
#include "detail/Windows.h"

#include <algorithm>
#include <vector>

namespace winui::detail {

// Climbs from a child to the first window that is not one. If a parent on the way has no state any
// more, the last window reached is returned; an unknown handle gives null.
HWND TopLevelOf(HWND hwnd) {
    WindowState* state = FindWindowState(hwnd);
    while (state != nullptr && state->IsChild()) {
        WindowState* parent = FindWindowState(state->parent);
        if (parent == nullptr) {
            break;
        }
        state = parent;
    }
    return state ? state->hwnd : nullptr;
}

}  // namespace winui::detail

using namespace winui::detail;

// For a window that is not a child the answer is its owner, which may be null, so a non-null
// result does not prove that the window is a child.
HWND GetParent(HWND hWnd) {
    return OnGui([&]() -> HWND {
        WindowState* state = FindWindowState(hWnd);
        if (state == nullptr) {
            return nullptr;
        }
        return state->IsChild() ? state->parent : state->owner;
    });
}

// Moves a child to another parent and returns the previous one. Null means that nothing was
// changed: the window is unknown or not a child, or the new parent is unknown.
HWND SetParent(HWND hWndChild, HWND hWndNewParent) {
    return OnGui([&]() -> HWND {
        WindowState* state = FindWindowState(hWndChild);
        WindowState* newParent = FindWindowState(hWndNewParent);
        if (state == nullptr || !state->IsChild() || newParent == nullptr) {
            return nullptr;
        }
        HWND old = state->parent;
        if (WindowState* oldParent = FindWindowState(old)) {
            // The handle must leave the old list before it joins the new one, or two parents would
            // each count the window as their child.
            RemoveFromList(oldParent->children, hWndChild);
        }
        // Qt hides a widget when its parent changes, so the wanted visibility is taken from the
        // style and restored at the end.
        bool visible = (state->style & WS_VISIBLE) != 0;
        state->parent = hWndNewParent;
        state->widget->setParent(newParent->widget);
        // The front of the list is the top of the z-order, and the raise() below gives the widget
        // the same place among its new siblings.
        newParent->children.insert(newParent->children.begin(), hWndChild);
        // The rect keeps its numbers and is now read against the new parent's client area. This
        // has to follow the widget's setParent, which resets the widget's position.
        ApplyGeometry(*state);
        state->widget->raise();
        state->widget->setVisible(visible);
        return old;
    });
}

// Answers from the stored z-order lists, not from Qt. In a list [A, B, C], the next of A is B and
// the previous of A is null.
HWND GetWindow(HWND hWnd, UINT uCmd) {
    return OnGui([&]() -> HWND {
        WindowState* state = FindWindowState(hWnd);
        if (state == nullptr) {
            return nullptr;
        }
        if (uCmd == GW_CHILD) {
            return state->children.empty() ? nullptr : state->children.front();
        }
        if (uCmd == GW_OWNER) {
            // A child has no owner; its parent is reached through GetParent.
            return state->IsChild() ? nullptr : state->owner;
        }
        const std::vector<HWND>* siblings = &TopLevelOrder();
        if (state->IsChild()) {
            WindowState* parent = FindWindowState(state->parent);
            if (parent == nullptr) {
                return nullptr;
            }
            siblings = &parent->children;
        }
        // The window may be missing from the list, so the next and previous cases test for end()
        // before stepping the iterator.
        auto at = std::find(siblings->begin(), siblings->end(), hWnd);
        switch (uCmd) {
            case GW_HWNDFIRST:
                return siblings->empty() ? nullptr : siblings->front();
            case GW_HWNDLAST:
                return siblings->empty() ? nullptr : siblings->back();
            case GW_HWNDNEXT:
                return (at == siblings->end() || at + 1 == siblings->end()) ? nullptr : *(at + 1);
            case GW_HWNDPREV:
                return (at == siblings->end() || at == siblings->begin()) ? nullptr : *(at - 1);
            default:
                return nullptr;
        }
    });
}

HWND GetTopWindow(HWND hWnd) {
    if (hWnd == nullptr) {
        return OnGui([]() -> HWND {
            auto& order = TopLevelOrder();
            return order.empty() ? nullptr : order.front();
        });
    }
    // With a window given, its topmost child is the answer, or null if it has none.
    return GetWindow(hWnd, GW_CHILD);
}

// Looks at direct children alone, from the top of the z-order down, so the uppermost wins if two
// share an id. The id is compared as unsigned: -1 matches a stored 4294967295.
HWND GetDlgItem(HWND hDlg, int nIDDlgItem) {
    return OnGui([&]() -> HWND {
        WindowState* state = FindWindowState(hDlg);
        if (state == nullptr) {
            return nullptr;
        }
        for (HWND child : state->children) {
            WindowState* childState = FindWindowState(child);
            if (childState != nullptr && childState->id == static_cast<UINT>(nIDDlgItem)) {
                return child;
            }
        }
        return nullptr;
    });
}

// A result of 0 may mean an unknown window, one that is not a child, or a child whose id is 0.
int GetDlgCtrlID(HWND hWnd) {
    return OnGui([&]() -> int {
        WindowState* state = FindWindowState(hWnd);
        return state != nullptr && state->IsChild() ? static_cast<int>(state->id) : 0;
    });
}

// Climbs from hWnd, so descendants of every depth count, but a window is not its own child. The
// climb stops at the first window that is not a child, which leaves owned windows out.
BOOL IsChild(HWND hWndParent, HWND hWnd) {
    return OnGui([&]() -> BOOL {
        WindowState* state = FindWindowState(hWnd);
        while (state != nullptr && state->IsChild()) {
            if (state->parent == hWndParent) {
                return TRUE;
            }
            state = FindWindowState(state->parent);
        }
        return FALSE;
    });
}

namespace {

// The point is relative to the window's outer corner, as is the region. A window with zero width
// or height contains no point.
bool ContainsWindowPoint(const WindowState& state, QPoint windowPoint) {
    if (!QRect(QPoint(0, 0), state.rect.size()).contains(windowPoint)) {
        return false;
    }
    return !state.hasRegion || state.region.contains(windowPoint);
}

// The caller has already tested hwnd itself, which is the answer if no child is hit. Children are
// tried from the top down, and the search follows the first hit without trying the siblings
// beneath. A hidden or disabled child is passed over, so the point falls to what lies under it.
HWND DeepestChildAt(HWND hwnd, QPoint screen) {
    WindowState* state = FindWindowState(hwnd);
    if (state == nullptr) {
        return nullptr;
    }
    for (HWND child : state->children) {
        WindowState* childState = FindWindowState(child);
        if (childState == nullptr || !(childState->style & WS_VISIBLE) ||
            (childState->style & WS_DISABLED)) {
            continue;
        }
        // For a child at (114, 143) on screen, the screen point (150, 170) becomes (36, 27) inside
        // it.
        if (ContainsWindowPoint(*childState, screen - WindowScreenOrigin(*childState))) {
            return DeepestChildAt(child, screen);
        }
    }
    return hwnd;
}

}  // namespace

HWND WindowFromPoint(POINT point) {
    return OnGui([&]() -> HWND {
        QPoint screen(point.x, point.y);
        for (HWND top : TopLevelOrder()) {
            WindowState* state = FindWindowState(top);
            if (state == nullptr || !(state->style & WS_VISIBLE) || state->iconic) {
                continue;
            }
            // Top-level rects are in screen coordinates already, so no walk through parents is
            // needed here.
            if (ContainsWindowPoint(*state, screen - state->rect.topLeft())) {
                return DeepestChildAt(top, screen);
            }
        }
        return nullptr;
    });
}

// Takes a point in the parent's client coordinates, the same ones the children's rects use. One
// level is searched, and hidden or disabled children count too. Outside the client area the result
// is null, and inside it without a child it is the parent.
HWND ChildWindowFromPoint(HWND hWndParent, POINT point) {
    return OnGui([&]() -> HWND {
        WindowState* state = FindWindowState(hWndParent);
        if (state == nullptr) {
            return nullptr;
        }
        QPoint client(point.x, point.y);
        if (!QRect(QPoint(0, 0), state->ClientRectInWindow().size()).contains(client)) {
            return nullptr;
        }
        for (HWND child : state->children) {
            WindowState* childState = FindWindowState(child);
            if (childState != nullptr && childState->rect.contains(client)) {
                return child;
            }
        }
        return hWndParent;
    });
}

// There is no window object for the desktop. The null returned here suits GetTopWindow, which
// takes null as a request for the first top-level window.
HWND GetDesktopWindow() {
    return nullptr;
}

BOOL EnumChildWindows(HWND hWndParent, WNDENUMPROC lpEnumFunc, LPARAM lParam) {
    return OnGui([&]() -> BOOL {
        // The handles are gathered before the first callback, because a callback may create,
        // destroy or reorder windows and so change the lists being walked.
        std::vector<HWND> all;
        std::function<void(HWND)> collect = [&](HWND hwnd) {
            if (WindowState* state = FindWindowState(hwnd)) {
                for (HWND child : state->children) {
                    all.push_back(child);
                    // Descending right after adding the child puts a window before its own
                    // children: with A holding A1, and B next to A, the order is A, A1, B.
                    collect(child);
                }
            }
        };
        collect(hWndParent);
        for (HWND child : all) {
            // An earlier callback may have destroyed this window. One returning false ends the
            // walk, yet the result remains TRUE.
            if (WindowExists(child) && !lpEnumFunc(child, lParam)) {
                break;
            }
        }
        return TRUE;
    });
}
