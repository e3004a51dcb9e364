// The list view's items and columns: insert, change, read, delete, texts, widths, search.

#include "winui/User32.h"
#include "winui/detail/ControlSupport.h"
#include "winui/detail/ListCtrlInternal.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace winui::detail::listview {

// Returns a copy of the text. Callback text is requested from the parent on each call and never
// stored, so a call can run the program's code. An invalid item, or a column with no stored text,
// gives an empty string.
std::string TextOf(HWND hwnd, const ListData& data, int item, int column) {
    if (!ValidItem(data, item) || column < 0) {
        return {};
    }
    const ListItem& entry = data.items[static_cast<size_t>(item)];
    size_t index = static_cast<size_t>(column);
    if (index < entry.callbackText.size() && entry.callbackText[index]) {
        char buffer[1024] = {};
        NMLVDISPINFO info{};
        info.item.mask = LVIF_TEXT;
        info.item.iItem = item;
        info.item.iSubItem = column;
        info.item.pszText = buffer;
        info.item.cchTextMax = sizeof buffer;
        info.item.lParam = entry.param;
        NotifyParentOf(hwnd, LVN_GETDISPINFO, &info.hdr);
        // The parent may fill the buffer or point pszText at a string of its own, so the pointer
        // is read back. At most 1023 characters are taken in either case.
        const char* text = info.item.pszText ? info.item.pszText : "";
        return std::string(text, strnlen(text, sizeof buffer - 1));
    }
    return index < entry.texts.size() ? entry.texts[index] : std::string();
}

namespace {

// Keeps texts and callbackText the same length, which lets other code check one size and index
// both. Storing column 3 in an entry with one text grows both to four, with columns 1 and 2 empty.
// The column must not be negative.
void StoreText(ListItem& entry, int column, const char* text) {
    size_t index = static_cast<size_t>(column);
    if (entry.texts.size() <= index) {
        entry.texts.resize(index + 1);
        entry.callbackText.resize(index + 1, false);
    }
    // LPSTR_TEXTCALLBACK is a marker and not a string, so it is compared as a pointer before
    // anything reads through it.
    if (text == LPSTR_TEXTCALLBACK) {
        entry.callbackText[index] = true;
        entry.texts[index].clear();
    } else {
        entry.callbackText[index] = false;
        entry.texts[index] = text ? text : "";
    }
}

// What a request sets of the item as a whole (not of a column): image, param, indent.
void StoreItemFields(ListItem& entry, const LVITEM& request) {
    if (request.mask & LVIF_IMAGE) {
        entry.image = request.iImage;
    }
    if (request.mask & LVIF_PARAM) {
        entry.param = request.lParam;
    }
    if (request.mask & LVIF_INDENT) {
        // A negative indent is stored as 0.
        entry.indent = std::max(0, request.iIndent);
    }
}

}  // namespace

// The row's rectangle is widened to the whole client width, so the repaint also covers what lies
// beside the columns.
void InvalidateRow(HWND hwnd, const ListData& data, int item) {
    RECT row = RowBounds(hwnd, data, item);
    RECT client = ClientRectOf(hwnd);
    row.left = 0;
    row.right = client.right;
    ::InvalidateRect(hwnd, &row, TRUE);
}

