// The list view control in report view: items, columns, states and their notifications,
// geometry, hit testing, scrolling, mouse and keys, and painting with custom draw.

#include "ListCtrl.h"

#include "winui/DC.h"
#include "winui/Gdi.h"
#include "winui/GdiObject.h"
#include "winui/ImageList.h"
#include "winui/ScrollBar.h"
#include "winui/User32.h"
#include "winui/detail/CommonControls.h"
#include "winui/detail/ControlSupport.h"
#include "winui/detail/WindowState.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace winui::detail {

int HeaderLayoutHeight(HWND header);  // HeaderCtrl.cpp

namespace {

constexpr int kCellMargin = 6;     // text inset of a cell, 3 x SM_CXEDGE
constexpr int kCheckBoxSize = 16;  // the state image of LVS_EX_CHECKBOXES
constexpr int kLineScroll = 8;     // pixels of one horizontal line scroll
constexpr int kDragDistance = 4;   // SM_CXDRAG

struct ListColumn {
    int width = 0;
    int format = LVCFMT_LEFT;
    std::string text;
    int image = -1;
};

struct ListItem {
    std::vector<std::string> texts;  // by column
    std::vector<bool> callbackText;  // LPSTR_TEXTCALLBACK, by column
    UINT state = 0;
    int image = 0;
    LPARAM param = 0;
    int indent = 0;
};

struct ListData {
    HWND header = nullptr;
    std::vector<ListColumn> columns;
    std::vector<ListItem> items;
    DWORD exStyle = 0;
    HIMAGELIST normalImages = nullptr;
    HIMAGELIST smallImages = nullptr;
    HIMAGELIST stateImages = nullptr;
    COLORREF bkColour = CLR_DEFAULT;
    COLORREF textColour = CLR_DEFAULT;
    COLORREF textBkColour = CLR_DEFAULT;
    int top = 0;      // first visible row
    int xOffset = 0;  // horizontal scroll in pixels
    int focused = -1;
    int mark = -1;
    int hot = -1;
    bool hasFocus = false;
    // The mouse press in progress.
    bool pressed = false;
    bool rightPressed = false;
    bool dragged = false;
    POINT pressPoint{0, 0};
    int pressItem = -1;
    int pressSubItem = -1;
    UINT pressKeys = 0;
};

std::map<HWND, std::unique_ptr<ListData>>& Lists() {
    static std::map<HWND, std::unique_ptr<ListData>> lists;
    return lists;
}

ListData* DataOf(HWND hwnd) {
    auto found = Lists().find(hwnd);
    return found == Lists().end() ? nullptr : found->second.get();
}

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

SIZE StateImageSize(const ListData& data) {
    if (data.stateImages != nullptr) {
        return ImageSize(data.stateImages);
    }
    return HasCheckBoxes(data) ? SIZE{kCheckBoxSize, kCheckBoxSize} : SIZE{0, 0};
}

int RowHeight(HWND hwnd, const ListData& data) {
    int height = FontHeight(ControlFont(hwnd));
    height = std::max<int>(height, StateImageSize(data).cy);
    height = std::max<int>(height, ImageSize(data.smallImages).cy);
    return height + 1;
}

int HeaderHeight(HWND hwnd, const ListData& data) {
    if (ControlStyle(hwnd) & LVS_NOCOLUMNHEADER) {
        return 0;
    }
    return HeaderLayoutHeight(data.header);
}

int TotalWidth(const ListData& data) {
    int total = 0;
    for (const ListColumn& column : data.columns) {
        total += column.width;
    }
    return total;
}

int CountPerPage(HWND hwnd, const ListData& data) {
    RECT client = ClientRectOf(hwnd);
    int height = client.bottom - HeaderHeight(hwnd, data);
    return std::max(1, height / RowHeight(hwnd, data));
}

// Column order is the header's; a list without a header keeps index order.
std::vector<int> ColumnOrder(const ListData& data) {
    std::vector<int> order(data.columns.size());
    for (size_t i = 0; i < order.size(); ++i) {
        order[i] = static_cast<int>(i);
    }
    if (data.header != nullptr && !order.empty()) {
        std::vector<int> fromHeader(order.size());
        if (::SendMessage(data.header, HDM_GETORDERARRAY, fromHeader.size(),
                          reinterpret_cast<LPARAM>(fromHeader.data()))) {
            order = fromHeader;
        }
    }
    return order;
}

// Left edge of a column in client coordinates.
int ColumnLeft(const ListData& data, int column) {
    int left = -data.xOffset;
    for (int index : ColumnOrder(data)) {
        if (index == column) {
            return left;
        }
        left += data.columns[static_cast<size_t>(index)].width;
    }
    return left;
}

int RowTop(HWND hwnd, const ListData& data, int item) {
    return HeaderHeight(hwnd, data) + (item - data.top) * RowHeight(hwnd, data);
}

RECT RowBounds(HWND hwnd, const ListData& data, int item) {
    int top = RowTop(hwnd, data, item);
    int left = -data.xOffset;
    return RECT{left, top, left + TotalWidth(data), top + RowHeight(hwnd, data)};
}

RECT ColumnCell(HWND hwnd, const ListData& data, int item, int column) {
    int top = RowTop(hwnd, data, item);
    int left = ColumnLeft(data, column);
    int width = ValidColumn(data, column) ? data.columns[static_cast<size_t>(column)].width : 0;
    return RECT{left, top, left + width, top + RowHeight(hwnd, data)};
}

// The parts of column 0: state image (check box), icon, label. A part never reaches past the
// column, so a hidden (zero-width) column 0 has no check box to click.
struct FirstCellParts {
    RECT state;
    RECT icon;
    RECT label;
};

FirstCellParts FirstCell(HWND hwnd, const ListData& data, int item) {
    RECT cell = ColumnCell(hwnd, data, item, 0);
    FirstCellParts parts{};
    int x = cell.left;
    if (ValidItem(data, item)) {
        x += data.items[static_cast<size_t>(item)].indent * ImageSize(data.smallImages).cx;
    }
    auto clip = [&](int from, int width) {
        int left = std::min<int>(from, cell.right);
        int right = std::min<int>(from + width, cell.right);
        return RECT{left, cell.top, std::max(left, right), cell.bottom};
    };
    parts.state = clip(x, StateImageSize(data).cx);
    x += StateImageSize(data).cx;
    parts.icon = clip(x, ImageSize(data.smallImages).cx);
    x += ImageSize(data.smallImages).cx;
    parts.label = RECT{std::min<int>(x, cell.right), cell.top, cell.right, cell.bottom};
    return parts;
}

std::string TextOf(HWND hwnd, const ListData& data, int item, int column);
void InvalidateRow(HWND hwnd, const ListData& data, int item);

void UpdateScrollBars(HWND hwnd);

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
    if ((wanted & LVIS_FOCUSED) && !(old & LVIS_FOCUSED) && data->focused != item &&
        ValidItem(*data, data->focused)) {
        ChangeItemState(hwnd, data->focused, 0, LVIS_FOCUSED);
        if ((data = DataOf(hwnd)) == nullptr || !ValidItem(*data, item)) {
            return false;
        }
    }
    old = data->items[static_cast<size_t>(item)].state;
    wanted = (old & ~mask) | (state & mask);
    if (wanted == old) {
        return true;
    }
    data->items[static_cast<size_t>(item)].state = wanted;
    if (wanted & LVIS_FOCUSED) {
        data->focused = item;
    } else if (data->focused == item) {
        data->focused = -1;
    }
    InvalidateRow(hwnd, *data, item);
    NotifyListView(hwnd, LVN_ITEMCHANGED, item, 0, wanted, old, LVIF_STATE, param);
    return true;
}

