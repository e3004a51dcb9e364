// The list view's window procedure (creation, destruction, LVM_ messages) and window class.

#include "winui/User32.h"
#include "winui/detail/ControlSupport.h"
#include "winui/detail/ListCtrlInternal.h"
#include "winui/detail/WindowState.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace winui::detail {

namespace listview {

namespace {

// Answers the list view's messages from the ListData kept for each window, and registers the
// window class. WM_NCCREATE creates that state and WM_NCDESTROY removes it, so handlers must cope
// with a null pointer outside that span. Plain properties are read and written in place, while
// items, columns, input and painting go to helper functions. Changes that affect the measures are
// followed by UpdateScrollBars and a repaint. The state pointer is fetched once per message, so
// code that calls out to other windows or to the application has to fetch it again before using
// it.
void SetExtendedStyle(HWND hwnd, DWORD mask, DWORD style) {
    ListData* data = DataOf(hwnd);
    if (data == nullptr) {
        return;
    }
    // A mask of 0 means that every bit is replaced.
    if (mask == 0) {
        mask = 0xFFFFFFFF;
    }
    DWORD old = data->exStyle;
    // Only bits in the mask change: 0x21 with mask and style 0x4 becomes 0x25, while mask 0 with
    // the same style gives 0x4.
    data->exStyle = (old & ~mask) | (style & mask);
    bool hadBoxes = (old & LVS_EX_CHECKBOXES) != 0;
    // Runs only when the setting really changes, so setting other styles, or check boxes a second
    // time, keeps the items' checked state.
    if (HasCheckBoxes(*data) != hadBoxes) {
        // Turning check boxes on gives every item an unchecked box; turning them off takes them.
        for (ListItem& entry : data->items) {
            entry.state &= ~LVIS_STATEIMAGEMASK;
            if (!hadBoxes) {
                entry.state |= INDEXTOSTATEIMAGEMASK(1);
            }
        }
    }
    // Check boxes can change the row height, and with it the rows per page and the scroll range.
    UpdateScrollBars(hwnd);
    ::InvalidateRect(hwnd, nullptr, TRUE);
}

LRESULT CALLBACK ListViewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null before WM_NCCREATE has been handled and after WM_NCDESTROY. In the WM_NCCREATE case
    // itself it is still null, since the entry is added after this lookup.
    ListData* data = DataOf(hwnd);
    switch (message) {
        case WM_NCCREATE:
            Lists()[hwnd] = std::make_unique<ListData>();
            // Goes on to the default handling, whose result decides whether creation continues.
            break;
        case WM_CREATE: {
            // The header is created even under LVS_NOCOLUMNHEADER, just without WS_VISIBLE, so it
            // can hold the column order and be shown when the style changes.
            DWORD headerStyle = WS_CHILD | HDS_HORZ | HDS_FULLDRAG;
            if (!(ControlStyle(hwnd) & LVS_NOSORTHEADER)) {
                headerStyle |= HDS_BUTTONS;
            }
            if (!(ControlStyle(hwnd) & LVS_NOCOLUMNHEADER)) {
                headerStyle |= WS_VISIBLE;
            }
            HWND header = ::CreateWindowEx(0, WC_HEADER, "", headerStyle, 0, 0, 0, 0, hwnd, nullptr,
                                           nullptr, nullptr);
            // Creating the child can send messages to this window, so the state is looked up again
            // before the handle is stored.
            if ((data = DataOf(hwnd)) != nullptr) {
                // Has to be set before UpdateScrollBars, which does not place a header it finds to
                // be null. If the header could not be created, the list itself still is, as the
                // result is 0 either way.
                data->header = header;
                if (header != nullptr) {
                    ::SendMessage(header, WM_SETFONT, reinterpret_cast<WPARAM>(ControlFont(hwnd)),
                                  FALSE);
                }
                UpdateScrollBars(hwnd);
            }
            return 0;
        }
        case WM_NCDESTROY:
            // Frees the ListData, so data dangles from here on and only the default handling may
            // follow.
            Lists().erase(hwnd);
            break;
        case WM_SIZE:
        case WM_STYLECHANGED:
            // A new size changes the rows per page and the horizontal range; a new style can
            // switch the header or the scroll bars on or off.
            UpdateScrollBars(hwnd);
            ::InvalidateRect(hwnd, nullptr, TRUE);
            break;
        // Row height comes from the control's font, so the message goes through the default
        // handling and to the header before the layout is measured again.
        case WM_SETFONT:
            ::DefWindowProc(hwnd, message, wParam, lParam);
            if (data != nullptr && data->header != nullptr) {
                ::SendMessage(data->header, WM_SETFONT, wParam, lParam);
            }
            UpdateScrollBars(hwnd);
            ::InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case WM_PAINT:
            Paint(hwnd, wParam);
            return 0;
        case WM_ERASEBKGND: {
            // With CLR_NONE nothing is filled, and FALSE reports the background as not erased.
            if (data == nullptr || data->bkColour == CLR_NONE) {
                return FALSE;
            }
            RECT client = ClientRectOf(hwnd);
            FillSolid(reinterpret_cast<HDC>(wParam), client,
                      ResolveColour(data->bkColour, COLOR_WINDOW));
            return TRUE;
        }
        case WM_GETDLGCODE:
            // Keeps arrow keys and typed characters in the list when it sits in a dialog, which
            // would otherwise use them for navigation. Tab is not claimed and still moves between
            // controls.
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            if (data != nullptr) {
                // Stored before RowViewFocusChanged runs, so anything reading hasFocus from there
                // on sees the new value.
                data->hasFocus = message == WM_SETFOCUS;
            }
            RowViewFocusChanged(hwnd, message == WM_SETFOCUS);
            return 0;
        case WM_LBUTTONDOWN:
            OnButtonDown(hwnd, lParam, wParam, false);
            return 0;
        case WM_RBUTTONDOWN:
            OnButtonDown(hwnd, lParam, wParam, true);
            return 0;
        case WM_LBUTTONUP:
            OnButtonUp(hwnd, false);
            return 0;
        case WM_RBUTTONUP:
            OnButtonUp(hwnd, true);
            return 0;
        case WM_LBUTTONDBLCLK: {
            if (data == nullptr) {
                return 0;
            }
            POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            // Asks for the column, so a double click counts in every cell of a row, also without
            // full row selection. The result is a copy and stays usable when the list is changed
            // by a notification.
            HitResult cell = HitTest(hwnd, *data, point, true);
            // Read once so that both notifications report the same keys.
            UINT keys = KeyFlags();
            NotifyActivate(hwnd, NM_DBLCLK, cell.item, cell.subItem, point, keys);
            // The NM_DBLCLK handler may have destroyed the window. A double click outside the
            // items sends NM_DBLCLK only, with no activation.
            if (cell.item >= 0 && ::IsWindow(hwnd)) {
                NotifyActivate(hwnd, LVN_ITEMACTIVATE, cell.item, cell.subItem, point, keys);
            }
            return 0;
        }
        case WM_RBUTTONDBLCLK: {
            if (data == nullptr) {
                return 0;
            }
            POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            HitResult cell = HitTest(hwnd, *data, point, true);
            // Unlike the left button, the right one only notifies and does not activate the item.
            NotifyActivate(hwnd, NM_RDBLCLK, cell.item, cell.subItem, point, KeyFlags());
            return 0;
        }
        case WM_MOUSEMOVE:
            OnMouseMove(hwnd, lParam);
            return 0;
        case WM_CAPTURECHANGED:
            // lParam is the window gaining the capture. Losing it to another window, or to none,
            // ends a press that would otherwise wait for a button release; taking it again for the
            // list itself does not.
            if (data != nullptr && reinterpret_cast<HWND>(lParam) != hwnd) {
                data->press.Cancel();
            }
            return 0;
        case WM_KEYDOWN:
            OnKeyDown(hwnd, wParam, lParam);
            return 0;
        case WM_VSCROLL:
        case WM_HSCROLL:
            OnScroll(hwnd, message == WM_VSCROLL, wParam);
            return 0;
        case WM_MOUSEWHEEL: {
            if (data == nullptr) {
                return 0;
            }
            // WheelTop works out the wanted row from the current one, and ScrollTo limits it to
            // the valid range. The horizontal position stays as it is.
            ScrollTo(hwnd, WheelTop(data->top, wParam), data->xOffset);
            return 0;
        }
        case WM_NOTIFY:
            // The result is passed back because the header acts on the answer to some of its
            // notifications.
            return OnHeaderNotify(hwnd, reinterpret_cast<NMHDR*>(lParam));

        case LVM_GETBKCOLOR:
            return data ? ResolveColour(data->bkColour, COLOR_WINDOW) : 0;
        case LVM_SETBKCOLOR:
            if (data != nullptr) {
                data->bkColour = static_cast<COLORREF>(lParam);
                ::InvalidateRect(hwnd, nullptr, TRUE);
            }
            return TRUE;
        case LVM_GETTEXTCOLOR:
            return data ? ResolveColour(data->textColour, COLOR_WINDOWTEXT) : 0;
        case LVM_SETTEXTCOLOR:
            if (data != nullptr) {
                data->textColour = static_cast<COLORREF>(lParam);
                ::InvalidateRect(hwnd, nullptr, TRUE);
            }
            return TRUE;
        case LVM_GETTEXTBKCOLOR:
            // CLR_NONE stands for a transparent text background, so it is handed back unchanged
            // instead of being resolved to a colour.
            return data ? (data->textBkColour == CLR_NONE
                               ? CLR_NONE
                               : ResolveColour(data->textBkColour, COLOR_WINDOW))
                        : 0;
        case LVM_SETTEXTBKCOLOR:
            if (data != nullptr) {
                data->textBkColour = static_cast<COLORREF>(lParam);
                ::InvalidateRect(hwnd, nullptr, TRUE);
            }
            return TRUE;
        case LVM_GETIMAGELIST:
            if (data == nullptr) {
                return 0;
            }
            switch (wParam) {
                case LVSIL_NORMAL:
                    return reinterpret_cast<LRESULT>(data->normalImages);
                case LVSIL_SMALL:
                    return reinterpret_cast<LRESULT>(data->smallImages);
                case LVSIL_STATE:
                    return reinterpret_cast<LRESULT>(data->stateImages);
                default:
                    return 0;
            }
        case LVM_SETIMAGELIST: {
            if (data == nullptr) {
                return 0;
            }
            auto images = reinterpret_cast<HIMAGELIST>(lParam);
            // Points at the member to swap, so the exchange below is written once. A list type
            // other than these three changes nothing and returns 0.
            HIMAGELIST* slot = wParam == LVSIL_NORMAL  ? &data->normalImages
                               : wParam == LVSIL_SMALL ? &data->smallImages
                               : wParam == LVSIL_STATE ? &data->stateImages
                                                       : nullptr;
            if (slot == nullptr) {
                return 0;
            }
            HIMAGELIST old = *slot;
            *slot = images;
            // The small and state images take part in the row height, so the scroll range may have
            // changed.
            UpdateScrollBars(hwnd);
            ::InvalidateRect(hwnd, nullptr, TRUE);
            // The previous image list is not destroyed here; its handle goes back to the caller.
            return reinterpret_cast<LRESULT>(old);
        }
        case LVM_GETITEMCOUNT:
            return data ? ItemCount(*data) : 0;
        case LVM_SETITEMCOUNT:
            if (data != nullptr) {
                // Only reserves memory for the coming inserts; the number of items stays the same.
                data->items.reserve(static_cast<size_t>(wParam));
            }
            return TRUE;
        case LVM_INSERTITEM: {
            auto* item = reinterpret_cast<const LVITEM*>(lParam);
            // A missing item returns -1, the failure value, since 0 is a valid index.
            return item ? InsertItem(hwnd, *item) : -1;
        }
        case LVM_DELETEITEM:
            return DeleteItem(hwnd, static_cast<int>(wParam)) ? TRUE : FALSE;
        case LVM_DELETEALLITEMS:
            return DeleteAllItems(hwnd) ? TRUE : FALSE;
        case LVM_GETITEM:
            return GetItem(hwnd, reinterpret_cast<LVITEM*>(lParam)) ? TRUE : FALSE;
        case LVM_SETITEM: {
            auto* item = reinterpret_cast<const LVITEM*>(lParam);
            return item && SetItem(hwnd, *item) ? TRUE : FALSE;
        }
        case LVM_SETITEMTEXT: {
            auto* item = reinterpret_cast<const LVITEM*>(lParam);
            if (item == nullptr) {
                return FALSE;
            }
            // Works on a copy because the caller's structure is const. For this message the index
            // comes from wParam and the mask need not be filled in, so both are set here; iSubItem
            // and the text are the caller's.
            LVITEM request = *item;
            request.mask = LVIF_TEXT;
            request.iItem = static_cast<int>(wParam);
            return SetItem(hwnd, request) ? TRUE : FALSE;
        }
        case LVM_GETITEMTEXT: {
            auto* item = reinterpret_cast<LVITEM*>(lParam);
            if (data == nullptr || item == nullptr) {
                return 0;
            }
            std::string text = TextOf(hwnd, *data, static_cast<int>(wParam), item->iSubItem);
            if (item->pszText == nullptr || item->cchTextMax <= 0) {
                return 0;
            }
            // One place is kept for the terminator: with cchTextMax 5, a text of six characters is
            // cut to 4, followed by the zero, and 4 is returned. A size of 0 or less was turned
            // away above, so the subtraction cannot go below zero.
            size_t count = std::min(text.size(), static_cast<size_t>(item->cchTextMax - 1));
            std::memcpy(item->pszText, text.data(), count);
            item->pszText[count] = '\0';
            return static_cast<LRESULT>(count);
        }
        case LVM_SETITEMSTATE: {
            auto* item = reinterpret_cast<const LVITEM*>(lParam);
            if (item == nullptr) {
                return FALSE;
            }
            // The cast by way of INT_PTR keeps -1 intact, the index with which this message
            // addresses all items.
            int index = static_cast<int>(static_cast<INT_PTR>(wParam));
            return SetStateOfItems(hwnd, index, item->state, item->stateMask) ? TRUE : FALSE;
        }
        case LVM_GETITEMSTATE: {
            int index = static_cast<int>(wParam);
            if (data == nullptr || !ValidItem(*data, index)) {
                return 0;
            }
            // Returns just the bits asked for: state 0x3 with mask 0x2 gives 0x2.
            return data->items[static_cast<size_t>(index)].state & static_cast<UINT>(lParam);
        }
        case LVM_GETNEXTITEM:
            return data ? NextItem(*data, static_cast<int>(static_cast<INT_PTR>(wParam)),
                                   static_cast<UINT>(lParam))
                        : -1;
        case LVM_GETSELECTEDCOUNT: {
            if (data == nullptr) {
                return 0;
            }
            // Counted afresh on each call from the items' state bits. No running total exists that
            // would have to be kept up to date, but the cost grows with the number of items.
            return std::count_if(data->items.begin(), data->items.end(),
                                 [](const ListItem& e) { return (e.state & LVIS_SELECTED) != 0; });
        }
        case LVM_GETSELECTIONMARK:
            return data ? data->mark : -1;
        case LVM_SETSELECTIONMARK: {
            if (data == nullptr) {
                return -1;
            }
            int old = data->mark;
            data->mark = static_cast<int>(lParam);
            return old;
        }
        case LVM_GETHOTITEM:
            return data ? data->hot : -1;
        case LVM_SETHOTITEM: {
            if (data == nullptr) {
                return -1;
            }
            int old = data->hot;
            // Only the index is stored; nothing is repainted here.
            data->hot = static_cast<int>(static_cast<INT_PTR>(wParam));
            return old;
        }
        case LVM_FINDITEM: {
            auto* find = reinterpret_cast<const LVFINDINFO*>(lParam);
            return data && find ? FindItem(hwnd, *data,
                                           static_cast<int>(static_cast<INT_PTR>(wParam)), *find)
                                : -1;
        }
        case LVM_SORTITEMS: {
            auto compare = reinterpret_cast<PFNLVCOMPARE>(lParam);
            if (data == nullptr || compare == nullptr) {
                return FALSE;
            }
            LPARAM sortData = static_cast<LPARAM>(wParam);
            // The comparison is application code and may send messages to this list or destroy it.
            // Sorting a copy keeps the iterators valid meanwhile; the copy then replaces whatever
            // the list holds.
            std::vector<ListItem> items = data->items;
            // Items that compare equal keep their order. The callback receives the items' param
            // values, not indexes or texts, and its three-way result is turned into the less-than
            // the algorithm needs.
            std::stable_sort(items.begin(), items.end(), [&](const ListItem& a, const ListItem& b) {
                return compare(a.param, b.param, sortData) < 0;
            });
            // The window may have been destroyed during the comparisons.
            if ((data = DataOf(hwnd)) == nullptr) {
                return FALSE;
            }
            data->items = std::move(items);
            // The state bits travel with each item, but the focused index does not, so it is found
            // again from LVIS_FOCUSED. It stays -1 when no item has the flag.
            data->focused = -1;
            for (int index = 0; index < ItemCount(*data); ++index) {
                if (data->items[static_cast<size_t>(index)].state & LVIS_FOCUSED) {
                    data->focused = index;
                }
            }
            ::InvalidateRect(hwnd, nullptr, TRUE);
            return TRUE;
        }
        case LVM_INSERTCOLUMN: {
            auto* column = reinterpret_cast<const LVCOLUMN*>(lParam);
            return column ? InsertColumn(hwnd, static_cast<int>(wParam), *column) : -1;
        }
        case LVM_DELETECOLUMN:
            return DeleteColumn(hwnd, static_cast<int>(wParam)) ? TRUE : FALSE;
        case LVM_GETCOLUMN: {
            auto* out = reinterpret_cast<LVCOLUMN*>(lParam);
            int index = static_cast<int>(wParam);
            if (data == nullptr || out == nullptr || !ValidColumn(*data, index)) {
                return FALSE;
            }
            const ListColumn& column = data->columns[static_cast<size_t>(index)];
            if (out->mask & LVCF_FMT) {
                out->fmt = column.format;
            }
            if (out->mask & LVCF_WIDTH) {
                out->cx = column.width;
            }
            if (out->mask & LVCF_SUBITEM) {
                // The subitem is always the column's own index, as no separate number is stored.
                out->iSubItem = index;
            }
            if (out->mask & LVCF_IMAGE) {
                out->iImage = column.image;
            }
            if (out->mask & LVCF_ORDER) {
                std::vector<int> order = ColumnOrder(*data);
                // Turns the order array around, from position to index into index to position:
                // with order 2, 0, 1, column 1 is at position 2.
                out->iOrder =
                    static_cast<int>(std::find(order.begin(), order.end(), index) - order.begin());
            }
            if ((out->mask & LVCF_TEXT) && out->pszText != nullptr && out->cchTextMax > 0) {
                // Cuts the text as LVM_GETITEMTEXT does, leaving a place for the terminator.
                size_t count =
                    std::min(column.text.size(), static_cast<size_t>(out->cchTextMax - 1));
                std::memcpy(out->pszText, column.text.data(), count);
                out->pszText[count] = '\0';
            }
            return TRUE;
        }
        case LVM_SETCOLUMN: {
            auto* in = reinterpret_cast<const LVCOLUMN*>(lParam);
            int index = static_cast<int>(wParam);
            if (data == nullptr || in == nullptr || !ValidColumn(*data, index)) {
                return FALSE;
            }
            ListColumn& column = data->columns[static_cast<size_t>(index)];
            // Collects what the header must show, so that format and text reach it in one message.
            // Image and width alone leave the mask at 0 and send none.
            HDITEM item{};
            if (in->mask & LVCF_FMT) {
                column.format = in->fmt;
                item.mask |= HDI_FORMAT;
                // The header shows column 0 left-aligned whatever was asked, while column.format
                // keeps the requested value. HDF_STRING must go along because fmt replaces the
                // whole format, and without it the text would not be drawn.
                item.fmt = (index == 0 ? LVCFMT_LEFT : (in->fmt & LVCFMT_JUSTIFYMASK)) | HDF_STRING;
            }
            // LPSTR_TEXTCALLBACK is a marker value and not a readable string, so it leaves the
            // stored text alone. A null pointer, on the other hand, clears it.
            if ((in->mask & LVCF_TEXT) && in->pszText != LPSTR_TEXTCALLBACK) {
                column.text = in->pszText ? in->pszText : "";
                item.mask |= HDI_TEXT;
                // Points into the stored column text, which has to stay unchanged until the
                // message has been sent. The cast is needed because the structure's field is not
                // const.
                item.pszText = const_cast<char*>(column.text.c_str());
            }
            if (in->mask & LVCF_IMAGE) {
                column.image = in->iImage;
            }
            if (data->header != nullptr && item.mask != 0) {
                ::SendMessage(data->header, HDM_SETITEM, static_cast<WPARAM>(index),
                              reinterpret_cast<LPARAM>(&item));
            }
            // Width takes the same path as LVM_SETCOLUMNWIDTH instead of being written here. The
            // column is named by index, since the reference taken above may no longer hold after
            // the message to the header.
            if (in->mask & LVCF_WIDTH) {
                SetColumnWidth(hwnd, index, in->cx);
            }
            ::InvalidateRect(hwnd, nullptr, TRUE);
            return TRUE;
        }
        case LVM_GETCOLUMNWIDTH: {
            int index = static_cast<int>(wParam);
            return data && ValidColumn(*data, index)
                       ? data->columns[static_cast<size_t>(index)].width
                       : 0;
        }
        case LVM_SETCOLUMNWIDTH:
            // The width is the signed low word, so 0xFFFF arrives as -1 and the negative special
            // widths are preserved.
            return SetColumnWidth(hwnd, static_cast<int>(wParam),
                                  static_cast<short>(LOWORD(lParam)))
                       ? TRUE
                       : FALSE;
        case LVM_GETHEADER:
            return data ? reinterpret_cast<LRESULT>(data->header) : 0;
        case LVM_GETCOLUMNORDERARRAY:
            // The header is the only keeper of the display order, so both order messages are
            // passed on to it and ColumnOrder asks it each time.
            return data && data->header
                       ? ::SendMessage(data->header, HDM_GETORDERARRAY, wParam, lParam)
                       : FALSE;
        case LVM_SETCOLUMNORDERARRAY: {
            if (data == nullptr || data->header == nullptr) {
                return FALSE;
            }
            LRESULT done = ::SendMessage(data->header, HDM_SETORDERARRAY, wParam, lParam);
            ::InvalidateRect(hwnd, nullptr, TRUE);
            return done;
        }
        case LVM_SETEXTENDEDLISTVIEWSTYLE: {
            // Read before the change, because the message returns the previous style.
            DWORD old = data ? data->exStyle : 0;
            SetExtendedStyle(hwnd, static_cast<DWORD>(wParam), static_cast<DWORD>(lParam));
            return old;
        }
        case LVM_GETEXTENDEDLISTVIEWSTYLE:
            return data ? data->exStyle : 0;
        case LVM_GETITEMRECT: {
            auto* rect = reinterpret_cast<RECT*>(lParam);
            // The caller passes the wanted LVIR_ code in rect->left. It is handed over by value,
            // so ItemRect can overwrite the same rectangle with the result.
            return data && rect && ItemRect(hwnd, *data, static_cast<int>(wParam), rect->left, rect)
                       ? TRUE
                       : FALSE;
        }
        case LVM_GETSUBITEMRECT: {
            auto* rect = reinterpret_cast<RECT*>(lParam);
            // Here the rectangle carries two inputs: the subitem in top and the LVIR_ code in
            // left. Both are read before the result replaces them.
            return data && rect &&
                           SubItemRect(hwnd, *data, static_cast<int>(wParam), rect->top, rect->left,
                                       rect)
                       ? TRUE
                       : FALSE;
        }
        case LVM_HITTEST:
        case LVM_SUBITEMHITTEST: {
            auto* info = reinterpret_cast<LVHITTESTINFO*>(lParam);
            if (data == nullptr || info == nullptr) {
                return -1;
            }
            // The message decides whether cells beyond column 0 count as hits without full row
            // selection.
            HitResult hit = HitTest(hwnd, *data, info->pt, message == LVM_SUBITEMHITTEST);
            info->flags = hit.flags;
            info->iItem = hit.item;
            // A plain LVM_HITTEST leaves the caller's iSubItem field untouched.
            if (message == LVM_SUBITEMHITTEST) {
                info->iSubItem = hit.subItem;
            }
            return hit.item;
        }
        case LVM_ENSUREVISIBLE:
            EnsureVisible(hwnd, static_cast<int>(wParam), lParam != 0);
            return TRUE;
        case LVM_SCROLL:
            ScrollByPixels(hwnd, static_cast<int>(static_cast<INT_PTR>(wParam)),
                           static_cast<int>(lParam));
            return TRUE;
        case LVM_GETTOPINDEX:
            return data ? data->top : 0;
        case LVM_GETCOUNTPERPAGE:
            return data ? CountPerPage(hwnd, *data) : 0;
        case LVM_REDRAWITEMS: {
            if (data == nullptr) {
                return FALSE;
            }
            // Both ends are included, and indexes without an item are skipped: with 5 items, 3 to
            // 9 redraws rows 3 and 4.
            for (int item = static_cast<int>(wParam); item <= static_cast<int>(lParam); ++item) {
                if (ValidItem(*data, item)) {
                    InvalidateRow(hwnd, *data, item);
                }
            }
            return TRUE;
        }
        case LVM_UPDATE:
            if (data != nullptr && ValidItem(*data, static_cast<int>(wParam))) {
                InvalidateRow(hwnd, *data, static_cast<int>(wParam));
            }
            return TRUE;
        case LVM_GETVIEWRECT: {
            auto* rect = reinterpret_cast<RECT*>(lParam);
            if (data == nullptr || rect == nullptr) {
                return FALSE;
            }
            // The rectangle spans all rows and columns in client coordinates, so its top moves
            // above the header once scrolled. With a header of 20, rows of 17, top 5 and 12 items,
            // it runs from 20 - 85 = -65 to 20 + 119 = 139.
            int headerHeight = HeaderHeight(hwnd, *data);
            *rect = RECT{-data->xOffset, headerHeight - data->top * RowHeight(hwnd, *data),
                         TotalWidth(*data) - data->xOffset,
                         headerHeight + (ItemCount(*data) - data->top) * RowHeight(hwnd, *data)};
            return TRUE;
        }
        case LVM_GETORIGIN: {
            auto* point = reinterpret_cast<POINT*>(lParam);
            // The horizontal offset is filled in even though the result is FALSE.
            if (point != nullptr) {
                *point = POINT{data ? data->xOffset : 0, 0};
            }
            return FALSE;  // report view has no origin of its own
        }
        case LVM_GETSTRINGWIDTH: {
            const char* text = reinterpret_cast<const char*>(lParam);
            return text ? TextWidth(ControlFont(hwnd), text) : 0;
        }
        case LVM_GETEDITCONTROL:
            return 0;
        default:
            break;
    }
    // Reached by unknown messages and also by the cases that end in break, such as WM_NCCREATE,
    // WM_SIZE and WM_NCDESTROY, which add to the default handling instead of replacing it.
    return ::DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

}  // namespace listview

// Has to run before the first list view is created, since windows are created by class name.
void RegisterListViewClass() {
    WindowClass windowClass;
    windowClass.name = WC_LISTVIEW;
    // Without CS_DBLCLKS the system sends no double click messages, and the activation in
    // ListViewProc would never happen.
    windowClass.classStyle = CS_DBLCLKS;
    windowClass.cursor = ::LoadCursor(nullptr, IDC_ARROW);
    windowClass.procedure = &listview::ListViewProc;
    // Each call allocates a new wrapper and returns a plain pointer, so the receiver has to take
    // ownership.
    windowClass.makeWrapper = [] { return new CListCtrl; };
    RegisterWindowClass(std::move(windowClass));
}

}  // namespace winui::detail
