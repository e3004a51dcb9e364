// The tree view's mouse, keys and scroll bars: select, expand, check, start drags.

#include "winui/ScrollBar.h"
#include "winui/User32.h"
#include "winui/detail/ControlSupport.h"
#include "winui/detail/TreeCtrlInternal.h"

#include <algorithm>
#include <vector>

namespace winui::detail::treeview {

// Turns mouse, key and scroll bar messages into calls that select, expand, toggle and scroll. A
// button press is only recorded in the tree's data; the matching release makes it a click, unless
// a mouse move has turned it into a drag first. Since a notification may destroy the window or
// delete items, the click handlers look both up again afterwards.
void OnButtonDown(HWND hwnd, LPARAM lParam, bool right) {
    if (::GetFocus() != hwnd) {
        ::SetFocus(hwnd);
    }
    TreeData* data = DataOf(hwnd);
    if (data == nullptr) {
        return;
    }
    POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    TreeHit hit = HitTest(hwnd, *data, point);
    if (!right && hit.item != nullptr && (hit.flags & TVHT_ONITEMBUTTON)) {
        Expand(hwnd, hit.item, TVE_TOGGLE, true);
        return;
    }
    data->press.Start(point, right);
    data->pressItem = hit.item;
    data->pressFlags = hit.flags;
    ::SetCapture(hwnd);
}

// Finishes a press. The item and flags are those of the press, not of the release point: there is
// no second hit test.
void OnButtonUp(HWND hwnd, bool right) {
    TreeData* data = DataOf(hwnd);
    if (data == nullptr) {
        return;
    }
    HTREEITEM item = data->pressItem;
    UINT flags = data->pressFlags;
    if (!data->press.End(hwnd, right)) {
        return;
    }
    if (right) {
        if (NotifySimple(hwnd, NM_RCLICK) == 0 && ::IsWindow(hwnd)) {
            POINT screen{};
            ::GetCursorPos(&screen);
            ::SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd),
                          MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y)));
        }
        return;
    }
    // The click comes first; the box and the selection change only when it lets them.
    if (NotifySimple(hwnd, NM_CLICK) != 0) {
        return;
    }
    // The NM_CLICK handler may have destroyed the tree or deleted the item, so the copies taken
    // above are checked before use.
    if ((data = DataOf(hwnd)) == nullptr || item == nullptr || !Valid(*data, item)) {
        return;
    }
    // A click on the box toggles it and leaves the selection alone. Without TVS_CHECKBOXES a state
    // image selects, like the icon and label.
    if ((flags & TVHT_ONITEMSTATEICON) && (ControlStyle(hwnd) & TVS_CHECKBOXES)) {
        ToggleState(hwnd, item);
        return;
    }
    if (flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON) ||
        ((ControlStyle(hwnd) & TVS_FULLROWSELECT) && (flags & TVHT_ONITEMRIGHT))) {
        SelectCaret(hwnd, item, TVC_BYMOUSE);
    }
}

// Starts a drag once per press, and only from the icon, label or state image, which is what
// TVHT_ONITEM covers.
void OnMouseMove(HWND hwnd, LPARAM lParam) {
    TreeData* data = DataOf(hwnd);
    if (data == nullptr || !data->press.Active() || data->press.dragged ||
        data->pressItem == nullptr || !(data->pressFlags & TVHT_ONITEM)) {
        return;
    }
    if (!data->press.DragsAt(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)})) {
        return;
    }
    // Set before the capture goes and the parent hears of the drag, so a mouse move handled inside
    // either call cannot begin it twice.
    data->press.dragged = true;
    if (::GetCapture() == hwnd) {
        ::ReleaseCapture();
    }
    if (ControlStyle(hwnd) & TVS_DISABLEDRAGDROP) {
        return;
    }
    bool right = data->press.rightPressed;
    NotifyTree(hwnd, right ? TVN_BEGINRDRAG : TVN_BEGINDRAG, 0, nullptr, data->pressItem,
               data->press.point);
}