bool SetStateOfItems(HWND hwnd, int item, UINT state, UINT mask) {
    ListData* data = DataOf(hwnd);
    if (data == nullptr) {
        return false;
    }
    if (item != -1) {
        return ChangeItemState(hwnd, item, state, mask);
    }
    bool all = true;
    for (int index = 0; index < ItemCount(*data); ++index) {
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
    for (int other = 0; other < ItemCount(*data); ++other) {
        if (other != item && (data->items[static_cast<size_t>(other)].state & LVIS_SELECTED)) {
            ChangeItemState(hwnd, other, 0, LVIS_SELECTED);
            data = DataOf(hwnd);
            if (data == nullptr) {
                return;
            }
        }
    }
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
    UINT next = image == 2 ? 1 : 2;
    ChangeItemState(hwnd, item, INDEXTOSTATEIMAGEMASK(next), LVIS_STATEIMAGEMASK);
}

// ---- Geometry and scrolling ----

void PlaceHeader(HWND hwnd, const ListData& data) {
    if (data.header == nullptr) {
        return;
    }
    RECT client = ClientRectOf(hwnd);
    if (ControlStyle(hwnd) & LVS_NOCOLUMNHEADER) {
        ::ShowWindow(data.header, SW_HIDE);
        return;
    }
    RECT area{-data.xOffset, 0, std::max<int>(client.right, TotalWidth(data) - data.xOffset),
              client.bottom};
    WINDOWPOS pos{};
    HDLAYOUT layout{&area, &pos};
    ::SendMessage(data.header, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout));
    ::SetWindowPos(data.header, nullptr, pos.x, pos.y, pos.cx, pos.cy,
                   SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

RowScroll ScrollOf(HWND hwnd, const ListData& data) {
    return RowScroll{ItemCount(data), CountPerPage(hwnd, data), data.top, TotalWidth(data),
                     data.xOffset};
}

void ClampScroll(HWND hwnd, ListData& data) {
    RowScroll scroll = ScrollOf(hwnd, data);
    ClampRowScroll(scroll, ClientRectOf(hwnd).right);
    data.top = scroll.top;
    data.xOffset = scroll.xOffset;
}

void UpdateScrollBars(HWND hwnd) {
    ListData* data = DataOf(hwnd);
    if (data == nullptr) {
        return;
    }
    ClampScroll(hwnd, *data);
    if (!(ControlStyle(hwnd) & LVS_NOSCROLL)) {
        SetRowScrollBar(hwnd, ScrollOf(hwnd, *data));
        data = DataOf(hwnd);
        if (data == nullptr) {
            return;
        }
        SetColumnScrollBar(hwnd, ScrollOf(hwnd, *data), ClientRectOf(hwnd).right);
        data = DataOf(hwnd);
        if (data == nullptr) {
            return;
        }
        // The bars may have changed the client area.
        ClampScroll(hwnd, *data);
    }
    PlaceHeader(hwnd, *data);
}

void ScrollTo(HWND hwnd, int top, int xOffset) {
    ListData* data = DataOf(hwnd);
    if (data == nullptr) {
        return;
    }
    int oldTop = data->top;
    int oldX = data->xOffset;
    data->top = top;
    data->xOffset = xOffset;
    ClampScroll(hwnd, *data);
    if (data->top != oldTop || data->xOffset != oldX) {
        UpdateScrollBars(hwnd);
        ::InvalidateRect(hwnd, nullptr, TRUE);
    }
}

// LVM_SCROLL: pixels across; down, pixels rounded to whole rows.
void ScrollByPixels(HWND hwnd, int dx, int dy) {
    ListData* data = DataOf(hwnd);
    if (data == nullptr) {
        return;
    }
    int rowHeight = RowHeight(hwnd, *data);
    int rows = (std::abs(dy) + rowHeight / 2) / rowHeight;
    rows = dy < 0 ? -rows : rows;
    ScrollTo(hwnd, data->top + rows, data->xOffset + dx);
}

void EnsureVisible(HWND hwnd, int item, bool partialOk) {
    ListData* data = DataOf(hwnd);
    if (data == nullptr || !ValidItem(*data, item)) {
        return;
    }
    int perPage = CountPerPage(hwnd, *data);
    RECT client = ClientRectOf(hwnd);
    int top = data->top;
    if (item < top) {
        top = item;
    } else if (item >= top + perPage) {
        // A partly visible last row may stay where it is.
        bool partlyVisible = RowTop(hwnd, *data, item) < client.bottom;
        if (!(partialOk && partlyVisible)) {
            top = item - perPage + 1;
        }
    }
    ScrollTo(hwnd, top, data->xOffset);
}

struct HitResult {
    int item = -1;
    int subItem = -1;
    UINT flags = LVHT_NOWHERE;
};

// Hit test: subItems asks for the column as well (LVM_SUBITEMHITTEST), where any cell of a row
// counts; otherwise only column 0 counts unless the list selects full rows.
HitResult HitTest(HWND hwnd, const ListData& data, POINT point, bool subItems) {
    HitResult hit;
    RECT client = ClientRectOf(hwnd);
    int headerHeight = HeaderHeight(hwnd, data);
    if (point.y < headerHeight) {
        hit.flags = point.y < 0 ? LVHT_ABOVE : LVHT_NOWHERE;
        return hit;
    }
    if (point.y >= client.bottom) {
        hit.flags = LVHT_BELOW;
        return hit;
    }
    if (point.x < 0) {
        hit.flags = LVHT_TOLEFT;
        return hit;
    }
    if (point.x >= client.right) {
        hit.flags = LVHT_TORIGHT;
        return hit;
    }
    int row = data.top + (point.y - headerHeight) / RowHeight(hwnd, data);
    if (!ValidItem(data, row)) {
        return hit;
    }
    int column = -1;
    for (int index : ColumnOrder(data)) {
        RECT cell = ColumnCell(hwnd, data, row, index);
        if (point.x >= cell.left && point.x < cell.right) {
            column = index;
            break;
        }
    }
    if (column < 0) {
        return hit;  // right of the last column
    }
    if (column == 0) {
        FirstCellParts parts = FirstCell(hwnd, data, row);
        if (PointInRect(parts.state, point.x, point.y)) {
            hit.flags = LVHT_ONITEMSTATEICON;
        } else if (PointInRect(parts.icon, point.x, point.y)) {
            hit.flags = LVHT_ONITEMICON;
        } else {
            hit.flags = LVHT_ONITEMLABEL;
        }
    } else if (subItems || (data.exStyle & LVS_EX_FULLROWSELECT)) {
        hit.flags = LVHT_ONITEMLABEL;
    } else {
        return hit;
    }
    hit.item = row;
    hit.subItem = subItems ? column : 0;
    return hit;
}

bool ItemRect(HWND hwnd, const ListData& data, int item, int code, RECT* out) {
    if (!ValidItem(data, item) || out == nullptr) {
        return false;
    }
    FirstCellParts parts = FirstCell(hwnd, data, item);
    switch (code) {
        case LVIR_BOUNDS:
            *out = RowBounds(hwnd, data, item);
            return true;
        case LVIR_ICON:
            *out = parts.icon;
            return true;
        case LVIR_LABEL:
            *out = parts.label;
            return true;
        case LVIR_SELECTBOUNDS:
            if (data.exStyle & LVS_EX_FULLROWSELECT) {
                *out = RowBounds(hwnd, data, item);
                out->left = parts.icon.left;
            } else {
                *out =
                    RECT{parts.icon.left, parts.label.top, parts.label.right, parts.label.bottom};
            }
            return true;
        default:
            return false;
    }
}

bool SubItemRect(HWND hwnd, const ListData& data, int item, int subItem, int code, RECT* out) {
    if (!ValidItem(data, item) || out == nullptr) {
        return false;
    }
    if (subItem == 0) {
        return ItemRect(hwnd, data, item, code, out);
    }
    if (!ValidColumn(data, subItem)) {
        return false;
    }
    RECT cell = ColumnCell(hwnd, data, item, subItem);
    int iconWidth = (data.exStyle & LVS_EX_SUBITEMIMAGES) ? ImageSize(data.smallImages).cx : 0;
    switch (code) {
        case LVIR_BOUNDS:
        case LVIR_SELECTBOUNDS:
            *out = cell;
            return true;
        case LVIR_ICON:
            *out = RECT{cell.left, cell.top, std::min<int>(cell.left + iconWidth, cell.right),
                        cell.bottom};
            return true;
        case LVIR_LABEL:
            *out = RECT{std::min<int>(cell.left + iconWidth, cell.right), cell.top, cell.right,
                        cell.bottom};
            return true;
        default:
            return false;
    }
}

// ---- Items and columns ----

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
        const char* text = info.item.pszText ? info.item.pszText : "";
        return std::string(text, strnlen(text, sizeof buffer - 1));
    }
    return index < entry.texts.size() ? entry.texts[index] : std::string();
}

