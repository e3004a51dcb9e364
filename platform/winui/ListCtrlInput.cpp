// The list view's mouse, keys and scroll bars, and its header's notifications.

#include "winui/ScrollBar.h"
#include "winui/User32.h"
#include "winui/detail/ControlSupport.h"
#include "winui/detail/ListCtrlInternal.h"

#include <algorithm>

namespace winui::detail::listview {

namespace {

constexpr int kLineScroll = 8;  // pixels of one horizontal line scroll

}  // namespace

// Records the press for OnMouseMove and OnButtonUp, then changes check boxes, selection and focus
// at once, on the way down. The click itself is reported only when the button comes up.
void OnButtonDown(HWND hwnd, LPARAM lParam, WPARAM keys, bool right) {
    if (::GetFocus() != hwnd) {
        ::SetFocus(hwnd);
    }
    // Looked up only after SetFocus, because focus messages are handled before that call returns
    // and may run the program's own code.
    ListData* data = DataOf(hwnd);
    if (data == nullptr) {
        return;
    }
    POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // The two tests differ only in their last argument. The first result drives selection and
    // dragging; the second names the cell for the click report and tells a click on a cell from
    // one on empty space.
    HitResult hit = HitTest(hwnd, *data, point, false);
    HitResult cell = HitTest(hwnd, *data, point, true);
    data->press.Start(point, right);
    data->pressItem = hit.item;
    data->pressSubItem = cell.item >= 0 ? cell.subItem : -1;
    // The modifier keys are kept from the press, so the click report in OnButtonUp carries them
    // even if they are let go before the button.
    data->pressKeys = KeyFlags();
    if (data->pressItem < 0 && cell.item >= 0) {
        // A sub-item of a list without full-row selection: the click reports it, but it does
        // not select anything.
        data->pressItem = -1;
    }
    const int clicked = cell.item;
    ::SetCapture(hwnd);
    // A left click on the state image only toggles the check: the early return leaves selection
    // and focus alone, while the recorded press and the capture stay in place for the button-up.
    if (!right && hit.item >= 0 && (hit.flags & LVHT_ONITEMSTATEICON) && HasCheckBoxes(*data)) {
        ToggleCheck(hwnd, hit.item);
        return;
    }
    if (hit.item >= 0) {
        // With LVS_SINGLESEL, Ctrl and Shift are ignored here and the click selects one item like
        // a plain one.
        const bool multi = !(ControlStyle(hwnd) & LVS_SINGLESEL);
        if (!right && multi && (keys & MK_CONTROL)) {
            UINT state = data->items[static_cast<size_t>(hit.item)].state;
            ChangeItemState(hwnd, hit.item, (state & LVIS_SELECTED) ? 0 : LVIS_SELECTED,
                            LVIS_SELECTED);
            ChangeItemState(hwnd, hit.item, LVIS_FOCUSED, LVIS_FOCUSED);
            // The state changes send notifications, so the data is looked up again before the mark
            // moves. A later Shift+click extends from this mark.
            if ((data = DataOf(hwnd)) != nullptr) {
                data->mark = hit.item;
            }
        } else if (!right && multi && (keys & MK_SHIFT) && ValidItem(*data, data->mark)) {
            // The mark may lie on either side of the click: mark 7 and a click on 3 give rows 3 to
            // 7, and every other row is deselected. This branch does not move the mark, so the
            // next Shift+click can pivot on the same row.
            int from = std::min(data->mark, hit.item);
            int to = std::max(data->mark, hit.item);
            for (int index = 0; index < ItemCount(*data); ++index) {
                ChangeItemState(hwnd, index, (index >= from && index <= to) ? LVIS_SELECTED : 0,
                                LVIS_SELECTED);
                // A handler may destroy the list in the middle of the loop, so the pointer is
                // renewed after each change.
                if ((data = DataOf(hwnd)) == nullptr) {
                    return;
                }
            }
            ChangeItemState(hwnd, hit.item, LVIS_FOCUSED, LVIS_FOCUSED);
        } else if (!(right && (data->items[static_cast<size_t>(hit.item)].state & LVIS_SELECTED))) {
            // Skipped for a right click on an item that is already selected, so a multiple
            // selection survives for the context menu.
            SelectOnly(hwnd, hit.item);
        }
    } else if (clicked < 0 && !(keys & (MK_CONTROL | MK_SHIFT))) {
        // Empty space: nothing stays selected.
        SetStateOfItems(hwnd, -1, 0, LVIS_SELECTED);
    }
}

void OnButtonUp(HWND hwnd, bool right) {
    ListData* data = DataOf(hwnd);
    if (data == nullptr) {
        return;
    }
    // Point and keys are copied before End ends the press; everything below reports where the
    // button went down, not where it came up.
    POINT point = data->press.point;
    UINT keys = data->pressKeys;
    if (!data->press.End(hwnd, right)) {
        return;
    }
    HitResult cell = HitTest(hwnd, *data, point, true);
    if (right) {
        // A non-zero answer to NM_RCLICK suppresses WM_CONTEXTMENU. The window is checked because
        // the handler may have destroyed it.
        if (NotifyActivate(hwnd, NM_RCLICK, cell.item, cell.subItem, point, keys) == 0 &&
            ::IsWindow(hwnd)) {
            // WM_CONTEXTMENU carries screen coordinates, while the press was stored in client
            // ones.
            POINT screen = point;
            ::ClientToScreen(hwnd, &screen);
            ::SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd),
                          MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y)));
        }
        return;
    }
    NotifyActivate(hwnd, NM_CLICK, cell.item, cell.subItem, point, keys);
}