// Builds the entry completely, finds its place, shifts the tracked indexes, and only then notifies
// the parent. Returns the index used, or -1 when there is no list or the request names a sub-item.
int InsertItem(HWND hwnd, const LVITEM& request) {
    ListData* data = DataOf(hwnd);
    if (data == nullptr || request.iSubItem != 0) {
        return -1;
    }
    ListItem entry;
    if (request.mask & LVIF_TEXT) {
        StoreText(entry, 0, request.pszText);
    }
    StoreItemFields(entry, request);
    // State bits outside stateMask are dropped, so nothing is set that the caller did not mark as
    // valid.
    UINT wantedState = (request.mask & LVIF_STATE) ? (request.state & request.stateMask) : 0;
    if (HasCheckBoxes(*data) && !(wantedState & LVIS_STATEIMAGEMASK)) {
        entry.state = INDEXTOSTATEIMAGEMASK(1);  // a new item starts unchecked
    }
    entry.state |= wantedState & LVIS_STATEIMAGEMASK;
    int count = ItemCount(*data);
    // An index past the end appends and a negative one inserts at the front: with 5 items, 1000
    // becomes 5.
    int index = std::clamp(request.iItem, 0, count);
    DWORD style = ControlStyle(hwnd);
    if (style & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) {
        const std::string& text = entry.texts.empty() ? std::string() : entry.texts[0];
        // A sort style overrides the requested index. The scan stops at the first item that
        // belongs after the new one, so equal texts keep their order of insertion: ascending, "B"
        // into a, b, c passes a and b and lands at 2. Case is ignored.
        index = 0;
        while (index < count) {
            int compare = strcasecmp(text.c_str(), TextOf(hwnd, *data, index, 0).c_str());
            if ((style & LVS_SORTASCENDING) ? compare < 0 : compare > 0) {
                break;
            }
            ++index;
        }
    }
    data->items.insert(data->items.begin() + index, std::move(entry));
    // These indexes must go on naming the same items: with the focus on 4, an insertion at 2 moves
    // it to 5. A value of -1 is never shifted, because index is at least 0.
    for (int* tracked : {&data->focused, &data->mark, &data->hot}) {
        if (*tracked >= index) {
            ++*tracked;
        }
    }
    if (index < data->top) {
        ++data->top;  // what is shown stays where it is
    }
    UpdateScrollBars(hwnd);
    ::InvalidateRect(hwnd, nullptr, TRUE);
    NotifyListView(hwnd, LVN_INSERTITEM, index, 0, 0, 0, 0, 0);
    // Selection and focus asked for at insertion are set with their notifications.
    UINT otherState = wantedState & ~LVIS_STATEIMAGEMASK;
    // The handler of LVN_INSERTITEM may have destroyed the list, hence the check before the state
    // is changed.
    if (otherState != 0 && DataOf(hwnd) != nullptr) {
        ChangeItemState(hwnd, index, otherState, request.stateMask & ~LVIS_STATEIMAGEMASK);
    }
    return index;
}

namespace {

// Removes the entry and corrects each index that refers to items: deleting 3 turns a 3 into -1 and
// a 5 into 4. The press item is included, so a pending drag does not name the wrong row. The index
// must be valid.
void ForgetItem(ListData& data, int index) {
    data.items.erase(data.items.begin() + index);
    for (int* tracked : {&data.focused, &data.mark, &data.hot, &data.pressItem}) {
        if (*tracked == index) {
            *tracked = -1;
        } else if (*tracked > index) {
            --*tracked;
        }
    }
    if (index < data.top) {
        --data.top;
    }
}

}  // namespace

// The parent is notified before the removal, while the item can still be read and its param
// released.
bool DeleteItem(HWND hwnd, int index) {
    ListData* data = DataOf(hwnd);
    if (data == nullptr || !ValidItem(*data, index)) {
        return false;
    }
    NotifyListView(hwnd, LVN_DELETEITEM, index, 0, 0, 0, 0,
                   data->items[static_cast<size_t>(index)].param);
    // The handler may have destroyed the list or deleted items itself, so both the data and the
    // index are checked again.
    data = DataOf(hwnd);
    if (data == nullptr || !ValidItem(*data, index)) {
        return false;
    }
    ForgetItem(*data, index);
    UpdateScrollBars(hwnd);
    ::InvalidateRect(hwnd, nullptr, TRUE);
    return true;
}