void StoreText(ListItem& entry, int column, const char* text) {
    size_t index = static_cast<size_t>(column);
    if (entry.texts.size() <= index) {
        entry.texts.resize(index + 1);
        entry.callbackText.resize(index + 1, false);
    }
    if (text == LPSTR_TEXTCALLBACK) {
        entry.callbackText[index] = true;
        entry.texts[index].clear();
    } else {
        entry.callbackText[index] = false;
        entry.texts[index] = text ? text : "";
    }
}

void InvalidateRow(HWND hwnd, const ListData& data, int item) {
    RECT row = RowBounds(hwnd, data, item);
    RECT client = ClientRectOf(hwnd);
    row.left = 0;
    row.right = client.right;
    ::InvalidateRect(hwnd, &row, TRUE);
}

int InsertItem(HWND hwnd, const LVITEM& request) {
    ListData* data = DataOf(hwnd);
    if (data == nullptr || request.iSubItem != 0) {
        return -1;
    }
    ListItem entry;
    if (request.mask & LVIF_TEXT) {
        StoreText(entry, 0, request.pszText);
    }
    if (request.mask & LVIF_IMAGE) {
        entry.image = request.iImage;
    }
    if (request.mask & LVIF_PARAM) {
        entry.param = request.lParam;
    }
    if (request.mask & LVIF_INDENT) {
        entry.indent = std::max(0, request.iIndent);
    }
    UINT wantedState = (request.mask & LVIF_STATE) ? (request.state & request.stateMask) : 0;
    if (HasCheckBoxes(*data) && !(wantedState & LVIS_STATEIMAGEMASK)) {
        entry.state = INDEXTOSTATEIMAGEMASK(1);  // a new item starts unchecked
    }
    entry.state |= wantedState & LVIS_STATEIMAGEMASK;
    int count = ItemCount(*data);
    int index = std::clamp(request.iItem, 0, count);
    DWORD style = ControlStyle(hwnd);
    if (style & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) {
        const std::string& text = entry.texts.empty() ? std::string() : entry.texts[0];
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
    if (otherState != 0 && DataOf(hwnd) != nullptr) {
        ChangeItemState(hwnd, index, otherState, request.stateMask & ~LVIS_STATEIMAGEMASK);
    }
    return index;
}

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

bool DeleteItem(HWND hwnd, int index) {
    ListData* data = DataOf(hwnd);
    if (data == nullptr || !ValidItem(*data, index)) {
        return false;
    }
    NotifyListView(hwnd, LVN_DELETEITEM, index, 0, 0, 0, 0,
                   data->items[static_cast<size_t>(index)].param);
    data = DataOf(hwnd);
    if (data == nullptr || !ValidItem(*data, index)) {
        return false;
    }
    ForgetItem(*data, index);
    UpdateScrollBars(hwnd);
    ::InvalidateRect(hwnd, nullptr, TRUE);
    return true;
}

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
    if (request.iSubItem > 0 && !ValidColumn(*data, request.iSubItem)) {
        return false;
    }
    ListItem& entry = data->items[static_cast<size_t>(request.iItem)];
    if (request.mask & LVIF_TEXT) {
        StoreText(entry, request.iSubItem, request.pszText);
    }
    if (request.iSubItem == 0) {
        if (request.mask & LVIF_IMAGE) {
            entry.image = request.iImage;
        }
        if (request.mask & LVIF_PARAM) {
            entry.param = request.lParam;
        }
        if (request.mask & LVIF_INDENT) {
            entry.indent = std::max(0, request.iIndent);
        }
    }
    InvalidateRow(hwnd, *data, request.iItem);
    if ((request.mask & LVIF_STATE) && request.iSubItem == 0) {
        return ChangeItemState(hwnd, request.iItem, request.state, request.stateMask);
    }
    return true;
}

bool GetItem(HWND hwnd, LVITEM* out) {
    ListData* data = DataOf(hwnd);
    if (data == nullptr || out == nullptr || !ValidItem(*data, out->iItem) || out->iSubItem < 0) {
        return false;
    }
    const ListItem& entry = data->items[static_cast<size_t>(out->iItem)];
    if (out->mask & LVIF_TEXT) {
        std::string text = TextOf(hwnd, *data, out->iItem, out->iSubItem);
        if (out->pszText != nullptr && out->cchTextMax > 0) {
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
        if (entry.texts.size() > static_cast<size_t>(index)) {
            entry.texts.insert(entry.texts.begin() + index, std::string());
            entry.callbackText.insert(entry.callbackText.begin() + index, false);
        }
    }
    if (data->header != nullptr) {
        HDITEM item{};
        item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
        item.cxy = column.width;
        item.pszText = const_cast<char*>(column.text.c_str());
        item.fmt = shownFormat | HDF_STRING;
        ::SendMessage(data->header, HDM_INSERTITEM, static_cast<WPARAM>(index),
                      reinterpret_cast<LPARAM>(&item));
    }
    UpdateScrollBars(hwnd);
    ::InvalidateRect(hwnd, nullptr, TRUE);
    return index;
}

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
    if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER) {
        HFONT font = ControlFont(hwnd);
        int widest = 0;
        for (int item = 0; item < ItemCount(*data); ++item) {
            widest = std::max(widest, TextWidth(font, TextOf(hwnd, *data, item, index)));
        }
        if (index == 0) {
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
        data = DataOf(hwnd);
        if (data == nullptr || !ValidColumn(*data, index)) {
            return false;
        }
    }
    data->columns[static_cast<size_t>(index)].width = width;
    UpdateScrollBars(hwnd);
    ::InvalidateRect(hwnd, nullptr, TRUE);
    return true;
}