// Starts at most one drag per press, and only for a press that landed on an item.
void OnMouseMove(HWND hwnd, LPARAM lParam) {
    ListData* data = DataOf(hwnd);
    if (data == nullptr || !data->press.Active() || data->press.dragged || data->pressItem < 0) {
        return;
    }
    if (!data->press.DragsAt(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)})) {
        return;
    }
    // Set before the capture is released and the parent is told, so a mouse move handled during
    // those calls returns at the first test.
    data->press.dragged = true;
    bool right = data->press.rightPressed;
    int item = data->pressItem;
    POINT at = data->press.point;
    if (::GetCapture() == hwnd) {
        ::ReleaseCapture();
    }
    NMLISTVIEW info{};
    info.iItem = item;
    info.ptAction = at;
    // The item may be gone by now; its lParam then stays 0 in the notification.
    if ((data = DataOf(hwnd)) != nullptr && ValidItem(*data, item)) {
        info.lParam = data->items[static_cast<size_t>(item)].param;
    }
    NotifyParentOf(hwnd, right ? LVN_BEGINRDRAG : LVN_BEGINDRAG, &info.hdr);
}

namespace {

// Callers may pass an index outside the list: Up on row 0 asks for -1 and stays on 0, and a page
// past the end lands on the last row. An empty list is left alone.
void MoveFocusTo(HWND hwnd, int item) {
    ListData* data = DataOf(hwnd);
    if (data == nullptr || ItemCount(*data) == 0) {
        return;
    }
    item = std::clamp(item, 0, ItemCount(*data) - 1);
    SelectOnly(hwnd, item);
    EnsureVisible(hwnd, item, false);
}

}  // namespace