// Empties the list from the front, so each LVN_DELETEITEM names item 0 along with the param of the
// item about to go. The data is looked up again after each notification.
bool DeleteAllItems(HWND hwnd) {
    ListData* data = DataOf(hwnd);
    if (data == nullptr) {
        return false;
    }
    // A non-zero answer to LVN_DELETEALLITEMS spares the per-item notifications.
    bool quiet = NotifyListView(hwnd, LVN_DELETEALLITEMS, -1, 0, 0, 0, 0, 0) != 0;
    data = DataOf(hwnd);
    while (data != nullptr && !data->items.empty()) {
        if (!quiet) {
            NotifyListView(hwnd, LVN_DELETEITEM, 0, 0, 0, 0, 0, data->items.front().param);
            data = DataOf(hwnd);
            if (data == nullptr || data->items.empty()) {
                break;
            }
        }
        ForgetItem(*data, 0);
    }
    if ((data = DataOf(hwnd)) != nullptr) {
        data->top = 0;
        data->focused = data->mark = data->hot = -1;
    }
    UpdateScrollBars(hwnd);
    ::InvalidateRect(hwnd, nullptr, TRUE);
    return true;
}

bool SetItem(HWND hwnd, const LVITEM& request) {
    ListData* data = DataOf(hwnd);
    if (data == nullptr || !ValidItem(*data, request.iItem) || request.iSubItem < 0) {
        return false;
    }
    // Column 0 is accepted even when no columns exist, since it holds the item's own text.
    if (request.iSubItem > 0 && !ValidColumn(*data, request.iSubItem)) {
        return false;
    }
    ListItem& entry = data->items[static_cast<size_t>(request.iItem)];
    if (request.mask & LVIF_TEXT) {
        StoreText(entry, request.iSubItem, request.pszText);
    }
    // Image, param and indent belong to the whole item, so a request for a sub-item can change
    // only text.
    if (request.iSubItem == 0) {
        StoreItemFields(entry, request);
    }
    InvalidateRow(hwnd, *data, request.iItem);
    if ((request.mask & LVIF_STATE) && request.iSubItem == 0) {
        // State goes through ChangeItemState, not into the entry directly, and its result becomes
        // the answer of the whole call.
        return ChangeItemState(hwnd, request.iItem, request.state, request.stateMask);
    }
    return true;
}

// Fills only the fields named in the mask; the caller sets iItem, iSubItem, stateMask and the text
// buffer beforehand.
bool GetItem(HWND hwnd, LVITEM* out) {
    ListData* data = DataOf(hwnd);
    if (data == nullptr || out == nullptr || !ValidItem(*data, out->iItem) || out->iSubItem < 0) {
        return false;
    }
    const ListItem& entry = data->items[static_cast<size_t>(out->iItem)];
    if (out->mask & LVIF_TEXT) {
        std::string text = TextOf(hwnd, *data, out->iItem, out->iSubItem);
        if (out->pszText != nullptr && out->cchTextMax > 0) {
            // Leaves room for the terminator: a buffer of 5 receives "abcd" from "abcdefg". With
            // no buffer or a size of 0, the text is left out but the call still succeeds.
            size_t count = std::min(text.size(), static_cast<size_t>(out->cchTextMax - 1));
            std::memcpy(out->pszText, text.data(), count);
            out->pszText[count] = '\0';
        }
    }
    if (out->mask & LVIF_IMAGE) {
        out->iImage = out->iSubItem == 0 ? entry.image : 0;
    }
    if (out->mask & LVIF_PARAM) {
        out->lParam = entry.param;
    }
    if (out->mask & LVIF_STATE) {
        out->state = entry.state & out->stateMask;
    }
    if (out->mask & LVIF_INDENT) {
        out->iIndent = entry.indent;
    }
    return true;
}