int NextItem(const ListData& data, int start, UINT flags) {
    int count = ItemCount(data);
    UINT wanted = flags & (LVNI_FOCUSED | LVNI_SELECTED | LVNI_CUT | LVNI_DROPHILITED);
    auto matches = [&](int index) {
        UINT state = data.items[static_cast<size_t>(index)].state;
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

int FindItem(HWND hwnd, const ListData& data, int start, const LVFINDINFO& find) {
    int count = ItemCount(data);
    if (count == 0) {
        return -1;
    }
    auto matches = [&](int index) {
        const ListItem& entry = data.items[static_cast<size_t>(index)];
        if (find.flags & LVFI_PARAM) {
            return entry.param == find.lParam;
        }
        if (find.flags & (LVFI_STRING | LVFI_PARTIAL)) {
            std::string text = TextOf(hwnd, data, index, 0);
            const char* wanted = find.psz ? find.psz : "";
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

// ---- Painting ----

struct CellColours {
    COLORREF text;
    COLORREF background;  // CLR_NONE: nothing is filled
};

void DrawCheckBox(HDC dc, const RECT& area, UINT stateImage) {
    if (stateImage == 0) {
        return;
    }
    int size = 13;
    int left = area.left + (area.right - area.left - size) / 2;
    int top = area.top + (area.bottom - area.top - size) / 2;
    RECT box{left, top, left + size, top + size};
    UINT state = DFCS_BUTTONCHECK | DFCS_FLAT | (stateImage >= 2 ? DFCS_CHECKED : 0);
    int saved = ::SaveDC(dc);
    ::IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
    ::DrawFrameControl(dc, &box, DFC_BUTTON, state);
    ::RestoreDC(dc, saved);
}

void DrawCell(HWND hwnd, HDC dc, const ListData& data, int item, int column, const RECT& cell,
              const CellColours& colours, bool highlighted) {
    if (cell.right <= cell.left) {
        return;
    }
    const ListItem& entry = data.items[static_cast<size_t>(item)];
    int saved = ::SaveDC(dc);
    ::IntersectClipRect(dc, cell.left, cell.top, cell.right, cell.bottom);
    RECT textArea = cell;
    if (column == 0) {
        FirstCellParts parts = FirstCell(hwnd, data, item);
        RECT fill = (data.exStyle & LVS_EX_FULLROWSELECT) ? cell : parts.label;
        if (colours.background != CLR_NONE) {
            // Only the label shows the selection in a list that does not select full rows.
            if (!(data.exStyle & LVS_EX_FULLROWSELECT) && highlighted) {
                RECT before{cell.left, cell.top, parts.label.left, cell.bottom};
                FillSolid(dc, before, ResolveColour(data.textBkColour, COLOR_WINDOW));
            }
            FillSolid(dc, fill, colours.background);
        }
        UINT stateImage = (entry.state & LVIS_STATEIMAGEMASK) >> 12;
        if (data.stateImages != nullptr) {
            if (stateImage > 0) {
                ::ImageList_Draw(data.stateImages, static_cast<int>(stateImage) - 1, dc,
                                 parts.state.left, parts.state.top, ILD_TRANSPARENT);
            }
        } else if (HasCheckBoxes(data)) {
            DrawCheckBox(dc, parts.state, stateImage);
        }
        if (data.smallImages != nullptr && entry.image >= 0) {
            SIZE size = ImageSize(data.smallImages);
            int top = parts.icon.top + (parts.icon.bottom - parts.icon.top - size.cy) / 2;
            ::ImageList_Draw(
                data.smallImages, entry.image, dc, parts.icon.left, top,
                (entry.state & LVIS_SELECTED) && highlighted ? ILD_SELECTED : ILD_TRANSPARENT);
        }
        textArea = parts.label;
        textArea.left += 2;
        textArea.right -= 2;
    } else {
        if (colours.background != CLR_NONE) {
            FillSolid(dc, cell, colours.background);
        }
        textArea.left += kCellMargin;
        textArea.right -= kCellMargin;
    }
    std::string text = TextOf(hwnd, data, item, column);
    if (!text.empty() && textArea.right > textArea.left) {
        UINT format = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
        int align = column == 0
                        ? LVCFMT_LEFT
                        : data.columns[static_cast<size_t>(column)].format & LVCFMT_JUSTIFYMASK;
        if (align == LVCFMT_CENTER) {
            format |= DT_CENTER;
        } else if (align == LVCFMT_RIGHT) {
            format |= DT_RIGHT;
        }
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, colours.text);
        ::DrawText(dc, text.c_str(), static_cast<int>(text.size()), &textArea, format);
    }
    ::RestoreDC(dc, saved);
}

LRESULT CustomDraw(HWND hwnd, NMLVCUSTOMDRAW& draw, DWORD stage) {
    draw.nmcd.dwDrawStage = stage;
    return NotifyParentOf(hwnd, NM_CUSTOMDRAW, &draw.nmcd.hdr);
}

void PaintRow(HWND hwnd, HDC dc, int item, LRESULT paintResult) {
    ListData* data = DataOf(hwnd);
    if (data == nullptr || !ValidItem(*data, item)) {
        return;
    }
    const COLORREF defaultText = ResolveColour(data->textColour, COLOR_WINDOWTEXT);
    const COLORREF defaultBack =
        data->textBkColour == CLR_NONE ? CLR_NONE : ResolveColour(data->textBkColour, COLOR_WINDOW);
    const UINT state = data->items[static_cast<size_t>(item)].state;
    const bool selected = (state & LVIS_SELECTED) != 0;
    const bool focusedRow = item == data->focused && data->hasFocus;
    const bool showSelection = data->hasFocus || (ControlStyle(hwnd) & LVS_SHOWSELALWAYS);

    NMLVCUSTOMDRAW draw{};
    draw.nmcd.hdc = dc;
    draw.nmcd.dwItemSpec = static_cast<DWORD_PTR>(item);
    draw.nmcd.uItemState = (selected ? CDIS_SELECTED : 0) | (focusedRow ? CDIS_FOCUS : 0);
    draw.nmcd.lItemlParam = data->items[static_cast<size_t>(item)].param;
    draw.nmcd.rc = RowBounds(hwnd, *data, item);
    draw.clrText = defaultText;
    draw.clrTextBk = defaultBack;
    draw.iSubItem = 0;
    LRESULT itemResult = CDRF_DODEFAULT;
    if (paintResult & CDRF_NOTIFYITEMDRAW) {
        itemResult = CustomDraw(hwnd, draw, CDDS_ITEMPREPAINT);
        if ((data = DataOf(hwnd)) == nullptr || !ValidItem(*data, item)) {
            return;
        }
    }
    const bool selectedForDraw = (draw.nmcd.uItemState & CDIS_SELECTED) != 0;
    if (!(itemResult & CDRF_SKIPDEFAULT)) {
        const CellColours itemColours = (itemResult & CDRF_NEWFONT)
                                            ? CellColours{draw.clrText, draw.clrTextBk}
                                            : CellColours{defaultText, defaultBack};
        if (ControlStyle(hwnd) & LVS_OWNERDRAWFIXED) {
            DRAWITEMSTRUCT owner{};
            owner.CtlType = ODT_LISTVIEW;
            owner.CtlID = static_cast<UINT>(::GetDlgCtrlID(hwnd));
            owner.itemID = static_cast<UINT>(item);
            owner.itemAction = ODA_DRAWENTIRE;
            owner.itemState = (selected ? ODS_SELECTED : 0) | (focusedRow ? ODS_FOCUS : 0);
            owner.hwndItem = hwnd;
            owner.hDC = dc;
            owner.rcItem = RowBounds(hwnd, *data, item);
            owner.itemData = static_cast<ULONG_PTR>(data->items[static_cast<size_t>(item)].param);
            ::SendMessage(ControlParent(hwnd), WM_DRAWITEM, owner.CtlID,
                          reinterpret_cast<LPARAM>(&owner));
        } else {
            for (int column : ColumnOrder(*data)) {
                CellColours colours = itemColours;
                RECT cell = ColumnCell(hwnd, *data, item, column);
                LRESULT subResult = CDRF_DODEFAULT;
                if (itemResult & CDRF_NOTIFYSUBITEMDRAW) {
                    draw.iSubItem = column;
                    draw.clrText = itemColours.text;
                    draw.clrTextBk = itemColours.background;
                    draw.nmcd.rc = cell;
                    subResult = CustomDraw(hwnd, draw, CDDS_ITEMPREPAINT | CDDS_SUBITEM);
                    if ((data = DataOf(hwnd)) == nullptr || !ValidItem(*data, item) ||
                        !ValidColumn(*data, column)) {
                        return;
                    }
                    if (subResult & CDRF_NEWFONT) {
                        colours = CellColours{draw.clrText, draw.clrTextBk};
                    }
                }
                if (subResult & CDRF_SKIPDEFAULT) {
                    continue;
                }
                // A parent that takes CDIS_SELECTED off the item draws it as unselected.
                const bool highlight = selectedForDraw && showSelection &&
                                       ((data->exStyle & LVS_EX_FULLROWSELECT) || column == 0);
                if (highlight) {
                    colours.background =
                        ::GetSysColor(data->hasFocus ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
                    colours.text =
                        ::GetSysColor(data->hasFocus ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
                }
                DrawCell(hwnd, dc, *data, item, column, cell, colours, highlight);
                if (subResult & CDRF_NOTIFYPOSTPAINT) {
                    CustomDraw(hwnd, draw, CDDS_ITEMPOSTPAINT | CDDS_SUBITEM);
                    if ((data = DataOf(hwnd)) == nullptr || !ValidItem(*data, item)) {
                        return;
                    }
                }
            }
            if (focusedRow) {
                RECT focus = RowBounds(hwnd, *data, item);
                if (!(data->exStyle & LVS_EX_FULLROWSELECT)) {
                    focus = FirstCell(hwnd, *data, item).label;
                }
                if (focus.right > focus.left) {
                    ::DrawFocusRect(dc, &focus);
                }
            }
        }
    }
    if (itemResult & CDRF_NOTIFYPOSTPAINT) {
        draw.iSubItem = 0;
        draw.nmcd.rc = RowBounds(hwnd, *data, item);
        CustomDraw(hwnd, draw, CDDS_ITEMPOSTPAINT);
    }
}

void PaintGridLines(HWND hwnd, HDC dc, const ListData& data) {
    RECT client = ClientRectOf(hwnd);
    const int headerHeight = HeaderHeight(hwnd, data);
    const COLORREF colour = ::GetSysColor(COLOR_BTNFACE);
    int x = -data.xOffset;
    for (int column : ColumnOrder(data)) {
        x += data.columns[static_cast<size_t>(column)].width;
        if (x - 1 >= client.right) {
            break;
        }
        if (x >= 1) {
            Line(dc, x - 1, headerHeight, x - 1, client.bottom, colour);
        }
    }
    const int rowHeight = RowHeight(hwnd, data);
    for (int y = headerHeight + rowHeight - 1; y < client.bottom; y += rowHeight) {
        Line(dc, 0, y, client.right, y, colour);
    }
}

void Paint(HWND hwnd, WPARAM wParam) {
    ControlPaint paint(hwnd, wParam);
    ListData* data = DataOf(hwnd);
    if (data == nullptr || paint.dc() == nullptr) {
        return;
    }
    HDC dc = paint.dc();
    const int saved = ::SaveDC(dc);
    ::SelectObject(dc, ControlFont(hwnd));
    RECT client = ClientRectOf(hwnd);
    if (paint.OwnWindow() && data->bkColour != CLR_NONE) {
        FillSolid(dc, paint.update(), ResolveColour(data->bkColour, COLOR_WINDOW));
    }

    NMLVCUSTOMDRAW draw{};
    draw.nmcd.hdc = dc;
    draw.nmcd.rc = client;
    draw.clrText = ResolveColour(data->textColour, COLOR_WINDOWTEXT);
    draw.clrTextBk = ResolveColour(data->textBkColour, COLOR_WINDOW);
    LRESULT paintResult = CustomDraw(hwnd, draw, CDDS_PREPAINT);
    if ((data = DataOf(hwnd)) == nullptr) {
        return;
    }
    if (!(paintResult & CDRF_SKIPDEFAULT)) {
        const int rowHeight = RowHeight(hwnd, *data);
        const int headerHeight = HeaderHeight(hwnd, *data);
        for (int item = data->top; item < ItemCount(*data); ++item) {
            int top = headerHeight + (item - data->top) * rowHeight;
            if (top >= client.bottom) {
                break;
            }
            RECT row{0, top, client.right, top + rowHeight};
            if (RectsIntersect(row, paint.update())) {
                PaintRow(hwnd, dc, item, paintResult);
            }
            if ((data = DataOf(hwnd)) == nullptr) {
                ::RestoreDC(dc, saved);
                return;
            }
        }
        if (data->exStyle & LVS_EX_GRIDLINES) {
            PaintGridLines(hwnd, dc, *data);
        }
    }
    if (paintResult & CDRF_NOTIFYPOSTPAINT) {
        draw.nmcd.rc = client;
        CustomDraw(hwnd, draw, CDDS_POSTPAINT);
    }
    ::RestoreDC(dc, saved);
}

// ---- Mouse and keys ----

void OnButtonDown(HWND hwnd, LPARAM lParam, WPARAM keys, bool right) {
    if (::GetFocus() != hwnd) {
        ::SetFocus(hwnd);
    }
    ListData* data = DataOf(hwnd);
    if (data == nullptr) {
        return;
    }
    POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    HitResult hit = HitTest(hwnd, *data, point, false);
    HitResult cell = HitTest(hwnd, *data, point, true);
    data->pressed = !right;
    data->rightPressed = right;
    data->dragged = false;
    data->pressPoint = point;
    data->pressItem = hit.item;
    data->pressSubItem = cell.item >= 0 ? cell.subItem : -1;
    data->pressKeys = KeyFlags();
    if (data->pressItem < 0 && cell.item >= 0) {
        // A sub-item of a list without full-row selection: the click reports it, but it does
        // not select anything.
        data->pressItem = -1;
    }
    const int clicked = cell.item;
    ::SetCapture(hwnd);
    if (!right && hit.item >= 0 && (hit.flags & LVHT_ONITEMSTATEICON) && HasCheckBoxes(*data)) {
        ToggleCheck(hwnd, hit.item);
        return;
    }
    if (hit.item >= 0) {
        const bool multi = !(ControlStyle(hwnd) & LVS_SINGLESEL);
        if (!right && multi && (keys & MK_CONTROL)) {
            UINT state = data->items[static_cast<size_t>(hit.item)].state;
            ChangeItemState(hwnd, hit.item, (state & LVIS_SELECTED) ? 0 : LVIS_SELECTED,
                            LVIS_SELECTED);
            ChangeItemState(hwnd, hit.item, LVIS_FOCUSED, LVIS_FOCUSED);
            if ((data = DataOf(hwnd)) != nullptr) {
                data->mark = hit.item;
            }
        } else if (!right && multi && (keys & MK_SHIFT) && ValidItem(*data, data->mark)) {
            int from = std::min(data->mark, hit.item);
            int to = std::max(data->mark, hit.item);
            for (int index = 0; index < ItemCount(*data); ++index) {
                ChangeItemState(hwnd, index, (index >= from && index <= to) ? LVIS_SELECTED : 0,
                                LVIS_SELECTED);
                if ((data = DataOf(hwnd)) == nullptr) {
                    return;
                }
            }
            ChangeItemState(hwnd, hit.item, LVIS_FOCUSED, LVIS_FOCUSED);
        } else if (!(right && (data->items[static_cast<size_t>(hit.item)].state & LVIS_SELECTED))) {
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
    bool wasPressed = right ? data->rightPressed : data->pressed;
    bool dragged = data->dragged;
    POINT point = data->pressPoint;
    UINT keys = data->pressKeys;
    data->pressed = false;
    data->rightPressed = false;
    if (::GetCapture() == hwnd) {
        ::ReleaseCapture();
    }
    if (!wasPressed || dragged) {
        return;
    }
    HitResult cell = HitTest(hwnd, *data, point, true);
    if (right) {
        if (NotifyActivate(hwnd, NM_RCLICK, cell.item, cell.subItem, point, keys) == 0 &&
            ::IsWindow(hwnd)) {
            POINT screen = point;
            ::ClientToScreen(hwnd, &screen);
            ::SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd),
                          MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y)));
        }
        return;
    }
    NotifyActivate(hwnd, NM_CLICK, cell.item, cell.subItem, point, keys);
}

void OnMouseMove(HWND hwnd, LPARAM lParam) {
    ListData* data = DataOf(hwnd);
    if (data == nullptr || !(data->pressed || data->rightPressed) || data->dragged ||
        data->pressItem < 0) {
        return;
    }
    POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (std::abs(point.x - data->pressPoint.x) < kDragDistance &&
        std::abs(point.y - data->pressPoint.y) < kDragDistance) {
        return;
    }
    data->dragged = true;
    bool right = data->rightPressed;
    int item = data->pressItem;
    POINT at = data->pressPoint;
    if (::GetCapture() == hwnd) {
        ::ReleaseCapture();
    }
    NMLISTVIEW info{};
    info.iItem = item;
    info.ptAction = at;
    if ((data = DataOf(hwnd)) != nullptr && ValidItem(*data, item)) {
        info.lParam = data->items[static_cast<size_t>(item)].param;
    }
    NotifyParentOf(hwnd, right ? LVN_BEGINRDRAG : LVN_BEGINDRAG, &info.hdr);
}

void MoveFocusTo(HWND hwnd, int item) {
    ListData* data = DataOf(hwnd);
    if (data == nullptr || ItemCount(*data) == 0) {
        return;
    }
    item = std::clamp(item, 0, ItemCount(*data) - 1);
    SelectOnly(hwnd, item);
    EnsureVisible(hwnd, item, false);
}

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

void OnScroll(HWND hwnd, bool vertical, WPARAM wParam) {
    ListData* data = DataOf(hwnd);
    if (data == nullptr) {
        return;
    }
    const int page =
        vertical ? CountPerPage(hwnd, *data) : std::max<int>(1, ClientRectOf(hwnd).right);
    int position = 0;
    if (!ScrollRequest(hwnd, vertical, wParam, vertical ? data->top : data->xOffset,
                       vertical ? 1 : kLineScroll, page,
                       vertical ? ItemCount(*data) : TotalWidth(*data), &position)) {
        return;
    }
    if (vertical) {
        ScrollTo(hwnd, position, data->xOffset);
    } else {
        ScrollTo(hwnd, data->top, position);
    }
}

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
            NotifyListView(hwnd, LVN_COLUMNCLICK, -1, info->iItem, 0, 0, 0, 0);
            return 0;
        case HDN_DIVIDERDBLCLICKA:
        case HDN_DIVIDERDBLCLICKW: {
            LRESULT result = forward();
            SetColumnWidth(hwnd, info->iItem, LVSCW_AUTOSIZE);
            return result;
        }
        default:
            return forward();
    }
}

void SetExtendedStyle(HWND hwnd, DWORD mask, DWORD style) {
    ListData* data = DataOf(hwnd);
    if (data == nullptr) {
        return;
    }
    if (mask == 0) {
        mask = 0xFFFFFFFF;
    }
    DWORD old = data->exStyle;
    data->exStyle = (old & ~mask) | (style & mask);
    bool hadBoxes = (old & LVS_EX_CHECKBOXES) != 0;
    if (HasCheckBoxes(*data) != hadBoxes) {
        // Turning check boxes on gives every item an unchecked box; turning them off takes them.
        for (ListItem& entry : data->items) {
            entry.state &= ~LVIS_STATEIMAGEMASK;
            if (!hadBoxes) {
                entry.state |= INDEXTOSTATEIMAGEMASK(1);
            }
        }
    }
    UpdateScrollBars(hwnd);
    ::InvalidateRect(hwnd, nullptr, TRUE);
}

LRESULT CALLBACK ListViewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    ListData* data = DataOf(hwnd);
    switch (message) {
        case WM_NCCREATE:
            Lists()[hwnd] = std::make_unique<ListData>();
            break;
        case WM_CREATE: {
            DWORD headerStyle = WS_CHILD | HDS_HORZ | HDS_FULLDRAG;
            if (!(ControlStyle(hwnd) & LVS_NOSORTHEADER)) {
                headerStyle |= HDS_BUTTONS;
            }
            if (!(ControlStyle(hwnd) & LVS_NOCOLUMNHEADER)) {
                headerStyle |= WS_VISIBLE;
            }
            HWND header = ::CreateWindowEx(0, WC_HEADER, "", headerStyle, 0, 0, 0, 0, hwnd, nullptr,
                                           nullptr, nullptr);
            if ((data = DataOf(hwnd)) != nullptr) {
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
            Lists().erase(hwnd);
            break;
        case WM_SIZE:
        case WM_STYLECHANGED:
            UpdateScrollBars(hwnd);
            ::InvalidateRect(hwnd, nullptr, TRUE);
            break;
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
            if (data == nullptr || data->bkColour == CLR_NONE) {
                return FALSE;
            }
            RECT client = ClientRectOf(hwnd);
            FillSolid(reinterpret_cast<HDC>(wParam), client,
                      ResolveColour(data->bkColour, COLOR_WINDOW));
            return TRUE;
        }
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_SETFOCUS:
        case WM_KILLFOCUS: {
            if (data != nullptr) {
                data->hasFocus = message == WM_SETFOCUS;
            }
            ::InvalidateRect(hwnd, nullptr, TRUE);
            NMHDR header{};
            NotifyParentOf(hwnd, message == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS, &header);
            return 0;
        }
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
            HitResult cell = HitTest(hwnd, *data, point, true);
            UINT keys = KeyFlags();
            NotifyActivate(hwnd, NM_DBLCLK, cell.item, cell.subItem, point, keys);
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
            NotifyActivate(hwnd, NM_RDBLCLK, cell.item, cell.subItem, point, KeyFlags());
            return 0;
        }
        case WM_MOUSEMOVE:
            OnMouseMove(hwnd, lParam);
            return 0;
        case WM_CAPTURECHANGED:
            if (data != nullptr && reinterpret_cast<HWND>(lParam) != hwnd) {
                data->pressed = false;
                data->rightPressed = false;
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
            int delta = GET_WHEEL_DELTA_WPARAM(wParam);
            ScrollTo(hwnd, data->top - delta * 3 / 120, data->xOffset);
            return 0;
        }
        case WM_NOTIFY:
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
            HIMAGELIST* slot = wParam == LVSIL_NORMAL  ? &data->normalImages
                               : wParam == LVSIL_SMALL ? &data->smallImages
                               : wParam == LVSIL_STATE ? &data->stateImages
                                                       : nullptr;
            if (slot == nullptr) {
                return 0;
            }
            HIMAGELIST old = *slot;
            *slot = images;
            UpdateScrollBars(hwnd);
            ::InvalidateRect(hwnd, nullptr, TRUE);
            return reinterpret_cast<LRESULT>(old);
        }
        case LVM_GETITEMCOUNT:
            return data ? ItemCount(*data) : 0;
        case LVM_SETITEMCOUNT:
            if (data != nullptr) {
                data->items.reserve(static_cast<size_t>(wParam));
            }
            return TRUE;
        case LVM_INSERTITEM: {
            auto* item = reinterpret_cast<const LVITEM*>(lParam);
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
            int index = static_cast<int>(static_cast<INT_PTR>(wParam));
            return SetStateOfItems(hwnd, index, item->state, item->stateMask) ? TRUE : FALSE;
        }
        case LVM_GETITEMSTATE: {
            int index = static_cast<int>(wParam);
            if (data == nullptr || !ValidItem(*data, index)) {
                return 0;
            }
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
            std::vector<ListItem> items = data->items;
            std::stable_sort(items.begin(), items.end(), [&](const ListItem& a, const ListItem& b) {
                return compare(a.param, b.param, sortData) < 0;
            });
            if ((data = DataOf(hwnd)) == nullptr) {
                return FALSE;
            }
            data->items = std::move(items);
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
                out->iSubItem = index;
            }
            if (out->mask & LVCF_IMAGE) {
                out->iImage = column.image;
            }
            if (out->mask & LVCF_ORDER) {
                std::vector<int> order = ColumnOrder(*data);
                out->iOrder =
                    static_cast<int>(std::find(order.begin(), order.end(), index) - order.begin());
            }
            if ((out->mask & LVCF_TEXT) && out->pszText != nullptr && out->cchTextMax > 0) {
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
            HDITEM item{};
            if (in->mask & LVCF_FMT) {
                column.format = in->fmt;
                item.mask |= HDI_FORMAT;
                item.fmt = (index == 0 ? LVCFMT_LEFT : (in->fmt & LVCFMT_JUSTIFYMASK)) | HDF_STRING;
            }
            if ((in->mask & LVCF_TEXT) && in->pszText != LPSTR_TEXTCALLBACK) {
                column.text = in->pszText ? in->pszText : "";
                item.mask |= HDI_TEXT;
                item.pszText = const_cast<char*>(column.text.c_str());
            }
            if (in->mask & LVCF_IMAGE) {
                column.image = in->iImage;
            }
            if (data->header != nullptr && item.mask != 0) {
                ::SendMessage(data->header, HDM_SETITEM, static_cast<WPARAM>(index),
                              reinterpret_cast<LPARAM>(&item));
            }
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
            return SetColumnWidth(hwnd, static_cast<int>(wParam),
                                  static_cast<short>(LOWORD(lParam)))
                       ? TRUE
                       : FALSE;
        case LVM_GETHEADER:
            return data ? reinterpret_cast<LRESULT>(data->header) : 0;
        case LVM_GETCOLUMNORDERARRAY:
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
            DWORD old = data ? data->exStyle : 0;
            SetExtendedStyle(hwnd, static_cast<DWORD>(wParam), static_cast<DWORD>(lParam));
            return old;
        }
        case LVM_GETEXTENDEDLISTVIEWSTYLE:
            return data ? data->exStyle : 0;
        case LVM_GETITEMRECT: {
            auto* rect = reinterpret_cast<RECT*>(lParam);
            return data && rect && ItemRect(hwnd, *data, static_cast<int>(wParam), rect->left, rect)
                       ? TRUE
                       : FALSE;
        }
        case LVM_GETSUBITEMRECT: {
            auto* rect = reinterpret_cast<RECT*>(lParam);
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
            HitResult hit = HitTest(hwnd, *data, info->pt, message == LVM_SUBITEMHITTEST);
            info->flags = hit.flags;
            info->iItem = hit.item;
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
            int headerHeight = HeaderHeight(hwnd, *data);
            *rect = RECT{-data->xOffset, headerHeight - data->top * RowHeight(hwnd, *data),
                         TotalWidth(*data) - data->xOffset,
                         headerHeight + (ItemCount(*data) - data->top) * RowHeight(hwnd, *data)};
            return TRUE;
        }
        case LVM_GETORIGIN: {
            auto* point = reinterpret_cast<POINT*>(lParam);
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
    return ::DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

void RegisterListViewClass() {
    WindowClass windowClass;
    windowClass.name = WC_LISTVIEW;
    windowClass.classStyle = CS_DBLCLKS;
    windowClass.cursor = ::LoadCursor(nullptr, IDC_ARROW);
    windowClass.procedure = &ListViewProc;
    windowClass.makeWrapper = [] { return new CListCtrl; };
    RegisterWindowClass(std::move(windowClass));
}

}  // namespace winui::detail

// ---- CListCtrl ----

namespace {

template <class T>
LPARAM AsParam(T* pointer) {
    return reinterpret_cast<LPARAM>(pointer);
}

}  // namespace

BOOL CListCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    winui::detail::RegisterCommonControls();
    return CWnd::Create(WC_LISTVIEW, nullptr, dwStyle, rect, pParentWnd, nID);
}

BOOL CListCtrl::CreateEx(DWORD dwExStyle, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                         UINT nID) {
    winui::detail::RegisterCommonControls();
    return CWnd::CreateEx(dwExStyle, WC_LISTVIEW, nullptr, dwStyle, rect, pParentWnd, nID);
}

COLORREF CListCtrl::GetBkColor() const {
    return static_cast<COLORREF>(SendMessage(LVM_GETBKCOLOR));
}
BOOL CListCtrl::SetBkColor(COLORREF cr) {
    return static_cast<BOOL>(SendMessage(LVM_SETBKCOLOR, 0, static_cast<LPARAM>(cr)));
}
COLORREF CListCtrl::GetTextColor() const {
    return static_cast<COLORREF>(SendMessage(LVM_GETTEXTCOLOR));
}
BOOL CListCtrl::SetTextColor(COLORREF cr) {
    return static_cast<BOOL>(SendMessage(LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(cr)));
}
COLORREF CListCtrl::GetTextBkColor() const {
    return static_cast<COLORREF>(SendMessage(LVM_GETTEXTBKCOLOR));
}
BOOL CListCtrl::SetTextBkColor(COLORREF cr) {
    return static_cast<BOOL>(SendMessage(LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(cr)));
}

DWORD CListCtrl::GetExtendedStyle() const {
    return static_cast<DWORD>(SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE));
}
DWORD CListCtrl::SetExtendedStyle(DWORD dwNewStyle) {
    return static_cast<DWORD>(
        SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(dwNewStyle)));
}