// The parent hears of the key first and its answer is not used. The list's data is read
// afterwards, since the handler may have changed or destroyed the list.
void OnKeyDown(HWND hwnd, WPARAM key, LPARAM lParam) {
    NMLVKEYDOWN info{};
    info.wVKey = static_cast<WORD>(key);
    info.flags = HIWORD(lParam);
    NotifyParentOf(hwnd, LVN_KEYDOWN, &info.hdr);
    ListData* data = DataOf(hwnd);
    if (data == nullptr) {
        return;
    }
    const int focused = data->focused;
    const int perPage = CountPerPage(hwnd, *data);
    switch (key) {
        case VK_UP:
            MoveFocusTo(hwnd, focused < 0 ? 0 : focused - 1);
            break;
        case VK_DOWN:
            MoveFocusTo(hwnd, focused < 0 ? 0 : focused + 1);
            break;
        case VK_HOME:
            MoveFocusTo(hwnd, 0);
            break;
        case VK_END:
            MoveFocusTo(hwnd, ItemCount(*data) - 1);
            break;
        case VK_PRIOR:
            // A page moves one row less than the page holds, which keeps a row of overlap: from
            // row 20 with 10 rows per page, Page Up goes to 11 and Page Down to 29.
            MoveFocusTo(hwnd, focused - perPage + 1);
            break;
        case VK_NEXT:
            MoveFocusTo(hwnd, focused + perPage - 1);
            break;
        case VK_SPACE:
            if (HasCheckBoxes(*data) && ValidItem(*data, focused)) {
                ToggleCheck(hwnd, focused);
            }
            break;
        case VK_RETURN: {
            NMHDR header{};
            NotifyParentOf(hwnd, NM_RETURN, &header);
            break;
        }
        case VK_LEFT:
            ScrollTo(hwnd, data->top, data->xOffset - kLineScroll);
            break;
        case VK_RIGHT:
            ScrollTo(hwnd, data->top, data->xOffset + kLineScroll);
            break;
        default:
            break;
    }
}

// Works on copies of the position; the list moves only through ScrollTo, and only when the request
// is accepted.
void OnScroll(HWND hwnd, bool vertical, WPARAM wParam) {
    ListData* data = DataOf(hwnd);
    if (data == nullptr) {
        return;
    }
    int top = data->top;
    int xOffset = data->xOffset;
    if (RowViewScrollRequest(hwnd, vertical, wParam, CountPerPage(hwnd, *data), kLineScroll,
                             ItemCount(*data), TotalWidth(*data), top, xOffset)) {
        ScrollTo(hwnd, top, xOffset);
    }
}

// Takes notifications from the list's own header only. What is not turned into a list view
// notification is passed on to the parent with its original sender and id.
LRESULT OnHeaderNotify(HWND hwnd, NMHDR* header) {
    ListData* data = DataOf(hwnd);
    if (data == nullptr || header == nullptr || header->hwndFrom != data->header) {
        return 0;
    }
    auto* info = reinterpret_cast<NMHEADER*>(header);
    HWND parent = ControlParent(hwnd);
    auto forward = [&]() -> LRESULT {
        return parent ? ::SendMessage(parent, WM_NOTIFY, header->idFrom,
                                      reinterpret_cast<LPARAM>(header))
                      : 0;
    };
    switch (header->code) {
        case HDN_ITEMCHANGEDA:
        case HDN_ITEMCHANGEDW: {
            HDITEM item{};
            item.mask = HDI_WIDTH;
            // The width is read back from the header, so a change of something else merely stores
            // the same value again. SetColumnWidth relies on this path too.
            if (ValidColumn(*data, info->iItem) &&
                ::SendMessage(data->header, HDM_GETITEM, static_cast<WPARAM>(info->iItem),
                              reinterpret_cast<LPARAM>(&item))) {
                data->columns[static_cast<size_t>(info->iItem)].width = item.cxy;
                UpdateScrollBars(hwnd);
                ::InvalidateRect(hwnd, nullptr, TRUE);
            }
            return forward();
        }
        case HDN_ITEMCLICKA:
        case HDN_ITEMCLICKW:
            // A header click reaches the parent as LVN_COLUMNCLICK, with item -1 and the column as
            // sub-item, and is not forwarded as well.
            NotifyListView(hwnd, LVN_COLUMNCLICK, -1, info->iItem, 0, 0, 0, 0);
            return 0;
        case HDN_DIVIDERDBLCLICKA:
        case HDN_DIVIDERDBLCLICKW: {
            // The parent is told before the column is resized; its answer is returned but does not
            // prevent the resizing.
            LRESULT result = forward();
            SetColumnWidth(hwnd, info->iItem, LVSCW_AUTOSIZE);
            return result;
        }
        default:
            return forward();
    }
}

}  // namespace winui::detail::listview
