// The list views' data, and item states (selection, focus, check marks) with their notifications.

#include "winui/User32.h"
#include "winui/detail/ControlSupport.h"
#include "winui/detail/ListCtrlInternal.h"

namespace winui::detail::listview {

// Keeps the data of each list view by window handle and is where item states change.
// ChangeItemState does the work: it asks the parent, clears the competing selection and focus,
// stores the bits and reports the result; SetStateOfItems, SelectOnly and ToggleCheck are built on
// it. A notification may run code that deletes items or the list, so the functions look their data
// up again through DataOf before using it further.
std::map<HWND, std::unique_ptr<ListData>>& Lists() {
    static std::map<HWND, std::unique_ptr<ListData>> lists;
    return lists;
}

// The map owns the data, so the pointer holds only while the entry exists. Don't keep it across a
// notification.
ListData* DataOf(HWND hwnd) {
    auto found = Lists().find(hwnd);
    return found == Lists().end() ? nullptr : found->second.get();
}

// The sign is tested first, because a negative index cast to size_t would become a huge number.
bool ValidItem(const ListData& data, int item) {
    return item >= 0 && static_cast<size_t>(item) < data.items.size();
}

bool ValidColumn(const ListData& data, int column) {
    return column >= 0 && static_cast<size_t>(column) < data.columns.size();
}

int ItemCount(const ListData& data) {
    return static_cast<int>(data.items.size());
}

bool HasCheckBoxes(const ListData& data) {
    return (data.exStyle & LVS_EX_CHECKBOXES) != 0;
}

// ---- Notifications ----

LRESULT NotifyListView(HWND hwnd, UINT code, int item, int subItem, UINT newState, UINT oldState,
                       UINT changed, LPARAM param) {
    NMLISTVIEW info{};
    info.iItem = item;
    info.iSubItem = subItem;
    info.uNewState = newState;
    info.uOldState = oldState;
    info.uChanged = changed;
    info.lParam = param;
    return NotifyParentOf(hwnd, code, &info.hdr);
}

// GetKeyState sets the top bit while a key is down, which makes the result negative. Ctrl and
// Shift together give 0x0002 | 0x0004 = 0x0006.
UINT KeyFlags() {
    UINT flags = 0;
    if (::GetKeyState(VK_MENU) < 0) {
        flags |= 0x0001;  // LVKF_ALT
    }
    if (::GetKeyState(VK_CONTROL) < 0) {
        flags |= 0x0002;  // LVKF_CONTROL
    }
    if (::GetKeyState(VK_SHIFT) < 0) {
        flags |= 0x0004;  // LVKF_SHIFT
    }
    return flags;
}

// Clicks outside any item are reported as well: with an item such as -1 the parameter and state
// stay zero, and the notification still goes out.
LRESULT NotifyActivate(HWND hwnd, UINT code, int item, int subItem, POINT point, UINT keys) {
    NMITEMACTIVATE info{};
    info.iItem = item;
    info.iSubItem = subItem;
    info.ptAction = point;
    info.uKeyFlags = keys;
    ListData* data = DataOf(hwnd);
    if (data != nullptr && ValidItem(*data, item)) {
        info.lParam = data->items[static_cast<size_t>(item)].param;
        info.uNewState = data->items[static_cast<size_t>(item)].state;
    }
    return NotifyParentOf(hwnd, code, &info.hdr);
}

// Sets the state bits of one item: LVN_ITEMCHANGING may refuse, LVN_ITEMCHANGED follows.
// Focus moves off the item that had it; a single-selection list loses its other selection.
bool ChangeItemState(HWND hwnd, int item, UINT state, UINT mask) {
    ListData* data = DataOf(hwnd);
    if (data == nullptr || !ValidItem(*data, item)) {
        return false;
    }
    UINT old = data->items[static_cast<size_t>(item)].state;
    UINT wanted = (old & ~mask) | (state & mask);
    if (wanted == old) {
        return true;
    }
    LPARAM param = data->items[static_cast<size_t>(item)].param;
    if (NotifyListView(hwnd, LVN_ITEMCHANGING, item, 0, wanted, old, LVIF_STATE, param) != 0) {
        return false;
    }
    // Accepted: a single-selection list gives up its other selection, and the focus leaves the
    // item that had it, each with its own notifications.
    if ((data = DataOf(hwnd)) == nullptr || !ValidItem(*data, item)) {
        return false;
    }
    // The nested calls only clear bits, so they cannot enter this branch again.
    if ((wanted & LVIS_SELECTED) && !(old & LVIS_SELECTED) &&
        (ControlStyle(hwnd) & LVS_SINGLESEL)) {
        for (int other = 0; other < ItemCount(*data); ++other) {
            if (other != item && (data->items[static_cast<size_t>(other)].state & LVIS_SELECTED)) {
                ChangeItemState(hwnd, other, 0, LVIS_SELECTED);
                if ((data = DataOf(hwnd)) == nullptr || !ValidItem(*data, item)) {
                    return false;
                }
            }
        }
    }
    // The nested call sets data->focused to -1, and the parent hears of the lost focus before it
    // hears of the new one.
    if ((wanted & LVIS_FOCUSED) && !(old & LVIS_FOCUSED) && data->focused != item &&
        ValidItem(*data, data->focused)) {
        ChangeItemState(hwnd, data->focused, 0, LVIS_FOCUSED);
        if ((data = DataOf(hwnd)) == nullptr || !ValidItem(*data, item)) {
            return false;
        }
    }
    // Handlers run by the nested calls may have changed this item meanwhile, so the new state is
    // worked out afresh. If it already matches, there is nothing left to report.
    old = data->items[static_cast<size_t>(item)].state;
    wanted = (old & ~mask) | (state & mask);
    if (wanted == old) {
        return true;
    }
    data->items[static_cast<size_t>(item)].state = wanted;
    // data->focused has to follow the LVIS_FOCUSED bit, as painting goes by the index and not by
    // the bit.
    if (wanted & LVIS_FOCUSED) {
        data->focused = item;
    } else if (data->focused == item) {
        data->focused = -1;
    }
    InvalidateRow(hwnd, *data, item);
    // Sent last, when state and focus are stored, so a handler reads the new values. The data is
    // not touched after this, since the handler may delete it.
    NotifyListView(hwnd, LVN_ITEMCHANGED, item, 0, wanted, old, LVIF_STATE, param);
    return true;
}

bool SetStateOfItems(HWND hwnd, int item, UINT state, UINT mask) {
    ListData* data = DataOf(hwnd);
    if (data == nullptr) {
        return false;
    }
    // Item -1 stands for all items.
    if (item != -1) {
        return ChangeItemState(hwnd, item, state, mask);
    }
    bool all = true;
    for (int index = 0; index < ItemCount(*data); ++index) {
        // The call stands before && so that it still runs for later items once one has been
        // refused.
        all = ChangeItemState(hwnd, index, state, mask) && all;
        data = DataOf(hwnd);
        if (data == nullptr) {
            return false;
        }
    }
    return all;
}

// Selects only this item and gives it the focus and the selection mark.
void SelectOnly(HWND hwnd, int item) {
    ListData* data = DataOf(hwnd);
    if (data == nullptr) {
        return;
    }
    // Done here because ChangeItemState clears other selections only in single-selection lists.
    for (int other = 0; other < ItemCount(*data); ++other) {
        if (other != item && (data->items[static_cast<size_t>(other)].state & LVIS_SELECTED)) {
            ChangeItemState(hwnd, other, 0, LVIS_SELECTED);
            data = DataOf(hwnd);
            if (data == nullptr) {
                return;
            }
        }
    }
    // An index outside the list, such as -1, just clears the selection and leaves the mark alone.
    if (ValidItem(*data, item)) {
        ChangeItemState(hwnd, item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        if ((data = DataOf(hwnd)) != nullptr) {
            data->mark = item;
        }
    }
}

void ToggleCheck(HWND hwnd, int item) {
    ListData* data = DataOf(hwnd);
    if (data == nullptr || !ValidItem(*data, item)) {
        return;
    }
    UINT image = (data->items[static_cast<size_t>(item)].state & LVIS_STATEIMAGEMASK) >> 12;
    // Image 2 is checked and 1 is unchecked. Anything but 2 becomes 2, so an item with no state
    // image yet is checked by the first toggle.
    UINT next = image == 2 ? 1 : 2;
    ChangeItemState(hwnd, item, INDEXTOSTATEIMAGEMASK(next), LVIS_STATEIMAGEMASK);
}

}  // namespace winui::detail::listview