CImageList* CListCtrl::GetImageList(int nImageList) const {
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(
        SendMessage(LVM_GETIMAGELIST, static_cast<WPARAM>(nImageList))));
}

CImageList* CListCtrl::SetImageList(CImageList* pImageList, int nImageListType) {
    HIMAGELIST images = pImageList ? pImageList->m_hImageList : nullptr;
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(
        SendMessage(LVM_SETIMAGELIST, static_cast<WPARAM>(nImageListType), AsParam(images))));
}

int CListCtrl::InsertColumn(int nCol, const LVCOLUMN* pColumn) {
    return static_cast<int>(
        SendMessage(LVM_INSERTCOLUMN, static_cast<WPARAM>(nCol), AsParam(pColumn)));
}

int CListCtrl::InsertColumn(int nCol, LPCTSTR lpszColumnHeading, int nFormat, int nWidth,
                            int nSubItem) {
    LVCOLUMN column{};
    column.mask = LVCF_TEXT | LVCF_FMT;
    column.pszText = const_cast<LPTSTR>(lpszColumnHeading);
    column.fmt = nFormat;
    if (nWidth != -1) {
        column.mask |= LVCF_WIDTH;
        column.cx = nWidth;
    }
    if (nSubItem != -1) {
        column.mask |= LVCF_SUBITEM;
        column.iSubItem = nSubItem;
    }
    return InsertColumn(nCol, &column);
}