// The second press of a quick pair comes here instead of OnButtonDown, so the button must toggle
// here too, or every other quick click on it would be lost.
void OnDoubleClick(HWND hwnd, LPARAM lParam) {
    TreeData* data = DataOf(hwnd);
    if (data == nullptr) {
        return;
    }
    POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    TreeHit hit = HitTest(hwnd, *data, point);
    if (hit.item != nullptr && (hit.flags & TVHT_ONITEMBUTTON)) {
        Expand(hwnd, hit.item, TVE_TOGGLE, true);
        return;
    }
    // A non-zero answer to NM_DBLCLK keeps the item as it is.
    if (NotifySimple(hwnd, NM_DBLCLK) != 0) {
        return;
    }
    if ((data = DataOf(hwnd)) != nullptr && hit.item != nullptr && Valid(*data, hit.item) &&
        (hit.flags & (TVHT_ONITEMLABEL | TVHT_ONITEMICON))) {
        Expand(hwnd, hit.item, TVE_TOGGLE, true);
    }
}

// TVN_KEYDOWN goes out before the data is read, so the moves below start from whatever selection
// the parent's handler leaves.
void OnKeyDown(HWND hwnd, WPARAM key, LPARAM lParam) {
    NMTVKEYDOWN info{};
    info.wVKey = static_cast<WORD>(key);
    info.flags = HIWORD(lParam);
    NotifyParentOf(hwnd, TVN_KEYDOWN, &info.hdr);
    TreeData* data = DataOf(hwnd);
    if (data == nullptr) {
        return;
    }
    HTREEITEM current = data->selected;
    std::vector<HTREEITEM> visible = VisibleItems(*data);
    // A null target means no move, which is how the arrow keys stop at either end of the tree.
    auto moveTo = [&](HTREEITEM target) {
        if (target != nullptr) {
            SelectCaret(hwnd, target, TVC_BYKEYBOARD);
            EnsureVisible(hwnd, target);
        }
    };
    if (current == nullptr) {
        if (!visible.empty() && (key == VK_DOWN || key == VK_UP || key == VK_HOME)) {
            moveTo(visible.front());
        }
        return;
    }
    int index = VisibleIndex(*data, current);
    int perPage = RowsPerPage(hwnd, *data);
    switch (key) {
        case VK_UP:
            moveTo(NextItem(*data, current, TVGN_PREVIOUSVISIBLE));
            break;
        case VK_DOWN:
            moveTo(NextItem(*data, current, TVGN_NEXTVISIBLE));
            break;
        case VK_HOME:
            moveTo(visible.empty() ? nullptr : visible.front());
            break;
        case VK_END:
            moveTo(visible.empty() ? nullptr : visible.back());
            break;
        // A page moves one row less than fits: with 10 rows a page, row 25 goes to 25 - 10 + 1 =
        // 16, and row 4 stops at 0.
        case VK_PRIOR:
            moveTo(visible[static_cast<size_t>(std::max(0, index - perPage + 1))]);
            break;
        // Likewise down: of 40 rows, row 35 gives min(39, 35 + 10 - 1) = 39, the last.
        case VK_NEXT:
            moveTo(visible[static_cast<size_t>(
                std::min<int>(static_cast<int>(visible.size()) - 1, index + perPage - 1))]);
            break;
        case VK_LEFT:
            if (IsExpanded(current)) {
                Expand(hwnd, current, TVE_COLLAPSE, true);
            } else {
                moveTo(current->parent);
            }
            break;
        // HasChildren also counts childrenFlag, so an item whose children are not inserted yet
        // still gets Expand; an open item without children stays put.
        case VK_RIGHT:
            if (!IsExpanded(current) && HasChildren(current)) {
                Expand(hwnd, current, TVE_EXPAND, true);
            } else if (!current->children.empty()) {
                moveTo(current->children.front());
            }
            break;
        case VK_ADD:
            Expand(hwnd, current, TVE_EXPAND, true);
            break;
        case VK_SUBTRACT:
            Expand(hwnd, current, TVE_COLLAPSE, true);
            break;
        case VK_SPACE:
            if (ControlStyle(hwnd) & TVS_CHECKBOXES) {
                ToggleState(hwnd, current);
            }
            break;
        case VK_RETURN:
            NotifySimple(hwnd, NM_RETURN);
            break;
        default:
            break;
    }
}

// The request changes copies of the position; the tree itself moves only through ScrollTo.
void OnScroll(HWND hwnd, bool vertical, WPARAM wParam) {
    TreeData* data = DataOf(hwnd);
    if (data == nullptr) {
        return;
    }
    int top = data->top;
    int xOffset = data->xOffset;
    // No ends of its own: ScrollTo clamps.
    if (RowViewScrollRequest(hwnd, vertical, wParam, RowsPerPage(hwnd, *data), 8, 1 << 30, 1 << 30,
                             top, xOffset)) {
        ScrollTo(hwnd, top, xOffset);
    }
}

}  // namespace winui::detail::treeview