// A column exists in three places, which must stay in step: the column list, the texts of each
// item, and the header. Returns the index after clamping, or -1 without a list.
int InsertColumn(HWND hwnd, int index, const LVCOLUMN& request) {
    ListData* data = DataOf(hwnd);
    if (data == nullptr) {
        return -1;
    }
    ListColumn column;
    if (request.mask & LVCF_WIDTH) {
        column.width = std::max(0, request.cx);
    }
    if (request.mask & LVCF_FMT) {
        column.format = request.fmt;
    }
    if ((request.mask & LVCF_TEXT) && request.pszText != nullptr &&
        request.pszText != LPSTR_TEXTCALLBACK) {
        column.text = request.pszText;
    }
    if (request.mask & LVCF_IMAGE) {
        column.image = request.iImage;
    }
    index = std::clamp(index, 0, static_cast<int>(data->columns.size()));
    // Column 0 is always left-aligned, as on Win32.
    int shownFormat = index == 0 ? LVCFMT_LEFT : (column.format & LVCFMT_JUSTIFYMASK);
    if (index == 0 && !data->columns.empty()) {
        data->columns.front().format &= ~LVCFMT_JUSTIFYMASK;
    }
    data->columns.insert(data->columns.begin() + index, column);
    for (ListItem& entry : data->items) {
        // Texts from this column on move one place right. A shorter entry needs no change, because
        // TextOf reads missing texts as empty: with two texts, inserting at 1 moves the second to
        // 2, while inserting at 2 touches nothing.
        if (entry.texts.size() > static_cast<size_t>(index)) {
            entry.texts.insert(entry.texts.begin() + index, std::string());
            entry.callbackText.insert(entry.callbackText.begin() + index, false);
        }
    }
    if (data->header != nullptr) {
        HDITEM item{};
        item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
        item.cxy = column.width;
        // The cast only satisfies the field's non-const type. The local string outlives the call,
        // as SendMessage returns after the header has handled the message.
        item.pszText = const_cast<char*>(column.text.c_str());
        item.fmt = shownFormat | HDF_STRING;
        ::SendMessage(data->header, HDM_INSERTITEM, static_cast<WPARAM>(index),
                      reinterpret_cast<LPARAM>(&item));
    }
    UpdateScrollBars(hwnd);
    ::InvalidateRect(hwnd, nullptr, TRUE);
    return index;
}

// The reverse of InsertColumn: the column, each item's text for it and the header's entry go
// together, so later columns still match their texts.
bool DeleteColumn(HWND hwnd, int index) {
    ListData* data = DataOf(hwnd);
    if (data == nullptr || !ValidColumn(*data, index)) {
        return false;
    }
    data->columns.erase(data->columns.begin() + index);
    for (ListItem& entry : data->items) {
        if (entry.texts.size() > static_cast<size_t>(index)) {
            entry.texts.erase(entry.texts.begin() + index);
            entry.callbackText.erase(entry.callbackText.begin() + index);
        }
    }
    if (data->header != nullptr) {
        ::SendMessage(data->header, HDM_DELETEITEM, static_cast<WPARAM>(index), 0);
    }
    UpdateScrollBars(hwnd);
    ::InvalidateRect(hwnd, nullptr, TRUE);
    return true;
}