BOOL CListCtrl::DeleteColumn(int nCol) {
    return static_cast<BOOL>(SendMessage(LVM_DELETECOLUMN, static_cast<WPARAM>(nCol)));
}

BOOL CListCtrl::GetColumn(int nCol, LVCOLUMN* pColumn) const {
    return static_cast<BOOL>(
        SendMessage(LVM_GETCOLUMN, static_cast<WPARAM>(nCol), AsParam(pColumn)));
}

BOOL CListCtrl::SetColumn(int nCol, const LVCOLUMN* pColumn) {
    return static_cast<BOOL>(
        SendMessage(LVM_SETCOLUMN, static_cast<WPARAM>(nCol), AsParam(pColumn)));
}

int CListCtrl::GetColumnWidth(int nCol) const {
    return static_cast<int>(SendMessage(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(nCol)));
}

BOOL CListCtrl::SetColumnWidth(int nCol, int cx) {
    return static_cast<BOOL>(SendMessage(LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(nCol),
                                         MAKELPARAM(static_cast<WORD>(cx), 0)));
}

CHeaderCtrl* CListCtrl::GetHeaderCtrl() const {
    HWND header = reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER));
    return static_cast<CHeaderCtrl*>(CWnd::FromHandle(header));
}

BOOL CListCtrl::GetColumnOrderArray(int* piArray, int iCount) {
    if (iCount < 0) {
        CHeaderCtrl* header = GetHeaderCtrl();
        iCount = header ? header->GetItemCount() : 0;
    }
    return static_cast<BOOL>(
        SendMessage(LVM_GETCOLUMNORDERARRAY, static_cast<WPARAM>(iCount), AsParam(piArray)));
}

