// The tree view's caret selection, expansion, scrolling into view, and their notifications.

#include "winui/User32.h"
#include "winui/detail/ControlSupport.h"
#include "winui/detail/TreeCtrlInternal.h"

#include <algorithm>
#include <vector>

namespace winui::detail::treeview {

namespace {

// Changes the selected item and the open branches, and scrolls an item into view, telling the
// parent before and after a change. SelectCaret and Expand call each other: selecting opens the
// closed parents, and collapsing moves a selection out of the closed branch. Parent code runs
// inside the notifications and may delete items or the control, so both fetch the TreeData and
// check the item again before going on. EnsureVisible opens parents through Expand as well, then
// scrolls.
TVITEM DescribeItem(HTREEITEM item) {
    TVITEM out{};
    // Without an item the structure stays zeroed, so a mask of 0 tells the parent that there is no
    // such item.
    if (item != nullptr) {
        out.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        out.hItem = item;
        out.state = item->state;
        out.stateMask = 0xFFFF;
        out.lParam = item->param;
        out.iImage = item->image;
        out.iSelectedImage = item->selectedImage;
    }
    return out;
}

}  // namespace

LRESULT NotifyTree(HWND hwnd, UINT code, UINT action, HTREEITEM oldItem, HTREEITEM newItem,
                   POINT point) {
    NMTREEVIEW info{};
    info.action = action;
    info.itemOld = DescribeItem(oldItem);
    info.itemNew = DescribeItem(newItem);
    info.ptDrag = point;
    return NotifyParentOf(hwnd, code, &info.hdr);
}

LRESULT NotifySimple(HWND hwnd, UINT code) {
    NMHDR header{};
    return NotifyParentOf(hwnd, code, &header);
}

// TVM_SELECTITEM TVGN_CARET: TVN_SELCHANGING may refuse; the new item's parents open.
bool SelectCaret(HWND hwnd, HTREEITEM item, UINT cause) {
    TreeData* data = DataOf(hwnd);
    // A null item is allowed and clears the selection.
    if (data == nullptr || (item != nullptr && !Valid(*data, item))) {
        return false;
    }
    HTREEITEM old = data->selected;
    if (old == item) {
        return true;
    }
    if (NotifyTree(hwnd, TVN_SELCHANGING, cause, old, item) != 0) {
        return false;
    }
    if ((data = DataOf(hwnd)) == nullptr || (item != nullptr && !Valid(*data, item))) {
        return false;
    }
    // Reads data->selected afresh instead of using old, since the parent may have moved the
    // selection while handling TVN_SELCHANGING.
    if (Valid(*data, data->selected)) {
        data->selected->state &= ~TVIS_SELECTED;
    }
    data->selected = item;
    if (item != nullptr) {
        item->state |= TVIS_SELECTED;
        for (HTREEITEM up = item->parent; up != nullptr; up = up->parent) {
            if (!IsExpanded(up)) {
                Expand(hwnd, up, TVE_EXPAND, false);
                if ((data = DataOf(hwnd)) == nullptr || !Valid(*data, item)) {
                    return false;
                }
            }
        }
    }
    Changed(hwnd);
    NotifyTree(hwnd, TVN_SELCHANGED, cause, Valid(*data, old) ? old : nullptr, item);
    return true;
}

bool Expand(HWND hwnd, HTREEITEM item, UINT code, bool byUser) {
    TreeData* data = DataOf(hwnd);
    if (data == nullptr || !Valid(*data, item)) {
        return false;
    }
    // The low two bits hold the action and TVE_COLLAPSERESET is a separate flag: 0x8001 gives 1, a
    // collapse.
    UINT action = code & 3;
    bool expanded = IsExpanded(item);
    if (action == TVE_TOGGLE) {
        action = expanded ? TVE_COLLAPSE : TVE_EXPAND;
    }
    if (action == TVE_EXPAND && !HasChildren(item)) {
        return false;
    }
    // A reset goes on even for a closed item, because TVIS_EXPANDEDONCE may still have to be
    // cleared.
    if ((action == TVE_EXPAND) == expanded && !(code & TVE_COLLAPSERESET)) {
        return action == TVE_EXPAND;  // nothing changes
    }
    // Expansion by code notifies only until the item has been opened once, or again after a reset.
    // The answer is kept for TVN_ITEMEXPANDED, as the state bit changes in between.
    bool notify = byUser || !(item->state & TVIS_EXPANDEDONCE);
    if (notify && NotifyTree(hwnd, TVN_ITEMEXPANDING, action, nullptr, item) != 0) {
        return false;
    }
    if ((data = DataOf(hwnd)) == nullptr || !Valid(*data, item)) {
        return false;
    }
    if (action == TVE_EXPAND) {
        item->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
    } else {
        item->state &= ~TVIS_EXPANDED;
        if (code & TVE_COLLAPSERESET) {
            item->state &= ~TVIS_EXPANDEDONCE;
        }
        // A selection inside the closed branch moves to the item itself.
        for (HTREEITEM up = Valid(*data, data->selected) ? data->selected->parent : nullptr;
             up != nullptr; up = up->parent) {
            if (up == item) {
                // SelectCaret opens only the parents of item, so the branch just closed stays
                // closed.
                SelectCaret(hwnd, item, TVC_UNKNOWN);
                break;
            }
        }
        if ((data = DataOf(hwnd)) == nullptr || !Valid(*data, item)) {
            return false;
        }
    }
    Changed(hwnd);
    if (notify) {
        NotifyTree(hwnd, TVN_ITEMEXPANDED, action, nullptr, item);
    }
    return true;
}

void EnsureVisible(HWND hwnd, HTREEITEM item) {
    TreeData* data = DataOf(hwnd);
    if (data == nullptr || !Valid(*data, item)) {
        return;
    }
    for (HTREEITEM up = item->parent; up != nullptr; up = up->parent) {
        if (!IsExpanded(up)) {
            Expand(hwnd, up, TVE_EXPAND, false);
            if ((data = DataOf(hwnd)) == nullptr || !Valid(*data, item)) {
                return;
            }
        }
    }
    int index = VisibleIndex(*data, item);
    // The item is still hidden when a parent stayed closed, for instance because TVN_ITEMEXPANDING
    // was refused.
    if (index < 0) {
        return;
    }
    int perPage = RowsPerPage(hwnd, *data);
    int top = data->top;
    if (index < top) {
        top = index;
    } else if (index >= top + perPage) {
        // Scrolls just far enough to make the item the last full row: with 5 rows from 10 and
        // index 17, top becomes 13.
        top = index - perPage + 1;
    }
    ScrollTo(hwnd, top, data->xOffset);
}

}  // namespace winui::detail::treeview