bool SetColumnWidth(HWND hwnd, int index, int width) {
    ListData* data = DataOf(hwnd);
    if (data == nullptr || !ValidColumn(*data, index)) {
        return false;
    }
    // Both automatic widths are negative constants, so they must be recognised before negative
    // widths are raised to 0 below.
    if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER) {
        HFONT font = ControlFont(hwnd);
        int widest = 0;
        for (int item = 0; item < ItemCount(*data); ++item) {
            // Every row is measured, not just the visible ones, and a callback column asks the
            // parent once per row; this can be slow on a long list.
            widest = std::max(widest, TextWidth(font, TextOf(hwnd, *data, item, index)));
        }
        if (index == 0) {
            // The first column also leaves room for the state image and the small image.
            widest += StateImageSize(*data).cx + ImageSize(data->smallImages).cx;
        }
        widest += 2 * kCellMargin;
        if (width == LVSCW_AUTOSIZE_USEHEADER) {
            widest =
                std::max(widest, TextWidth(font, data->columns[static_cast<size_t>(index)].text) +
                                     2 * kCellMargin);
            if (static_cast<size_t>(index) + 1 == data->columns.size()) {
                // The last column takes the rest of the width.
                RECT client = ClientRectOf(hwnd);
                // Adding xOffset makes the column's left edge independent of scrolling. With a
                // client width of 300 and a column starting at 180, the width becomes at least
                // 120.
                widest = std::max(widest, static_cast<int>(client.right) -
                                              (ColumnLeft(*data, index) + data->xOffset));
            }
        }
        width = widest;
    }
    width = std::max(0, width);
    if (data->header != nullptr) {
        HDITEM item{};
        item.mask = HDI_WIDTH;
        item.cxy = width;
        // The header tells the list (HDN_ITEMCHANGED), which takes the width from there.
        if (!::SendMessage(data->header, HDM_SETITEM, static_cast<WPARAM>(index),
                           reinterpret_cast<LPARAM>(&item))) {
            return false;
        }
        // The header's change notification has already run OnHeaderNotify and perhaps the parent's
        // code, so list and column are checked again.
        data = DataOf(hwnd);
        if (data == nullptr || !ValidColumn(*data, index)) {
            return false;
        }
    }
    // Needed when there is no header to report the width back; otherwise it sets the requested
    // width once more.
    data->columns[static_cast<size_t>(index)].width = width;
    UpdateScrollBars(hwnd);
    ::InvalidateRect(hwnd, nullptr, TRUE);
    return true;
}

// Searches after start, or backwards before it with LVNI_ABOVE, and never returns start itself; -1
// as start begins at the first item. Returns -1 when nothing matches.
int NextItem(const ListData& data, int start, UINT flags) {
    int count = ItemCount(data);
    UINT wanted = flags & (LVNI_FOCUSED | LVNI_SELECTED | LVNI_CUT | LVNI_DROPHILITED);
    auto matches = [&](int index) {
        UINT state = data.items[static_cast<size_t>(index)].state;
        // All requested states must be present together. The LVNI state flags share their values
        // with the LVIS bits, so they compare directly; with none requested, each item matches.
        return (state & wanted) == wanted;
    };
    if (flags & LVNI_ABOVE) {
        for (int index = start - 1; index >= 0; --index) {
            if (matches(index)) {
                return index;
            }
        }
        return -1;
    }
    for (int index = std::max(0, start + 1); index < count; ++index) {
        if (matches(index)) {
            return index;
        }
    }
    return -1;
}

// Searches after start and, with LVFI_WRAP, goes on from the top up to and including start. With 5
// items and start 2 the order is 3, 4, 0, 1, 2. Returns -1 when nothing matches.
int FindItem(HWND hwnd, const ListData& data, int start, const LVFINDINFO& find) {
    int count = ItemCount(data);
    if (count == 0) {
        return -1;
    }
    auto matches = [&](int index) {
        const ListItem& entry = data.items[static_cast<size_t>(index)];
        // A search by param takes precedence: the string flags are then ignored and no texts are
        // fetched.
        if (find.flags & LVFI_PARAM) {
            return entry.param == find.lParam;
        }
        if (find.flags & (LVFI_STRING | LVFI_PARTIAL)) {
            std::string text = TextOf(hwnd, data, index, 0);
            const char* wanted = find.psz ? find.psz : "";
            // A partial search compares only the length of the wanted text, so "ab" finds "Abc",
            // and an empty one matches the first item tried. Both forms ignore case and look at
            // column 0 only.
            if (find.flags & LVFI_PARTIAL) {
                return strncasecmp(text.c_str(), wanted, std::strlen(wanted)) == 0;
            }
            return strcasecmp(text.c_str(), wanted) == 0;
        }
        return false;
    };
    for (int index = start + 1; index < count; ++index) {
        if (matches(index)) {
            return index;
        }
    }
    if (find.flags & LVFI_WRAP) {
        for (int index = 0; index <= std::min(start, count - 1); ++index) {
            if (matches(index)) {
                return index;
            }
        }
    }
    return -1;
}

}  // namespace winui::detail::listview