BOOL CListCtrl::SetColumnOrderArray(int iCount, int* piArray) {
    return static_cast<BOOL>(
        SendMessage(LVM_SETCOLUMNORDERARRAY, static_cast<WPARAM>(iCount), AsParam(piArray)));
}

int CListCtrl::GetItemCount() const {
    return static_cast<int>(SendMessage(LVM_GETITEMCOUNT));
}

BOOL CListCtrl::SetItemCount(int nItems) {
    return static_cast<BOOL>(SendMessage(LVM_SETITEMCOUNT, static_cast<WPARAM>(nItems)));
}

int CListCtrl::InsertItem(const LVITEM* pItem) {
    return static_cast<int>(SendMessage(LVM_INSERTITEM, 0, AsParam(pItem)));
}

int CListCtrl::InsertItem(int nItem, LPCTSTR lpszItem) {
    return InsertItem(LVIF_TEXT, nItem, lpszItem, 0, 0, 0, 0);
}

int CListCtrl::InsertItem(int nItem, LPCTSTR lpszItem, int nImage) {
    return InsertItem(LVIF_TEXT | LVIF_IMAGE, nItem, lpszItem, 0, 0, nImage, 0);
}

int CListCtrl::InsertItem(UINT nMask, int nItem, LPCTSTR lpszItem, UINT nState, UINT nStateMask,
                          int nImage, LPARAM lParam) {
    LVITEM item{};
    item.mask = nMask;
    item.iItem = nItem;
    item.pszText = const_cast<LPTSTR>(lpszItem);
    item.state = nState;
    item.stateMask = nStateMask;
    item.iImage = nImage;
    item.lParam = lParam;
    return InsertItem(&item);
}

BOOL CListCtrl::DeleteItem(int nItem) {
    return static_cast<BOOL>(SendMessage(LVM_DELETEITEM, static_cast<WPARAM>(nItem)));
}

BOOL CListCtrl::DeleteAllItems() {
    return static_cast<BOOL>(SendMessage(LVM_DELETEALLITEMS));
}

BOOL CListCtrl::GetItem(LVITEM* pItem) const {
    return static_cast<BOOL>(SendMessage(LVM_GETITEM, 0, AsParam(pItem)));
}

BOOL CListCtrl::SetItem(const LVITEM* pItem) {
    return static_cast<BOOL>(SendMessage(LVM_SETITEM, 0, AsParam(pItem)));
}

BOOL CListCtrl::SetItem(int nItem, int nSubItem, UINT nMask, LPCTSTR lpszItem, int nImage,
                        UINT nState, UINT nStateMask, LPARAM lParam) {
    LVITEM item{};
    item.mask = nMask;
    item.iItem = nItem;
    item.iSubItem = nSubItem;
    item.pszText = const_cast<LPTSTR>(lpszItem);
    item.iImage = nImage;
    item.state = nState;
    item.stateMask = nStateMask;
    item.lParam = lParam;
    return SetItem(&item);
}

CString CListCtrl::GetItemText(int nItem, int nSubItem) const {
    // Grow the buffer until the text fits, as MFC does.
    for (int size = 256;; size *= 2) {
        std::string buffer(static_cast<size_t>(size), '\0');
        LVITEM item{};
        item.iSubItem = nSubItem;
        item.pszText = buffer.data();
        item.cchTextMax = size;
        int length = static_cast<int>(
            SendMessage(LVM_GETITEMTEXT, static_cast<WPARAM>(nItem), AsParam(&item)));
        if (length < size - 1 || size >= (1 << 24)) {
            buffer.resize(static_cast<size_t>(std::max(0, length)));
            return CString(std::move(buffer));
        }
    }
}

