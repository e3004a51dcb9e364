// The list view's layout: row and column measures, the header, scrolling, hit testing.

#include "winui/ScrollBar.h"
#include "winui/User32.h"
#include "winui/detail/ControlSupport.h"
#include "winui/detail/ListCtrlInternal.h"

#include <algorithm>
#include <vector>

namespace winui::detail {

// Turns the scroll position, column widths, fonts and image sizes into client rectangles, and
// turns points back into rows and columns. Measures are worked out on each call from ListData and
// the window and are not cached, so drawing rectangles and hit tests agree as long as both use
// these functions. The vertical position, top, counts rows; xOffset counts pixels. Scroll requests
// go through ScrollTo, and layout changes through UpdateScrollBars, which clamps the position,
// sets the bars and then places the header.
int HeaderLayoutHeight(HWND header);  // HeaderCtrl.cpp

namespace listview {

namespace {

constexpr int kCheckBoxSize = 16;  // the state image of LVS_EX_CHECKBOXES

}  // namespace

// A state image list takes precedence over the built-in box size, even with check boxes on. With
// neither, the width is 0 and the state part of the first cell is empty.
SIZE StateImageSize(const ListData& data) {
    if (data.stateImages != nullptr) {
        return ImageSize(data.stateImages);
    }
    return HasCheckBoxes(data) ? SIZE{kCheckBoxSize, kCheckBoxSize} : SIZE{0, 0};
}

// The tallest of text, state image and small image decides: 13, 16 and 0 give 17. CountPerPage,
// ScrollByPixels and HitTest divide by this value, so it must stay above zero; the extra pixel
// sees to that even when nothing has a height.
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

// Counts whole rows only: a client height of 200 with a header of 20 and rows of 17 gives 10. The
// minimum of 1 keeps paging and EnsureVisible working in a window too short for a single row.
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
        // The header fills a separate array, so a failed request leaves the index order intact.
        // Callers use the values as indexes into data.columns, so header items and columns must be
        // kept in step.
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
    // Adds the widths of the columns displayed before this one. With widths 50, 80, 30, order 2,
    // 0, 1 and xOffset 10, column 1 starts at -10 + 30 + 50 = 70. A column not in the order gets
    // the right end of the row.
    int left = -data.xOffset;
    for (int index : ColumnOrder(data)) {
        if (index == column) {
            return left;
        }
        left += data.columns[static_cast<size_t>(index)].width;
    }
    return left;
}

namespace {

// Accepts items outside the view: with a header of 20, rows of 17 and top 5, item 7 lies at 54 and
// item 3 at -14.
int RowTop(HWND hwnd, const ListData& data, int item) {
    return HeaderHeight(hwnd, data) + (item - data.top) * RowHeight(hwnd, data);
}

}  // namespace

RECT RowBounds(HWND hwnd, const ListData& data, int item) {
    int top = RowTop(hwnd, data, item);
    int left = -data.xOffset;
    return RECT{left, top, left + TotalWidth(data), top + RowHeight(hwnd, data)};
}

RECT ColumnCell(HWND hwnd, const ListData& data, int item, int column) {
    int top = RowTop(hwnd, data, item);
    int left = ColumnLeft(data, column);
    // An unknown column yields a rectangle of zero width instead of an out-of-range read.
    int width = ValidColumn(data, column) ? data.columns[static_cast<size_t>(column)].width : 0;
    return RECT{left, top, left + width, top + RowHeight(hwnd, data)};
}

// Lays out column 0 from left to right as indent, state image, icon and label, the label taking
// what is left.
FirstCellParts FirstCell(HWND hwnd, const ListData& data, int item) {
    RECT cell = ColumnCell(hwnd, data, item, 0);
    FirstCellParts parts{};
    int x = cell.left;
    if (ValidItem(data, item)) {
        // One indent level is as wide as one small image.
        x += data.items[static_cast<size_t>(item)].indent * ImageSize(data.smallImages).cx;
    }
    // Both edges stop at the cell's right side, so a narrow column shrinks its parts instead of
    // running into the next. In a cell from 0 to 20 with two 16 pixel images, the state takes 0 to
    // 16, the icon 16 to 20 and the label is empty.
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

// ---- Geometry and scrolling ----

namespace {

void PlaceHeader(HWND hwnd, const ListData& data) {
    if (data.header == nullptr) {
        return;
    }
    RECT client = ClientRectOf(hwnd);
    if (ControlStyle(hwnd) & LVS_NOCOLUMNHEADER) {
        ::ShowWindow(data.header, SW_HIDE);
        return;
    }
    // The header starts at -xOffset to scroll along with the columns, and reaches at least the
    // client's right edge so that no gap shows after the last column. A client width of 300 with
    // 500 pixels of columns scrolled by 100 gives -100 to 400.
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
    // The scroll values are a copy, so the clamped positions have to be written back.
    RowScroll scroll = ScrollOf(hwnd, data);
    ClampRowScroll(scroll, ClientRectOf(hwnd).right);
    data.top = scroll.top;
    data.xOffset = scroll.xOffset;
}

}  // namespace

void UpdateScrollBars(HWND hwnd) {
    ListData* data = DataOf(hwnd);
    if (data == nullptr) {
        return;
    }
    // Clamping first gives the bars a position that is in range. It also happens under
    // LVS_NOSCROLL, where the bars are skipped.
    ClampScroll(hwnd, *data);
    if (!(ControlStyle(hwnd) & LVS_NOSCROLL)) {
        SetRowScrollBar(hwnd, ScrollOf(hwnd, *data));
        // Setting a bar can run the window procedure again, and the list may be gone afterwards,
        // so the pointer is fetched anew.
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
    // The header comes last because its place depends on the final xOffset and client width.
    PlaceHeader(hwnd, *data);
}

void ScrollTo(HWND hwnd, int top, int xOffset) {
    ListData* data = DataOf(hwnd);
    if (data == nullptr) {
        return;
    }
    if (MoveRowScroll(*data, top, xOffset, [hwnd](auto& moved) { ClampScroll(hwnd, moved); })) {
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
    // Rounds the distance without its sign, so up and down behave alike. With rows of 17, 8 pixels
    // move nothing, 9 move one row and -9 one row up.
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
            // Scrolls just far enough to make the item the last whole row: item 25 with 10 rows
            // per page gives top 16.
            top = item - perPage + 1;
        }
    }
    ScrollTo(hwnd, top, data->xOffset);
}

// Hit test: subItems asks for the column as well (LVM_SUBITEMHITTEST), where any cell of a row
// counts; otherwise only column 0 counts unless the list selects full rows.
HitResult HitTest(HWND hwnd, const ListData& data, POINT point, bool subItems) {
    HitResult hit;
    RECT client = ClientRectOf(hwnd);
    int headerHeight = HeaderHeight(hwnd, data);
    // Vertical limits are tested before horizontal ones, so a point above and to the left reports
    // only LVHT_ABOVE. The header area itself counts as nowhere.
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
    // The header test above keeps the dividend from going negative. With a header of 20, rows of
    // 17 and top 5, y = 60 gives 5 + 40 / 17 = row 7.
    int row = data.top + (point.y - headerHeight) / RowHeight(hwnd, data);
    if (!ValidItem(data, row)) {
        return hit;
    }
    int column = -1;
    for (int index : ColumnOrder(data)) {
        RECT cell = ColumnCell(hwnd, data, row, index);
        // The right edge is exclusive, so a shared border belongs to the next column and a column
        // of zero width is never hit.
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
            // Includes the indent, which belongs to neither image.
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
                // Selection bounds leave out the indent and the state image.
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
    // For column 0, LVIR_BOUNDS therefore means the whole row, not just the first cell.
    if (subItem == 0) {
        return ItemRect(hwnd, data, item, code, out);
    }
    if (!ValidColumn(data, subItem)) {
        return false;
    }
    RECT cell = ColumnCell(hwnd, data, item, subItem);
    // Without LVS_EX_SUBITEMIMAGES the icon part is empty and the label fills the cell.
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

}  // namespace listview

}  // namespace winui::detail