int CListCtrl::GetItemText(int nItem, int nSubItem, LPTSTR lpszText, int nLen) const {
    LVITEM item{};
    item.iSubItem = nSubItem;
    item.pszText = lpszText;
    item.cchTextMax = nLen;
    return static_cast<int>(
        SendMessage(LVM_GETITEMTEXT, static_cast<WPARAM>(nItem), AsParam(&item)));
}

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCTSTR lpszText) {
    LVITEM item{};
    item.iSubItem = nSubItem;
    item.pszText = const_cast<LPTSTR>(lpszText);
    return static_cast<BOOL>(
        SendMessage(LVM_SETITEMTEXT, static_cast<WPARAM>(nItem), AsParam(&item)));
}

DWORD_PTR CListCtrl::GetItemData(int nItem) const {
    LVITEM item{};
    item.mask = LVIF_PARAM;
    item.iItem = nItem;
    GetItem(&item);
    return static_cast<DWORD_PTR>(item.lParam);
}

BOOL CListCtrl::SetItemData(int nItem, DWORD_PTR dwData) {
    return SetItem(nItem, 0, LVIF_PARAM, nullptr, 0, 0, 0, static_cast<LPARAM>(dwData));
}

UINT CListCtrl::GetItemState(int nItem, UINT nMask) const {
    return static_cast<UINT>(
        SendMessage(LVM_GETITEMSTATE, static_cast<WPARAM>(nItem), static_cast<LPARAM>(nMask)));
}

BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask) {
    LVITEM item{};
    item.state = nState;
    item.stateMask = nMask;
    return SetItemState(nItem, &item);
}

BOOL CListCtrl::SetItemState(int nItem, LVITEM* pItem) {
    return static_cast<BOOL>(SendMessage(
        LVM_SETITEMSTATE, static_cast<WPARAM>(static_cast<INT_PTR>(nItem)), AsParam(pItem)));
}

BOOL CListCtrl::GetCheck(int nItem) const {
    return static_cast<BOOL>((GetItemState(nItem, LVIS_STATEIMAGEMASK) >> 12)) - 1;
}

BOOL CListCtrl::SetCheck(int nItem, BOOL fCheck) {
    return SetItemState(nItem, INDEXTOSTATEIMAGEMASK(fCheck ? 2 : 1), LVIS_STATEIMAGEMASK);
}

int CListCtrl::FindItem(LVFINDINFO* pFindInfo, int nStart) const {
    return static_cast<int>(SendMessage(
        LVM_FINDITEM, static_cast<WPARAM>(static_cast<INT_PTR>(nStart)), AsParam(pFindInfo)));
}

BOOL CListCtrl::SortItems(PFNLVCOMPARE pfnCompare, DWORD_PTR dwData) {
    return static_cast<BOOL>(SendMessage(LVM_SORTITEMS, static_cast<WPARAM>(dwData),
                                         reinterpret_cast<LPARAM>(pfnCompare)));
}

UINT CListCtrl::GetSelectedCount() const {
    return static_cast<UINT>(SendMessage(LVM_GETSELECTEDCOUNT));
}

int CListCtrl::GetNextItem(int nItem, int nFlags) const {
    return static_cast<int>(SendMessage(LVM_GETNEXTITEM,
                                        static_cast<WPARAM>(static_cast<INT_PTR>(nItem)),
                                        static_cast<LPARAM>(nFlags)));
}

// As MFC: the position is the index of the next selected item plus one (null: none left).
POSITION CListCtrl::GetFirstSelectedItemPosition() const {
    int first = GetNextItem(-1, LVNI_SELECTED);
    return reinterpret_cast<POSITION>(static_cast<INT_PTR>(first + 1));
}

int CListCtrl::GetNextSelectedItem(POSITION& pos) const {
    int current = static_cast<int>(reinterpret_cast<INT_PTR>(pos)) - 1;
    int next = GetNextItem(current, LVNI_SELECTED);
    pos = reinterpret_cast<POSITION>(static_cast<INT_PTR>(next + 1));
    return current;
}

int CListCtrl::GetSelectionMark() const {
    return static_cast<int>(SendMessage(LVM_GETSELECTIONMARK));
}

int CListCtrl::SetSelectionMark(int iIndex) {
    return static_cast<int>(SendMessage(LVM_SETSELECTIONMARK, 0, static_cast<LPARAM>(iIndex)));
}

int CListCtrl::GetHotItem() const {
    return static_cast<int>(SendMessage(LVM_GETHOTITEM));
}

int CListCtrl::SetHotItem(int iIndex) {
    return static_cast<int>(
        SendMessage(LVM_SETHOTITEM, static_cast<WPARAM>(static_cast<INT_PTR>(iIndex))));
}

BOOL CListCtrl::GetItemRect(int nItem, LPRECT lpRect, UINT nCode) const {
    if (lpRect == nullptr) {
        return FALSE;
    }
    lpRect->left = static_cast<LONG>(nCode);
    return static_cast<BOOL>(
        SendMessage(LVM_GETITEMRECT, static_cast<WPARAM>(nItem), AsParam(lpRect)));
}

BOOL CListCtrl::GetSubItemRect(int iItem, int iSubItem, int nArea, CRect& ref) const {
    ref.top = iSubItem;
    ref.left = nArea;
    return static_cast<BOOL>(
        SendMessage(LVM_GETSUBITEMRECT, static_cast<WPARAM>(iItem), AsParam(&ref)));
}

BOOL CListCtrl::GetViewRect(LPRECT lpRect) const {
    return static_cast<BOOL>(SendMessage(LVM_GETVIEWRECT, 0, AsParam(lpRect)));
}

BOOL CListCtrl::GetOrigin(LPPOINT lpPoint) const {
    return static_cast<BOOL>(SendMessage(LVM_GETORIGIN, 0, AsParam(lpPoint)));
}

int CListCtrl::GetStringWidth(LPCTSTR lpsz) const {
    return static_cast<int>(SendMessage(LVM_GETSTRINGWIDTH, 0, reinterpret_cast<LPARAM>(lpsz)));
}

int CListCtrl::HitTest(LVHITTESTINFO* pHitTestInfo) const {
    return static_cast<int>(SendMessage(LVM_HITTEST, 0, AsParam(pHitTestInfo)));
}

int CListCtrl::HitTest(CPoint pt, UINT* pFlags) const {
    LVHITTESTINFO info{};
    info.pt = pt;
    int item = HitTest(&info);
    if (pFlags != nullptr) {
        *pFlags = info.flags;
    }
    return item;
}

int CListCtrl::SubItemHitTest(LPLVHITTESTINFO pInfo) {
    return static_cast<int>(SendMessage(LVM_SUBITEMHITTEST, 0, AsParam(pInfo)));
}

BOOL CListCtrl::EnsureVisible(int nItem, BOOL bPartialOK) {
    return static_cast<BOOL>(SendMessage(LVM_ENSUREVISIBLE, static_cast<WPARAM>(nItem),
                                         static_cast<LPARAM>(bPartialOK)));
}

BOOL CListCtrl::Scroll(CSize size) {
    return static_cast<BOOL>(SendMessage(LVM_SCROLL,
                                         static_cast<WPARAM>(static_cast<INT_PTR>(size.cx)),
                                         static_cast<LPARAM>(size.cy)));
}

BOOL CListCtrl::RedrawItems(int nFirst, int nLast) {
    return static_cast<BOOL>(
        SendMessage(LVM_REDRAWITEMS, static_cast<WPARAM>(nFirst), static_cast<LPARAM>(nLast)));
}

BOOL CListCtrl::Update(int nItem) {
    return static_cast<BOOL>(SendMessage(LVM_UPDATE, static_cast<WPARAM>(nItem)));
}

int CListCtrl::GetTopIndex() const {
    return static_cast<int>(SendMessage(LVM_GETTOPINDEX));
}

int CListCtrl::GetCountPerPage() const {
    return static_cast<int>(SendMessage(LVM_GETCOUNTPERPAGE));
}

void CListCtrl::DrawItem(LPDRAWITEMSTRUCT) {}

BOOL CListCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message == WM_DRAWITEM) {
        DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
        if (pResult) {
            *pResult = TRUE;
        }
        return TRUE;
    }
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}
